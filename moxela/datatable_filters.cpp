// This file implements the DataTable filters: column views by letters or
// name, and new tables of the rows or columns a test selects (FilterRows has
// a file of its own).
#include <algorithm>
#include <cstdint>
#include <utility>

#include "moxela/datatable.h"
#include "moxela/datatable_filters.h"
#include "moxela/internal/core/store_builder.h"
#include "moxela/utils.h"

namespace moxela {

namespace internal {

// Builds the results of the DataTable filters, each inside atomicDo on the source table. Filters
// by column letters or name return views that hold the source's own column lists, while the row
// filters, Filter and FilterCols build new lists from the cells they select. Row filters collect
// ascending row numbers in `kept`, and the same numbers then drive both the cell copies and the
// new row-name index, so the two stay aligned. Filter, whose test may call back into the table,
// also relies on NestedJobWatch and FilterScan to switch from reading cells in place to reading
// them through the lists.
RowNameIndexRef filterRowNames(const RowNameIndexRef& src, std::span<const int64_t> kept) {
  if (!src) return nullptr;
  return std::make_shared<RowNameIndex>(src->Select(kept));
}

std::vector<std::string> lettersOfColumns(size_t n) {
  std::vector<std::string> out(n);
  for (size_t i = 0; i < n; ++i) out[i] = CalcColIndex(int64_t(i)).first;
  return out;
}

namespace {
// Head of this thread's chain of live watches, linked through outer_ from the innermost outwards;
// null when no scan is running.
thread_local NestedJobWatch* innermostWatch = nullptr;
}  // namespace

// outer_ takes the old head before the body replaces it. The chain holds this object's own
// address, so a watch has to stay where it was built.
NestedJobWatch::NestedJobWatch(const void* group, std::function<void()> onFirstSeen)
    : group_(group), onFirstSeen_(std::move(onFirstSeen)), outer_(innermostWatch) {
  innermostWatch = this;
}

// Restores the head found at construction, which is right only if watches end in reverse order on
// the thread that made them, as block-scoped ones do.
NestedJobWatch::~NestedJobWatch() { innermostWatch = outer_; }

// Walks the whole chain, since a filter running inside another filter's test leaves several
// watches alive, perhaps for different groups. The group pointer is only compared. seen_ is set
// before the callback is called, so a callback that itself leads back here is not run a second
// time.
void noteNestedTableJob(const void* group) {
  for (NestedJobWatch* w = innermostWatch; w; w = w->outer_)
    if (w->group_ == group && !std::exchange(w->seen_, true) && w->onFirstSeen_) w->onFirstSeen_();
}

FilterScan::FilterScan(const DataTable& t) : lists(t.columns()), letters(lettersOfColumns(t.columns().size())) {
  // Index c means the same column in lists, letters, names and readers_, so all four must be
  // filled in the same order.
  names.reserve(lists.size());
  readers_.reserve(lists.size());
  for (const auto& l : lists) {
    names.push_back(l->name());
    readers_.emplace_back(l->store());
  }
}

// Fetches the store again on every call, so the size check and the read both see what the test may
// have changed. The value is kept in current_ because the returned reference needs something that
// outlives this call; the next call overwrites it.
const Value& FilterScan::cellThroughList(size_t c, size_t r) {
  const auto& store = lists[c]->store();
  current_ = r < store.size() ? store.at(r) : Value();
  return current_;
}

}  // namespace internal

using internal::filterRowNames;
using internal::core::StoreBuilder;

namespace {

// No columns, no row-name index, no name, times 0.
DataTableRef emptyResult() {
  DataTableRef t = NewDataTable();
  t->setRowNameIndex(nullptr);
  t->setTimestamps(0, 0);
  return t;
}

// A view over source columns [from, to).
DataTableRef viewOf(DataTable& src, size_t from, size_t to) {
  // The column references are copied, not the cells, so a change made to a column through the view
  // is also seen in the source. The table's name is not set here.
  DataTableRef v = DataTable::makeSharing(src);
  for (size_t i = from; i < to && i < src.columns().size(); ++i) v->columns().push_back(src.columns()[i]);
  v->setRowNameIndex(src.rowNameIndex());
  v->setTimestamps(src.GetCreationTimestamp(), src.GetLastModifiedTimestamp());
  return v;
}

enum class Cmp { Eq, Gt, Ge, Lt, Le };

// Text that ParseColIndex rejects gives the empty result, not an error.
DataTableRef filterColsByIndex(DataTable& self, std::string_view letters, Cmp cmp) {
  DataTableRef out;
  self.atomicDo([&](DataTable& t) {
    auto [p, ok] = ParseColIndex(letters);
    if (!ok || p < 0) {
      out = emptyResult();
      return;
    }
    size_t c = t.columns().size(), pos = size_t(p);
    // With three columns and pos 1, Eq views [1, 2), Gt [2, 3), Ge [1, 3), Lt [0, 1) and Le [0,
    // 2). With pos 5, Lt and Le are cut to all three columns and the others give the empty result.
    switch (cmp) {
      case Cmp::Eq: out = pos < c ? viewOf(t, pos, pos + 1) : emptyResult(); break;
      case Cmp::Gt: out = pos + 1 < c ? viewOf(t, pos + 1, c) : emptyResult(); break;
      case Cmp::Ge: out = pos < c ? viewOf(t, pos, c) : emptyResult(); break;
      case Cmp::Lt: out = pos >= 1 ? viewOf(t, 0, std::min(pos, c)) : emptyResult(); break;
      // Has no empty case: pos + 1 is at least 1, so column 0 is included whenever there is one. A
      // table without columns gives a view that still carries the row names and times.
      case Cmp::Le: out = viewOf(t, 0, std::min(pos + 1, c)); break;
    }
  });
  return out;
}

}  // namespace

DataTableRef DataTable::FilterColsByColIndexEqualTo(std::string_view l) { return filterColsByIndex(*this, l, Cmp::Eq); }
DataTableRef DataTable::FilterColsByColIndexGreaterThan(std::string_view l) {
  return filterColsByIndex(*this, l, Cmp::Gt);
}
DataTableRef DataTable::FilterColsByColIndexGreaterThanOrEqualTo(std::string_view l) {
  return filterColsByIndex(*this, l, Cmp::Ge);
}
DataTableRef DataTable::FilterColsByColIndexLessThan(std::string_view l) { return filterColsByIndex(*this, l, Cmp::Lt); }
DataTableRef DataTable::FilterColsByColIndexLessThanOrEqualTo(std::string_view l) {
  return filterColsByIndex(*this, l, Cmp::Le);
}

// Only the first column with this name is viewed, even if later ones share it.
DataTableRef DataTable::FilterColsByColNameEqualTo(std::string_view name) {
  DataTableRef out;
  atomicDo([&](DataTable& t) {
    for (size_t i = 0; i < t.columns_.size(); ++i) {
      if (t.columns_[i]->name() == name) {
        out = viewOf(t, i, i + 1);
        return;
      }
    }
    out = emptyResult();
  });
  return out;
}

DataTableRef DataTable::FilterColsByColNameContains(std::string_view text) {
  DataTableRef out;
  atomicDo([&](DataTable& t) {
    // Starting from a view of no columns means that a search without matches still returns the
    // source's row names and times, unlike the equal-to filter above.
    out = viewOf(t, 0, 0);
    for (const auto& c : t.columns_)
      if (containsSubstring(c->name(), text)) out->columns().push_back(c);
  });
  return out;
}

namespace {

// What Filter and the row-index filters finish alike: new columns without
// times of their own, and the source's row names, name and times.
void finishFilterResult(DataTable& src, DataTable& out, std::span<const int64_t> kept) {
  for (auto& col : out.columns()) col->setTimestamps(0, 0);
  out.setRowNameIndex(filterRowNames(src.rowNameIndex(), kept));
  out.setName(src.name());
  out.setTimestamps(src.GetCreationTimestamp(), src.GetLastModifiedTimestamp());
}

// What Filter gives for a test that selects every cell of the rows [from, to)
// (clipped to the rows of the first column) and no other cell.
DataTableRef filterRowRange(DataTable& t, int64_t from, int64_t to) {
  size_t ncols = t.columns().size();
  int64_t n = ncols ? int64_t(t.columns()[0]->store().size()) : 0;
  // Clipping both ends lets callers pass open or negative ranges. With four rows, [3, INT64_MAX)
  // keeps row 3, and [-1, 0) becomes [0, 0) and keeps nothing. The result has as many columns as
  // the source even when no row is kept.
  from = std::max<int64_t>(from, 0);
  to = std::min(to, n);
  std::vector<int64_t> kept;
  for (int64_t r = from; r < to; ++r) kept.push_back(r);
  DataTableRef out = NewDataTable();
  for (size_t c = 0; c < ncols; ++c)
    out->columns().push_back(NewDataList(internal::cellsAtRows(t.columns()[c]->store(), kept)));
  finishFilterResult(t, *out, kept);
  return out;
}

}  // namespace

DataTableRef DataTable::Filter(const CellTest& test) {
  DataTableRef out;
  atomicDo([&](DataTable& t) {
    internal::FilterScan scan(t);
    size_t ncols = scan.lists.size();
    std::vector<StoreBuilder> builders(ncols);
    // A row's selected cells are noted as they are tested and added when one
    // of them was selected: the cells as they are when the row's tests end.
    std::vector<char> selected(ncols);
    std::vector<int64_t> kept;
    const Value nil;
    size_t n = ncols ? scan.lists[0]->store().size() : 0;
    // Must be alive before the first test runs, so that a job the test starts on this table is
    // noticed and scan.cell stops reading in place.
    internal::NestedJobWatch watch(t.mu_.get());
    for (size_t r = 0; r < n; ++r) {
      bool any = false;
      for (size_t c = 0; c < ncols; ++c) {
        selected[c] = test(int64_t(r), scan.letters[c], scan.cell(watch, c, r));
        any |= bool(selected[c]);
      }
      if (!any) continue;
      kept.push_back(int64_t(r));
      // Cells the test did not select become nil, so the new columns stay equally long. The
      // selected ones are read again here because a reference from scan.cell lasts only until the
      // next call.
      for (size_t c = 0; c < ncols; ++c) builders[c].add(selected[c] ? scan.cell(watch, c, r) : nil);
    }
    out = NewDataTable();
    for (auto& b : builders) out->columns().push_back(NewDataList(b.finish()));
    finishFilterResult(t, *out, kept);
  });
  return out;
}

DataTableRef DataTable::FilterByCustomElement(const ValuePredicate& test) {
  return Filter([&](int64_t, std::string_view, const Value& cell) { return test(cell); });
}

DataTableRef DataTable::FilterRowsByRowIndexEqualTo(int64_t n) {
  DataTableRef out;
  // The end is exclusive, hence n + 1; INT64_MAX is passed as it is because adding one would
  // overflow, and [n, n) is simply empty.
  atomicDo([&](DataTable& t) { out = filterRowRange(t, n, n == INT64_MAX ? n : n + 1); });
  return out;
}
DataTableRef DataTable::FilterRowsByRowIndexGreaterThan(int64_t n) {
  DataTableRef out;
  atomicDo([&](DataTable& t) { out = filterRowRange(t, n == INT64_MAX ? n : n + 1, INT64_MAX); });
  return out;
}
DataTableRef DataTable::FilterRowsByRowIndexGreaterThanOrEqualTo(int64_t n) {
  DataTableRef out;
  atomicDo([&](DataTable& t) { out = filterRowRange(t, n, INT64_MAX); });
  return out;
}
DataTableRef DataTable::FilterRowsByRowIndexLessThan(int64_t n) {
  DataTableRef out;
  atomicDo([&](DataTable& t) { out = filterRowRange(t, 0, n); });
  return out;
}
DataTableRef DataTable::FilterRowsByRowIndexLessThanOrEqualTo(int64_t n) {
  DataTableRef out;
  atomicDo([&](DataTable& t) { out = filterRowRange(t, 0, n == INT64_MAX ? n : n + 1); });
  return out;
}

DataTableRef DataTable::FilterRowsByRowNameEqualTo(std::string_view name) {
  DataTableRef out;
  atomicDo([&](DataTable& t) {
    std::pair<int64_t, bool> found{0, false};
    if (t.rowNames_) found = t.rowNames_->Index(name);
    // The index may name a row that lies past the columns' cells; such a row counts as not found.
    if (!found.second || found.first >= t.maxColLength()) {
      out = emptyResult();
      return;
    }
    out = filterRowRange(t, found.first, found.first + 1);
  });
  return out;
}

DataTableRef DataTable::FilterRowsByRowNameContains(std::string_view text) {
  DataTableRef out;
  atomicDo([&](DataTable& t) {
    // Goes up to maxColLength, not the first column's length, so a named row that only a longer
    // column reaches can match. Shorter columns get nil there from cellsAtRows.
    int64_t rows = t.maxColLength();
    std::vector<int64_t> kept;
    if (t.rowNames_) {
      for (int64_t r = 0; r < rows; ++r)
        if (const std::string* n = t.rowNames_->nameOf(r); n && !n->empty() && containsSubstring(*n, text))
          kept.push_back(r);
    }
    if (kept.empty()) {
      out = emptyResult();
      return;
    }
    out = NewDataTable();
    for (size_t c = 0; c < t.columns_.size(); ++c) {
      DataListRef col = NewDataList(internal::cellsAtRows(t.columns_[c]->store(), kept));
      col->setName(t.columns_[c]->name());
      out->columns().push_back(std::move(col));
    }
    out->setRowNameIndex(filterRowNames(t.rowNames_, kept));
    out->setName(t.name_);
    out->setTimestamps(t.creationTimestamp_, t.lastModifiedTimestamp_.load());
  });
  return out;
}

DataTableRef DataTable::FilterCols(const ColumnCellTest& test) {
  DataTableRef out;
  atomicDo([&](DataTable& t) {
    if (t.columns_.empty()) {
      out = emptyResult();
      return;
    }
    // The first column's length sets the rows tested in every column, so cells of a longer column
    // beyond it are not offered to the test.
    int64_t n = int64_t(t.columns_[0]->store().size());
    std::vector<DataListRef> copies;
    for (size_t c = 0; c < t.columns_.size(); ++c) {
      for (int64_t r = 0; r < n; ++r) {
        const std::string* rn = t.rowNames_ ? t.rowNames_->nameOf(r) : nullptr;
        // One selected cell is enough to take the whole column, and the break then ends its tests.
        // A row without a name is passed as an empty one.
        if (test(r, rn ? std::string_view(*rn) : std::string_view(), t.cellAt(c, r))) {
          DataListRef copy = NewDataList();
          copy->store() = t.columns_[c]->store();  // in the form it is held
          copy->setName(t.columns_[c]->name());
          copies.push_back(std::move(copy));
          break;
        }
      }
    }
    if (copies.empty()) {
      out = emptyResult();
      return;
    }
    // The view of no columns supplies the row names and times; its column list is then replaced by
    // the copies, so the result does not share lists with the source.
    out = viewOf(t, 0, 0);
    out->columns() = std::move(copies);
  });
  return out;
}

}  // namespace moxela
