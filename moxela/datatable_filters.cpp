// This file implements the DataTable filters: column views by letters or
// name, and new tables of the rows or columns a test selects (FilterRows has
// a file of its own).
#include <algorithm>
#include <utility>

#include "moxela/datatable.h"
#include "moxela/datatable_filters.h"
#include "moxela/utils.h"

namespace moxela {

namespace internal {

RowNameIndexRef filterRowNames(const RowNameIndexRef& src, std::span<const int64_t> kept) {
  if (!src) return nullptr;
  return std::make_shared<RowNameIndex>(src->Select(kept));
}

std::vector<std::string> lettersOfColumns(size_t n) {
  std::vector<std::string> out(n);
  for (size_t i = 0; i < n; ++i) out[i] = CalcColIndex(int64_t(i)).first;
  return out;
}

}  // namespace internal

using internal::filterRowNames;
using internal::lettersOfColumns;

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
  DataTableRef v = DataTable::makeSharing(src);
  for (size_t i = from; i < to && i < src.columns().size(); ++i) v->columns().push_back(src.columns()[i]);
  v->setRowNameIndex(src.rowNameIndex());
  v->setTimestamps(src.GetCreationTimestamp(), src.GetLastModifiedTimestamp());
  return v;
}

enum class Cmp { Eq, Gt, Ge, Lt, Le };

DataTableRef filterColsByIndex(DataTable& self, std::string_view letters, Cmp cmp) {
  DataTableRef out;
  self.atomicDo([&](DataTable& t) {
    auto [p, ok] = ParseColIndex(letters);
    if (!ok || p < 0) {
      out = emptyResult();
      return;
    }
    size_t c = t.columns().size(), pos = size_t(p);
    switch (cmp) {
      case Cmp::Eq: out = pos < c ? viewOf(t, pos, pos + 1) : emptyResult(); break;
      case Cmp::Gt: out = pos + 1 < c ? viewOf(t, pos + 1, c) : emptyResult(); break;
      case Cmp::Ge: out = pos < c ? viewOf(t, pos, c) : emptyResult(); break;
      case Cmp::Lt: out = pos >= 1 ? viewOf(t, 0, std::min(pos, c)) : emptyResult(); break;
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
    out = viewOf(t, 0, 0);
    for (const auto& c : t.columns_)
      if (containsSubstring(c->name(), text)) out->columns().push_back(c);
  });
  return out;
}

DataTableRef DataTable::Filter(const CellTest& test) {
  DataTableRef out;
  atomicDo([&](DataTable& t) {
    out = NewDataTable();
    size_t ncols = t.columns_.size();
    auto letters = lettersOfColumns(ncols);
    std::vector<DataListRef> cols(ncols);
    for (auto& c : cols) {
      c = NewDataList();
      c->setTimestamps(0, 0);  // Filter's columns carry no times of their own
    }
    // The lists are held and read afresh for every cell: a test may run jobs
    // on the table. A row's selected cells are kept aside as they were
    // tested; the row is added only when one of them was selected.
    std::vector<DataListRef> src = t.columns_;
    std::vector<Value> row(ncols);
    std::vector<int64_t> kept;
    const Value nil;
    int64_t n = ncols ? int64_t(src[0]->values().size()) : 0;
    for (int64_t r = 0; r < n; ++r) {
      bool any = false;
      for (size_t c = 0; c < ncols; ++c) {
        const auto& cells = src[c]->values();
        const Value& cell = size_t(r) < cells.size() ? cells[size_t(r)] : nil;
        if (test(r, letters[c], cell)) {
          row[c] = cell;
          any = true;
        }
      }
      if (!any) continue;
      kept.push_back(r);
      for (size_t c = 0; c < ncols; ++c) cols[c]->values().push_back(std::exchange(row[c], Value()));
    }
    out->columns() = std::move(cols);
    out->setRowNameIndex(filterRowNames(t.rowNames_, kept));
    out->setName(t.name_);
    out->setTimestamps(t.creationTimestamp_, t.lastModifiedTimestamp_.load());
  });
  return out;
}

DataTableRef DataTable::FilterByCustomElement(const ValuePredicate& test) {
  return Filter([&](int64_t, std::string_view, const Value& cell) { return test(cell); });
}

DataTableRef DataTable::FilterRowsByRowIndexEqualTo(int64_t n) {
  return Filter([n](int64_t r, std::string_view, const Value&) { return r == n; });
}
DataTableRef DataTable::FilterRowsByRowIndexGreaterThan(int64_t n) {
  return Filter([n](int64_t r, std::string_view, const Value&) { return r > n; });
}
DataTableRef DataTable::FilterRowsByRowIndexGreaterThanOrEqualTo(int64_t n) {
  return Filter([n](int64_t r, std::string_view, const Value&) { return r >= n; });
}
DataTableRef DataTable::FilterRowsByRowIndexLessThan(int64_t n) {
  return Filter([n](int64_t r, std::string_view, const Value&) { return r < n; });
}
DataTableRef DataTable::FilterRowsByRowIndexLessThanOrEqualTo(int64_t n) {
  return Filter([n](int64_t r, std::string_view, const Value&) { return r <= n; });
}

DataTableRef DataTable::FilterRowsByRowNameEqualTo(std::string_view name) {
  DataTableRef out;
  atomicDo([&](DataTable& t) {
    std::pair<int64_t, bool> found{0, false};
    if (t.rowNames_) found = t.rowNames_->Index(name);
    if (!found.second || found.first >= t.maxColLength()) {
      out = emptyResult();
      return;
    }
    int64_t p = found.first;
    out = t.Filter([p](int64_t r, std::string_view, const Value&) { return r == p; });
  });
  return out;
}

DataTableRef DataTable::FilterRowsByRowNameContains(std::string_view text) {
  DataTableRef out;
  atomicDo([&](DataTable& t) {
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
      DataListRef col = NewDataList();
      col->setName(t.columns_[c]->name());
      col->values().reserve(kept.size());
      for (int64_t r : kept) col->values().push_back(t.cellAt(c, r));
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
    int64_t n = int64_t(t.columns_[0]->values().size());
    std::vector<DataListRef> copies;
    for (size_t c = 0; c < t.columns_.size(); ++c) {
      for (int64_t r = 0; r < n; ++r) {
        const std::string* rn = t.rowNames_ ? t.rowNames_->nameOf(r) : nullptr;
        if (test(r, rn ? std::string_view(*rn) : std::string_view(), t.cellAt(c, r))) {
          DataListRef copy = NewDataList();
          copy->values() = t.columns_[c]->values();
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
    out = viewOf(t, 0, 0);
    out->columns() = std::move(copies);
  });
  return out;
}

}  // namespace moxela
