// This file implements DataTable row names: setting, reading, renaming,
// listing and dropping them, and moving them into a first column.
#include <algorithm>

#include "moxela/datatable.h"
#include "moxela/internal/utils.h"

namespace moxela {

DataTableRef DataTable::SetRowNameByIndex(int64_t row, std::string_view name) {
  atomicDo([&](DataTable& t) {
    // The caller's number is kept apart for the warning, since row itself goes through
    // ResolveIndex.
    int64_t given = row;
    if (!internal::ResolveIndex(row, t.maxColLength())) {
      t.warnf("SetRowNameByIndex", "Row index %d is out of range, returning", Value::Int(given));
      return;
    }
    // An empty name means no name, so the row's entry is removed instead of storing an empty text.
    if (name.empty()) {
      t.ensureRowNames().DeleteByID(row);
    } else {
      // The name is made unique among the table's row names before it is bound, so the stored name
      // can differ from the one passed in.
      std::string unique = t.safeRowName(name);
      t.ensureRowNames().Set(row, unique);
    }
    t.updateTimestamp();
  });
  return self();
}

std::pair<std::string, bool> DataTable::GetRowNameByIndex(int64_t row) {
  std::pair<std::string, bool> out{"", false};
  atomicDo([&](DataTable& t) {
    // Negative rows count from the end: with 5 rows, -1 becomes 4. One too far back, such as -7,
    // stays negative (-2) and is left to the lookup.
    if (row < 0) row += t.maxColLength();
    out = t.getRowNameByIndex(row);
  });
  return out;
}

std::pair<int64_t, bool> DataTable::GetRowIndexByName(std::string_view name) {
  std::pair<int64_t, bool> out{-1, false};
  atomicDo([&](DataTable& t) {
    if (!t.rowNames_) return;
    auto [id, ok] = t.rowNames_->Index(name);
    if (ok) out = {id, true};
  });
  // Reached both when the table has no name index and when the index lacks the name; in either
  // case the result is still -1 and false.
  if (!out.second) warnf("GetRowIndexByName", "Row name not found: %s, returning -1", std::string(name));
  return out;
}

DataTableRef DataTable::ChangeRowName(std::string_view oldName, std::string_view newName) {
  atomicDo([&](DataTable& t) {
    if (t.rowNames_) {
      auto [row, ok] = t.rowNames_->Index(oldName);
      // An unknown old name is passed over without a warning. An empty new name removes the row's
      // name.
      if (ok) {
        if (newName.empty()) t.rowNames_->DeleteByID(row);
        else t.rowNames_->Set(row, newName);
      }
    }
    t.updateTimestamp();
  });
  return self();
}

std::vector<std::string> DataTable::RowNames() {
  std::vector<std::string> out;
  atomicDo([&](DataTable& t) {
    int64_t rows = t.maxColLength();
    // One entry per row, so positions match row numbers and unnamed rows stay empty: three rows
    // with only row 1 named "x" give "", "x", "".
    out.resize(size_t(rows));
    if (!t.rowNames_) return;
    // The index may hold ids past the last row; the bound check keeps them from writing outside
    // the result.
    for (int64_t id : t.rowNames_->IDs())
      if (id < rows) out[size_t(id)] = *t.rowNames_->nameOf(id);
  });
  return out;
}

DataTableRef DataTable::SetRowNames(std::span<const std::string> names) {
  atomicDo([&](DataTable& t) {
    int64_t rows = t.maxColLength();
    RowNameIndex& idx = t.ensureRowNames();
    RowNameHints hints;
    // Names beyond the last row are ignored.
    size_t given = std::min(names.size(), size_t(std::max<int64_t>(rows, 0)));
    // A name taken already (by an earlier row of the list) is made unique
    // against the names the rows carry at that moment.
    auto nameAnother = [&](size_t k) {
      std::string unique = t.safeRowName(names[k], &hints);
      // What the hints remember holds only while no name is given up, so they are cleared when Set
      // reports a displaced name, as they are after a successful delete below.
      if (!idx.Set(int64_t(k), unique).first.empty()) hints.clear();
    };
    // With no names bound yet there is nothing to delete or displace, so the whole list can go in
    // at once.
    if (idx.Len() == 0) {
      idx.NameAll(names.subspan(0, given), nameAnother);
    } else {
      for (size_t k = 0; k < given; ++k) {
        if (names[k].empty()) {
          if (idx.DeleteByID(int64_t(k)).second) hints.clear();
          continue;
        }
        // A row without a name taking a name no row has: bound as it is, as the steps below would.
        if (!idx.BindFresh(int64_t(k), names[k])) nameAnother(k);
      }
    }
    // Rows the list does not reach lose their names: 5 rows and 3 names clear rows 3 and 4.
    for (int64_t k = int64_t(names.size()); k < rows; ++k) idx.DeleteByID(k);
    t.updateTimestamp();
  });
  return self();
}

DataTableRef DataTable::RowNamesToFirstCol() {
  atomicDo([&](DataTable& t) {
    int64_t rows = t.maxColLength();
    DataListRef col = NewDataList();
    auto& vals = col->values();
    vals.reserve(size_t(rows));
    for (int64_t r = 0; r < rows; ++r) {
      // Unnamed rows get an empty text, so the new column has a cell for every row and the table's
      // length stays the same.
      const std::string* n = t.rowNames_ ? t.rowNames_->nameOf(r) : nullptr;
      vals.push_back(Value::String(n ? *n : std::string()));
    }
    // Every existing column moves one place to the right, so positions and letters held from
    // before now point one column too early.
    t.columns_.insert(t.columns_.begin(), std::move(col));
    t.rowNames_ = std::make_shared<RowNameIndex>();
    t.updateTimestamp();
  });
  return self();
}

DataTableRef DataTable::DropRowNames() {
  atomicDo([&](DataTable& t) {
    if (!t.rowNames_ || t.rowNames_->Len() == 0) {
      t.warn("DropRowNames", "No row names to drop");
      return;
    }
    // A new index is put in place and the old one is not emptied, so another holder of the old
    // shared pointer keeps its names.
    t.rowNames_ = std::make_shared<RowNameIndex>();
    t.updateTimestamp();
  });
  return self();
}

}  // namespace moxela
