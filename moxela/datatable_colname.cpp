// This file implements DataTable column names and the translation between
// column numbers, letters and names.
#include <algorithm>

#include "moxela/datatable.h"
#include "moxela/internal/utils.h"
#include "moxela/utils.h"

namespace moxela {

namespace {

// Reads, sets and clears column names, and converts between a column's number, letters and name.
// SetColNames hands out several names in one pass through a ColumnNamer, which has to be told of
// each change, while the setters for one column ask safeColName. Names need not be present or
// distinct: an unnamed column has the empty string, and lookups by name settle on the leftmost
// match. Failed lookups return an empty string or -1 and warn.
std::string lettersOf(int64_t i) { return CalcColIndex(i).first; }

}  // namespace

std::vector<std::string> DataTable::ColNames() {
  std::vector<std::string> out;
  atomicDo([&](DataTable& t) {
    // One entry per column in table order, so the index in the result is the column number;
    // unnamed columns give an empty string.
    out.reserve(t.columns_.size());
    for (const auto& c : t.columns_) out.push_back(c->name());
  });
  return out;
}

std::vector<std::string> DataTable::Headers() { return ColNames(); }

DataTableRef DataTable::SetColNames(std::span<const std::string> names) {
  atomicDo([&](DataTable& t) {
    size_t ncols = t.columns_.size();
    ColumnNamer namer(t);
    for (size_t i = 0; i < names.size() && i < ncols; ++i) {
      // The column's own current name still counts as taken here.
      std::string name = namer.unique(names[i]);
      // Releasing the old name and adding the new one keeps the namer in step with the columns, so
      // a name freed here can be used further right.
      namer.remove(t.columns_[i]->name());
      namer.add(name);
      t.columns_[i]->SetName(name);
    }
    // Further names add columns of nil as long as the table, as AppendCols would.
    size_t rows = size_t(t.maxColLength());
    // Example: 4 names on a table of 2 columns and 3 rows add two columns of 3 nil cells each.
    // There is no old name to release for these.
    for (size_t i = ncols; i < names.size(); ++i) {
      DataListRef l = NewDataList();
      l->values().resize(rows);
      std::string name = namer.unique(names[i]);
      namer.add(name);
      l->setName(std::move(name));
      t.columns_.push_back(std::move(l));
    }
    // Columns beyond the given names lose theirs: one name on 4 columns clears the last three, and
    // an empty span clears them all. After the loop above has added columns there is nothing left
    // to clear.
    for (size_t i = names.size(); i < t.columns_.size(); ++i) t.columns_[i]->setName("");
    t.updateTimestamp();
  });
  return self();
}

DataTableRef DataTable::SetHeaders(std::span<const std::string> names) { return SetColNames(names); }

std::string DataTable::GetColNameByNumber(int64_t number) {
  std::string out;
  atomicDo([&](DataTable& t) {
    // Out of range returns an empty string, the same result as for an unnamed column; only the
    // warning tells them apart.
    if (!internal::ResolveIndex(number, int64_t(t.columns_.size()))) {
      t.warn("GetColNameByNumber", "index out of range");
      return;
    }
    out = t.columns_[size_t(number)]->name();
  });
  return out;
}

std::string DataTable::GetColNameByIndex(std::string_view letters) {
  std::string out;
  atomicDo([&](DataTable& t) {
    auto [pos, ok] = ParseColIndex(letters);
    if (!ok) {
      t.warnf("GetColNameByIndex", "invalid column index: %s", std::string(letters));
      return;
    }
    // Parsing looks at the letters alone, without the table's width; the range check is left to
    // GetColNameByNumber, which also gives the warning for it.
    out = t.GetColNameByNumber(pos);
  });
  return out;
}

std::string DataTable::GetColIndexByName(std::string_view name) {
  std::string out;
  bool found = false;
  atomicDo([&](DataTable& t) {
    for (size_t i = 0; i < t.columns_.size(); ++i) {
      if (t.columns_[i]->name() == name) {
        out = lettersOf(int64_t(i));
        found = true;
        return;
      }
    }
  });
  // The return inside the job only leaves the lambda, so the flag carries the outcome out to this
  // point.
  if (!found) warnf("GetColIndexByName", "Column name not found: %s, returning empty string", std::string(name));
  return out;
}

std::string DataTable::GetColIndexByNumber(int64_t number) {
  std::string out;
  bool found = false;
  atomicDo([&](DataTable& t) {
    if (internal::ResolveIndex(number, int64_t(t.columns_.size()))) {
      // Uses the number after ResolveIndex, so a negative one gives the letters of the column it
      // counts back to.
      out = lettersOf(number);
      found = true;
    }
  });
  if (!found) warnf("GetColIndexByNumber", "Column number not found: %d, returning empty string", Value::Int(number));
  return out;
}

int64_t DataTable::GetColNumberByName(std::string_view name) {
  int64_t out = -1;
  atomicDo([&](DataTable& t) {
    for (size_t i = 0; i < t.columns_.size(); ++i) {
      if (t.columns_[i]->name() == name) {
        out = int64_t(i);
        return;
      }
    }
  });
  if (out < 0) warnf("GetColNumberByName", "Column name not found: %s, returning -1", std::string(name));
  return out;
}

DataTableRef DataTable::SetColNameByIndex(std::string_view letters, std::string_view name) {
  atomicDo([&](DataTable& t) {
    auto [pos, ok] = ParseColIndex(letters);
    if (!ok) {
      t.warnf("SetColNameByIndex", "invalid column index: %s", std::string(letters));
      return;
    }
    // Valid letters can still lie past the last column, so the parsed position needs its own check
    // before it is used as an index.
    if (pos < 0 || pos >= int64_t(t.columns_.size())) {
      t.warn("SetColNameByIndex", "Index out of bounds");
      return;
    }
    t.columns_[size_t(pos)]->setName(t.safeColName(name));
    t.updateTimestamp();
  });
  return self();
}

DataTableRef DataTable::SetColNameByNumber(int64_t number, std::string_view name) {
  atomicDo([&](DataTable& t) {
    if (!internal::ResolveIndex(number, int64_t(t.columns_.size()))) {
      t.warn("SetColNameByNumber", "Index out of bounds");
      return;
    }
    t.columns_[size_t(number)]->setName(t.safeColName(name));
    t.updateTimestamp();
  });
  return self();
}

DataTableRef DataTable::ChangeColName(std::string_view oldName, std::string_view newName) {
  atomicDo([&](DataTable& t) {
    for (auto& c : t.columns_) {
      if (c->name() == oldName) {
        c->setName(std::string(newName));
        // Only the leftmost column with the old name is renamed; further duplicates keep it.
        // Without a match there is no warning, yet the timestamp still moves.
        break;
      }
    }
    t.updateTimestamp();
  });
  return self();
}

DataTableRef DataTable::ColNamesToFirstRow() {
  atomicDo([&](DataTable& t) {
    if (t.columns_.empty()) {
      t.warn("ColNamesToFirstRow", "No columns to set names");
      return;
    }
    for (auto& c : t.columns_) {
      auto& vals = c->values();
      // The name must be copied into the cells before it is cleared. A column "qty" holding 1, 2
      // becomes an unnamed one holding "qty", 1, 2; an unnamed column gets an empty string on top,
      // not nil.
      vals.insert(vals.begin(), Value::String(c->name()));
      c->setName("");
    }
    t.updateTimestamp();
  });
  return self();
}

DataTableRef DataTable::DropColNames() {
  atomicDo([&](DataTable& t) {
    if (t.columns_.empty()) {
      t.warn("DropColNames", "No columns to drop names");
      return;
    }
    for (auto& c : t.columns_) c->setName("");
    t.updateTimestamp();
  });
  return self();
}

}  // namespace moxela
