// Steps shared by the DataTable filters.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "moxela/datatable.h"
#include "moxela/internal/core/cell_reader.h"
#include "moxela/internal/core/store_builder.h"

namespace moxela::internal {

// The column letters of the first n columns ("A", "B", ...).
std::vector<std::string> lettersOfColumns(size_t n);

// A filter result's row names: no index without a source index; else a new
// index (sized for the source's names) giving each kept row's non-empty name
// to the row's place among the kept rows.
RowNameIndexRef filterRowNames(const RowNameIndexRef& src, std::span<const int64_t> kept);

// Adds to `out` the cells of `store` at the rows that eachRow(f) hands to f
// in order (nil past the store's end).
template <class EachRow>
void addCellsAtRows(core::StoreBuilder& out, const core::ValueStore& store, EachRow&& eachRow) {
  core::CellReader cells(store);
  const Value nil;
  eachRow([&](size_t r) { out.add(r < cells.size() ? cells[r] : nil); });
}

// A new store of the cells of `store` at the given rows.
inline core::ValueStore cellsAtRows(const core::ValueStore& store, std::span<const int64_t> rows) {
  core::StoreBuilder out(rows.size());
  addCellsAtRows(out, store, [&](auto&& f) {
    for (int64_t r : rows) f(size_t(r));
  });
  return out.finish();
}

// Notes, while it lives, whether a job of the table whose serialisation
// group is `group` ran on this thread: a test that reaches the table it is
// called for may move the cells a scan reads in place.
class NestedJobWatch {
 public:
  // onFirstSeen runs on this thread before the first such job.
  explicit NestedJobWatch(const void* group, std::function<void()> onFirstSeen = nullptr);
  ~NestedJobWatch();
  NestedJobWatch(const NestedJobWatch&) = delete;
  NestedJobWatch& operator=(const NestedJobWatch&) = delete;
  bool seen() const { return seen_; }
  // The flag itself, for scans that read it on every cell.
  const bool* seenFlag() const { return &seen_; }

 private:
  friend void noteNestedTableJob(const void* group);
  const void* group_;
  std::function<void()> onFirstSeen_;
  bool seen_ = false;
  NestedJobWatch* outer_;
};

// The columns a filter's test scans, with their letters and names. The lists
// are held, so a test that drops a column from the table cannot free it
// under the scan.
class FilterScan {
 public:
  explicit FilterScan(const DataTable& t);

  std::vector<DataListRef> lists;
  std::vector<std::string> letters, names;

  // Cell r of column c, nil past the column's end: read in place until the
  // watch has seen a job on the table, then through the list. Valid until
  // the next call.
  const Value& cell(const NestedJobWatch& watch, size_t c, size_t r) {
    if (!watch.seen()) [[likely]] {
      core::CellReader& cells = readers_[c];
      return r < cells.size() ? cells[r] : nil_;
    }
    return cellThroughList(c, r);
  }
  // Cell r of column c read through the list (nil past its end).
  const Value& cellThroughList(size_t c, size_t r);

 private:
  std::vector<core::CellReader> readers_;
  const Value nil_;
  Value current_;
};

}  // namespace moxela::internal
