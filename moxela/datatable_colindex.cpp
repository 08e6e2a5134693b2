// This file implements DataTable cell, column and row access and update, and
// turning a column into row names or a row into column names.
#include <algorithm>

#include "govalue/fmt.h"
#include "moxela/datatable.h"
#include "moxela/internal/utils.h"
#include "moxela/utils.h"

namespace moxela {

using internal::ColumnOfLetters;
using internal::ResolveIndex;

namespace {

// Reads and replaces cells, columns and rows, and turns a column into row names or a row into
// column names. Each operation runs its body through atomicDo, and several call others from inside
// that body, so atomicDo has to accept nested calls. Columns may differ in length: single-cell
// access is bounded by the length of the addressed column, while GetRow and UpdateRow are bounded
// by maxColLength. A failed lookup yields nil or an empty reference, and the updating methods
// return the table itself so that calls can be chained.
std::string textOf(const Value& v) {
  if (v.kind() == govalue::Kind::String) return v.toString();
  return govalue::fmt::toString(v);
}

}  // namespace

Value DataTable::GetElement(int64_t row, std::string_view letters) {
  Value out;
  atomicDo([&](DataTable& t) {
    int64_t c = ColumnOfLetters(letters, t.columns_.size());
    if (c < 0) return;
    const auto& vals = t.columns_[size_t(c)]->store();
    // The bound is this column's own length, so a negative row counts back from the column's end,
    // not the table's: in a column of 3 cells, -1 is row 2 even if another column has 5.
    if (!ResolveIndex(row, int64_t(vals.size()))) {
      t.warn("GetElement", "Row index is out of range, returning nil");
      return;
    }
    out = vals[size_t(row)];
  });
  return out;
}

Value DataTable::GetElementByNumberIndex(int64_t row, int64_t col) {
  Value out;
  atomicDo([&](DataTable& t) {
    // Unlike the row, the column number is not resolved: a negative one gives nil, without a
    // warning.
    if (col < 0 || col >= int64_t(t.columns_.size())) return;
    const auto& vals = t.columns_[size_t(col)]->store();
    if (!ResolveIndex(row, int64_t(vals.size()))) {
      t.warn("GetElementByNumberIndex", "Row index is out of range, returning nil");
      return;
    }
    out = vals[size_t(row)];
  });
  return out;
}

DataListRef DataTable::GetCol(std::string_view lettersOrName) {
  DataListRef out;
  atomicDo([&](DataTable& t) {
    // Letters win over names, so a column whose name also reads as the letters of an existing
    // column cannot be reached here by that name; GetColByName does reach it.
    int64_t c = ColumnOfLetters(lettersOrName, t.columns_.size());
    if (c >= 0) {
      out = t.columns_[size_t(c)]->Clone();
      return;
    }
    out = t.GetColByName(lettersOrName);
    if (!out) t.warnf("GetCol", "Column '%s' not found, returning nil", std::string(lettersOrName));
  });
  return out;
}

DataListRef DataTable::GetColByName(std::string_view name) {
  DataListRef out;
  atomicDo([&](DataTable& t) {
    // The scan stops at the first match, so with duplicate names the leftmost column is returned.
    for (const auto& c : t.columns_) {
      if (c->name() == name) {
        out = c->Clone();
        return;
      }
    }
    t.warnf("GetColByName", "Column '%s' not found, returning nil", std::string(name));
  });
  return out;
}

DataListRef DataTable::GetColByNumber(int64_t number) {
  DataListRef out;
  atomicDo([&](DataTable& t) {
    if (!ResolveIndex(number, int64_t(t.columns_.size()))) {
      t.warn("GetColByNumber", "Col index is out of range, returning nil");
      return;
    }
    out = t.columns_[size_t(number)]->Clone();
  });
  return out;
}

DataListRef DataTable::GetRow(int64_t row) {
  DataListRef out;
  atomicDo([&](DataTable& t) {
    if (!ResolveIndex(row, t.maxColLength())) {
      t.warn("GetRow", "Row index is out of range, returning nil");
      return;
    }
    out = NewDataList();
    auto& vals = out->values();
    vals.reserve(t.columns_.size());
    // Each column contributes one value, including those that end above this row, so value i
    // belongs to column i. SetRowToColNames relies on that pairing.
    for (size_t c = 0; c < t.columns_.size(); ++c) vals.push_back(t.cellAt(c, row));
    out->setName(t.getRowNameByIndex(row).first);
  });
  return out;
}

DataListRef DataTable::GetRowByName(std::string_view name) {
  DataListRef out;
  atomicDo([&](DataTable& t) {
    // A table without a row name index takes the same path as an unknown name.
    std::pair<int64_t, bool> found{0, false};
    if (t.rowNames_) found = t.rowNames_->Index(name);
    if (!found.second) {
      t.warnf("GetRowByName", "Row name '%s' not found, returning nil", std::string(name));
      return;
    }
    out = NewDataList();
    for (const auto& c : t.columns_)
      if (int64_t(c->store().size()) > found.first) out->values().push_back(c->store()[size_t(found.first)]);
    out->setName(std::string(name));
  });
  return out;
}

DataTableRef DataTable::UpdateElement(int64_t row, std::string_view letters, const Value& v) {
  atomicDo([&](DataTable& t) {
    int64_t c = ColumnOfLetters(letters, t.columns_.size());
    if (c < 0) {
      t.warn("UpdateElement", "Col index does not exist, returning");
      t.updateTimestamp();
      return;
    }
    auto& vals = t.columns_[size_t(c)]->values();
    if (!ResolveIndex(row, int64_t(vals.size()))) {
      t.warn("UpdateElement", "Row index is out of range, returning");
      return;
    }
    vals[size_t(row)] = v;
    t.updateTimestamp();
  });
  return self();
}

DataTableRef DataTable::UpdateCol(std::string_view letters, const DataListRef& list) {
  panicIfNullList(list.get());
  atomicDo([&](DataTable& t) {
    int64_t c = ColumnOfLetters(letters, t.columns_.size());
    if (c < 0) t.warn("UpdateCol", "Col index does not exist, returning");
    else t.columns_[size_t(c)] = list;
    t.updateTimestamp();
  });
  return self();
}

DataTableRef DataTable::UpdateColByNumber(int64_t number, const DataListRef& list) {
  panicIfNullList(list.get());
  atomicDo([&](DataTable& t) {
    if (!ResolveIndex(number, int64_t(t.columns_.size()))) {
      t.warn("UpdateColByNumber", "Index out of bounds");
      return;
    }
    t.columns_[size_t(number)] = list;
    t.updateTimestamp();
  });
  return self();
}

// A column too short to hold the row is padded with nil up to it, so the
// list's value lands at the row like in every other column.
DataTableRef DataTable::UpdateRow(int64_t row, const DataListRef& list) {
  panicIfNullList(list.get());
  atomicDo([&](DataTable& t) {
    // Negative rows are refused here, not counted from the end as in GetRow. This check and the
    // next come before the first write, so a refused call changes no cell.
    if (row < 0 || row >= t.maxColLength()) {
      t.warn("UpdateRow", "Index out of bounds");
      return;
    }
    const auto& vals = list->values();
    if (vals.size() > t.columns_.size()) {
      t.warn("UpdateRow", "DataList has more elements than DataTable columns, returning");
      return;
    }
    for (size_t j = 0; j < vals.size(); ++j) {
      auto& col = t.columns_[j]->values();
      // Example: writing row 4 into a column of 2 cells grows it to 5, with rows 2 and 3 nil. A
      // list shorter than the column count leaves the remaining columns as they are.
      if (col.size() <= size_t(row)) col.resize(size_t(row) + 1);
      col[size_t(row)] = vals[j];
    }
    if (!list->name().empty()) {
      std::string name = t.safeRowName(list->name());
      t.ensureRowNames().Set(row, name);
    }
    t.updateTimestamp();
  });
  return self();
}

DataTableRef DataTable::SetColToRowNames(std::string_view letters) {
  atomicDo([&](DataTable& t) {
    std::string up = internal::UpperASCII(letters);
    // GetCol returns a clone, so the values stay available whatever happens to the table's own
    // column. If nothing is found, the method ends before any name is changed.
    DataListRef col = t.GetCol(up);
    if (!col) return;
    RowNameIndex& idx = t.ensureRowNames();
    RowNameHints hints;
    const auto& vals = col->values();
    for (size_t i = 0; i < vals.size(); ++i) {
      // Cell i names row i, so a nil cell is stepped over without shifting later names, and its
      // row keeps the name it had.
      if (vals[i].isNil()) continue;
      std::string name = t.safeRowName(textOf(vals[i]), &hints);
      if (name.empty()) {
        // An empty text names nothing; the row keeps its name.
        continue;
      }
      if (!idx.Set(int64_t(i), name).first.empty()) hints.clear();
    }
    std::string l = up;
    t.DropColsByIndex(std::span<const std::string>(&l, 1));
    t.updateTimestamp();
  });
  return self();
}

DataTableRef DataTable::SetRowToColNames(int64_t row) {
  atomicDo([&](DataTable& t) {
    DataListRef r = t.GetRow(row);
    if (!r) return;
    int64_t rows = t.maxColLength();
    // GetRow resolved its own copy of the index, so a negative row is still negative here. With 5
    // rows, -1 becomes 4, the row that is dropped at the end.
    if (row < 0) row += rows;
    const auto& vals = r->values();
    ColumnNamer namer(t);
    for (size_t i = 0; i < vals.size() && i < t.columns_.size(); ++i) {
      if (vals[i].isNil()) continue;
      // The new name is chosen while the column's old one is still registered; only then are the
      // two swapped in the namer, so that later columns are checked against the names now in use.
      std::string name = namer.unique(textOf(vals[i]));
      namer.remove(t.columns_[i]->name());
      namer.add(name);
      t.columns_[i]->setName(std::move(name));
    }
    // Dropped last, once its cells have been used as names; columns with a nil cell in it keep
    // their old name.
    t.DropRowsByIndex(std::span<const int64_t>(&row, 1));
    t.updateTimestamp();
  });
  return self();
}

}  // namespace moxela
