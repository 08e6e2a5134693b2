// This file implements DataTable::FilterRows: the whole rows in which the
// caller's test selects at least one cell, as a new table.
#include <algorithm>
#include <atomic>
#include <bit>
#include <memory>

#include "moxela/datatable.h"
#include "moxela/datatable_filters.h"
#include "moxela/datatable_workers.h"

namespace moxela {

namespace {

// Rows tested between two publications; a multiple of 64, so that the words
// of the kept-row bits never straddle two chunks.
constexpr size_t kChunk = 16384;
// From this many cells on, helpers copy the kept cells while the test runs.
constexpr size_t kSplitCells = 100000;

// The cells FilterRows tests, column by column.
struct RowCells {
  std::vector<const Value*> cells;
  std::vector<size_t> lengths;
  std::vector<std::string_view> letters, names;
  bool full = true;  // no column shorter than the rows tested
};

// Tests every cell of rows [from, to) in row order (the test may count its
// calls); bit r of keep tells whether row r had a selected cell. `from` is a
// multiple of 64. No branch on the outcome, as kept rows come at random;
// everything the loop reads is local, so the calls do not make it reload.
void testRows(const RowCellTest& test, const RowCells& rc, size_t from, size_t to, uint64_t* keep) {
  const Value* const* cells = rc.cells.data();
  const std::string_view* letters = rc.letters.data();
  const std::string_view* names = rc.names.data();
  const size_t* lengths = rc.lengths.data();
  size_t ncols = rc.cells.size();
  const Value nil;
  uint64_t bits = 0;
  for (size_t r = from; r < to; ++r) {
    bool any = false;
    if (rc.full)
      for (size_t c = 0; c < ncols; ++c) any |= test(letters[c], names[c], cells[c][r]);
    else
      for (size_t c = 0; c < ncols; ++c) any |= test(letters[c], names[c], r < lengths[c] ? cells[c][r] : nil);
    bits |= uint64_t(any) << (r & 63);
    if ((r & 63) == 63 || r + 1 == to) {
      keep[r >> 6] = bits;
      bits = 0;
    }
  }
}

// Calls fn(r) for every kept row r in [from, to), in order; `from` is a
// multiple of 64 and `to` one too unless it is the end of the rows.
template <class F>
void forEachKept(const uint64_t* keep, size_t from, size_t to, F&& fn) {
  for (size_t w = from >> 6, end = (to + 63) >> 6; w < end; ++w)
    for (uint64_t bits = keep[w]; bits; bits &= bits - 1) fn((w << 6) + size_t(std::countr_zero(bits)));
}

}  // namespace

DataTableRef DataTable::FilterRows(const RowCellTest& test) {
  DataTableRef out;
  atomicDo([&](DataTable& t) {
    size_t ncols = t.columns_.size();
    auto letters = internal::lettersOfColumns(ncols);
    out = NewDataTable();
    for (const auto& c : t.columns_) {
      DataListRef col = NewDataList();
      col->setName(c->name());
      out->columns().push_back(std::move(col));
    }
    size_t n = ncols ? t.columns_[0]->values().size() : 0;
    RowCells rc;
    for (size_t c = 0; c < ncols; ++c) {
      const auto& cells = t.columns_[c]->values();
      rc.cells.push_back(cells.data());
      rc.lengths.push_back(cells.size());
      rc.full = rc.full && cells.size() >= n;
      rc.letters.push_back(letters[c]);
      rc.names.push_back(t.columns_[c]->name());
    }

    // The rows tested so far are published a chunk at a time, so that the
    // helpers copy the kept cells into the new columns while the test still
    // runs here. The end is marked also when the test panics, so that no
    // copier waits on.
    auto keep = std::make_unique_for_overwrite<uint64_t[]>((n + 63) / 64);
    constexpr uint64_t kEnded = uint64_t(1) << 63;
    std::atomic<uint64_t> published{0};
    auto scan = [&] {
      size_t r = 0;
      struct EndMark {
        std::atomic<uint64_t>& published;
        const size_t& rows;
        ~EndMark() {
          published.store(rows | kEnded, std::memory_order_release);
          published.notify_all();
        }
      } end{published, r};
      while (r < n) {
        size_t r1 = std::min(n, r + kChunk);
        testRows(test, rc, r, r1, keep.get());
        r = r1;
        if (r < n) {
          published.store(r, std::memory_order_release);
          published.notify_all();
        }
      }
    };
    const Value nil;
    auto copyColumn = [&](size_t c) {
      auto& dst = out->columns()[c]->values();
      const Value* src = rc.cells[c];
      size_t len = rc.lengths[c], done = 0;
      for (;;) {
        uint64_t state = published.load(std::memory_order_acquire);
        size_t avail = size_t(state & ~kEnded);
        if (avail <= len) forEachKept(keep.get(), done, avail, [&](size_t r) { dst.push_back(src[r]); });
        else forEachKept(keep.get(), done, avail, [&](size_t r) { dst.push_back(r < len ? src[r] : nil); });
        done = avail;
        if (state & kEnded) break;
        published.wait(state, std::memory_order_acquire);
      }
      if (dst.size() < dst.capacity() / 2) dst.shrink_to_fit();
    };
    // Room for every row, made here so that this thread's heap hands the same
    // memory out again next time (the pages that stay unused are never
    // touched); each column is trimmed at the end if mostly unused.
    for (auto& col : out->columns()) col->values().reserve(n);
    if (n * ncols >= kSplitCells) {
      internal::runBeside(scan, ncols, copyColumn);
    } else {
      scan();
      for (size_t c = 0; c < ncols; ++c) copyColumn(c);
    }

    std::vector<int64_t> kept;
    if (t.rowNames_ && t.rowNames_->Len() > 0) {
      kept.reserve(ncols ? out->columns()[0]->values().size() : 0);
      forEachKept(keep.get(), 0, n, [&](size_t r) { kept.push_back(int64_t(r)); });
    }
    out->setRowNameIndex(internal::filterRowNames(t.rowNames_, kept));
    out->setName(t.name_);
    out->setTimestamps(t.creationTimestamp_, t.lastModifiedTimestamp_.load());
  });
  return out;
}

}  // namespace moxela
