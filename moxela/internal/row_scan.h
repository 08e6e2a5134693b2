// RowScan: the scan of FilterRows that hands every cell of a run of rows to
// the caller's test, compiled for each kind of test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <span>
#include <string_view>

#include "govalue/value.h"

namespace moxela::internal {

// A column as the scan hands its cells to the test: its letters and name,
// and its cells read in place (either form of its store).
struct ScanColumn {
  std::string_view letters, name;
  const govalue::Value* general = nullptr;  // the general form, else null
  const govalue::Word* words = nullptr;     // the compact form's payload words
  const govalue::Type* type = nullptr;      // their type
  size_t size = 0;
};

// The columns of one scan. Once the test has run a job on the table, which
// may move the cells, they are read through the column lists instead.
struct RowScan {
  std::span<const ScanColumn> cols;
  const bool* jobRan = nullptr;
  const govalue::Value& (*cellAfterJob)(void* ctx, size_t c, size_t r) = nullptr;
  void* ctx = nullptr;
};

// Tests every cell of rows [from, to) in row order (the test may count its
// calls); bit r of keep tells whether row r had a selected cell. `from` is a
// multiple of 64. No branch on the outcome, as kept rows come at random.
// Test is the test's type (const for a test called through a const
// reference); `test` points to it.
template <class Test>
void testRows(const void* test, const RowScan& scan, size_t from, size_t to, uint64_t* keep) {
  Test& t = *static_cast<Test*>(const_cast<void*>(test));
  const govalue::Value nil;
  // A compact cell is lent to the test as a value over the store's word,
  // which takes no reference of its own: it is never destroyed.
  alignas(govalue::Value) unsigned char view[sizeof(govalue::Value)];
  uint64_t bits = 0;
  for (size_t r = from; r < to; ++r) {
    bool any = false;
    for (size_t c = 0; c < scan.cols.size(); ++c) {
      const ScanColumn& col = scan.cols[c];
      const govalue::Value* cell;
      if (*scan.jobRan) [[unlikely]]
        cell = &scan.cellAfterJob(scan.ctx, c, r);
      else if (r >= col.size)
        cell = &nil;
      else if (col.general)
        cell = &col.general[r];
      else
        cell = ::new (static_cast<void*>(view)) govalue::Value(govalue::Value::adopt(col.type, col.words[r]));
      any |= bool(t(col.letters, col.name, *cell));
    }
    bits |= uint64_t(any) << (r & 63);
    if ((r & 63) == 63 || r + 1 == to) {
      keep[r >> 6] = bits;
      bits = 0;
    }
  }
}

// testRows for one kind of test.
using RowsTest = void (*)(const void* test, const RowScan& scan, size_t from, size_t to, uint64_t* keep);

}  // namespace moxela::internal
