// This file implements replacing DataTable cells: by value, NaN or nil, over
// the whole table, one row or one column.
#include <cmath>

#include "govalue/errors.h"
#include "moxela/datatable.h"
#include "moxela/internal/match.h"
#include "moxela/internal/utils.h"
#include "moxela/utils.h"

namespace moxela {

namespace {

// Shared old value for the NaN methods. The row and column helpers take its address, so it has to
// outlive their calls, which a namespace-scope constant does.
const Value kNaN = Value::Float64(std::nan(""));

// Test for the combined NaN-or-nil methods, since one old value cannot stand for both. The helpers
// fall back to it when their oldValue pointer is null.
bool isNilOrNaN(const Value& v) { return v.isNil() || internal::isNaN64(v); }


// Replaces in one row: every match (0), the first (1) or the last (-1) in column order.
template <class Test>
std::string replaceInRowWith(std::vector<DataListRef>& cols, int64_t row, const Value& newValue,
                             std::span<const int64_t> mode, Test&& test) {
  // Errors come back as text, because only the caller knows which public method name belongs in
  // the warning. Both mode checks run before any cell is touched, so a bad mode changes nothing.
  if (mode.size() > 1) return "mode parameter can only have 0 or 1 value";
  int64_t m = mode.empty() ? 0 : mode[0];
  if (m != 0 && m != 1 && m != -1) return "invalid mode parameter, no replacements made";
  // A negative row is not counted from the end: it replaces nothing and gives no error. Returning
  // here also keeps the size_t casts below from turning it into a huge index.
  if (row < 0) return "";
  auto tryColumn = [&](DataListRef& c) {
    auto& vals = c->values();
    // Columns may differ in length. One too short to reach the row counts as no match and is not
    // padded, so the search moves on to the next column.
    if (size_t(row) >= vals.size() || !test(vals[size_t(row)])) return false;
    vals[size_t(row)] = newValue;
    c->updateTimestamp();
    return true;
  };
  if (m == -1) {
    // The condition compares i before lowering it, so the body sees size - 1 down to 0 and a table
    // without columns ends at once, with no unsigned wrap.
    for (size_t i = cols.size(); i-- > 0;)
      if (tryColumn(cols[i])) break;
  } else {
    // The break needs both a replacement and mode 1; mode 0 goes on through every column. For a
    // row 5, 7, 5 with old value 5, mode 1 changes the first cell, mode -1 the third and mode 0
    // both.
    for (auto& c : cols)
      if (tryColumn(c) && m == 1) break;
  }
  return "";
}

// The column at the letters, or the error text.
std::pair<DataList*, std::string> columnFor(std::vector<DataListRef>& cols, std::string_view letters,
                                            std::span<const int64_t> mode) {
  // Checked before the letters, so a call with two modes and an unknown column reports the mode.
  // The pointer is null exactly when the text is not empty.
  if (mode.size() > 1) return {nullptr, "mode parameter can only have 0 or 1 value"};
  int64_t p = internal::ColumnOfLetters(letters, cols.size());
  if (p < 0)
    return {nullptr, govalue::fmt::sprintf("column '%s' does not exist", std::string(letters))};
  // The pointer is borrowed from the table's column list, so use it only inside the atomicDo call
  // that supplied the list.
  return {cols[size_t(p)].get(), ""};
}

}  // namespace

DataTableRef DataTable::Replace(const Value& oldValue, const Value& newValue) {
  atomicDo([&](DataTable& t) {
    for (auto& c : t.columns_) {
      c->replaceAll_notAtomic(oldValue, newValue);
    }
    // The table's timestamp moves even when no cell matched.
    t.updateTimestamp();
  });
  return self();
}

DataTableRef DataTable::ReplaceNaNsWith(const Value& newValue) { return Replace(kNaN, newValue); }

DataTableRef DataTable::ReplaceNilsWith(const Value& newValue) { return Replace(Value(), newValue); }

// Tests each cell once, in a single pass. Replacing NaN and nil in two passes could handle a cell
// twice when newValue is itself nil or NaN.
DataTableRef DataTable::ReplaceNaNsAndNilsWith(const Value& newValue) {
  atomicDo([&](DataTable& t) {
    for (auto& c : t.columns_)
      for (Value& v : c->values())
        if (isNilOrNaN(v)) v = newValue;
    t.updateTimestamp();
  });
  return self();
}

namespace {

// Shared body of the four InRow methods. A null oldValue selects the NaN-or-nil test, and fn is
// the public method name shown in the warning.
DataTableRef replaceRow(DataTable& self, std::string_view fn, int64_t row, const Value* oldValue,
                        const Value& newValue, std::span<const int64_t> mode) {
  self.atomicDo([&](DataTable& t) {
    std::string err;
    if (oldValue) {
      // Built once from the old value and then used for every column of the row.
      internal::Matcher match(*oldValue);
      err = replaceInRowWith(t.columns(), row, newValue, mode, match);
    } else {
      err = replaceInRowWith(t.columns(), row, newValue, mode, isNilOrNaN);
    }
    if (!err.empty()) t.warnf(fn, "Error: %s", err);
    t.updateTimestamp();
  });
  return self.self();
}

// Shared body of the four InCol methods, with the same meaning of fn and a null oldValue as in
// replaceRow. An error is reported as a warning and leaves the column as it was.
DataTableRef replaceCol(DataTable& self, std::string_view fn, std::string_view letters, const Value* oldValue,
                        const Value& newValue, std::span<const int64_t> mode) {
  self.atomicDo([&](DataTable& t) {
    auto [col, err] = columnFor(t.columns(), letters, mode);
    int64_t m = mode.empty() ? 0 : mode[0];
    // Looked at only when a column was found, so an earlier error text is not overwritten: an
    // unknown column with mode 7 is reported as the missing column.
    if (col && m != 0 && m != 1 && m != -1) err = "invalid mode parameter, no replacements made";
    if (!err.empty()) {
      t.warnf(fn, "Error: %s", err);
      return;
    }
    if (oldValue) {
      if (m == -1) col->replaceLast_notAtomic(*oldValue, newValue);
      else if (m == 1) col->replaceFirst_notAtomic(*oldValue, newValue);
      else col->replaceAll_notAtomic(*oldValue, newValue);
      return;
    }
    if (m == 0) {
      col->replaceNaNsAndNilsWith_notAtomic(newValue);
      return;
    }
    auto& vals = col->values();
    for (size_t k = 0; k < vals.size(); ++k) {
      // One loop serves both directions. With four cells, mode 1 visits 0, 1, 2, 3 and mode -1
      // visits 3, 2, 1, 0. An empty column never gets here, so size() - 1 cannot wrap.
      size_t i = m == 1 ? k : vals.size() - 1 - k;
      if (isNilOrNaN(vals[i])) {
        vals[i] = newValue;
        col->updateTimestamp();
        break;
      }
    }
  });
  return self.self();
}

}  // namespace

DataTableRef DataTable::ReplaceInRow(int64_t row, const Value& oldValue, const Value& newValue,
                                     std::span<const int64_t> mode) {
  return replaceRow(*this, "ReplaceInRow", row, &oldValue, newValue, mode);
}
DataTableRef DataTable::ReplaceNaNsInRow(int64_t row, const Value& newValue, std::span<const int64_t> mode) {
  return replaceRow(*this, "ReplaceNaNsInRow", row, &kNaN, newValue, mode);
}
DataTableRef DataTable::ReplaceNilsInRow(int64_t row, const Value& newValue, std::span<const int64_t> mode) {
  // A default Value is nil. A local is enough, because the helper is done with the pointer when it
  // returns.
  Value nil;
  return replaceRow(*this, "ReplaceNilsInRow", row, &nil, newValue, mode);
}
DataTableRef DataTable::ReplaceNaNsAndNilsInRow(int64_t row, const Value& newValue, std::span<const int64_t> mode) {
  return replaceRow(*this, "ReplaceNaNsAndNilsInRow", row, nullptr, newValue, mode);
}

DataTableRef DataTable::ReplaceInCol(std::string_view letters, const Value& oldValue, const Value& newValue,
                                     std::span<const int64_t> mode) {
  return replaceCol(*this, "ReplaceInCol", letters, &oldValue, newValue, mode);
}
DataTableRef DataTable::ReplaceNaNsInCol(std::string_view letters, const Value& newValue,
                                         std::span<const int64_t> mode) {
  return replaceCol(*this, "ReplaceNaNsInCol", letters, &kNaN, newValue, mode);
}
DataTableRef DataTable::ReplaceNilsInCol(std::string_view letters, const Value& newValue,
                                         std::span<const int64_t> mode) {
  Value nil;
  return replaceCol(*this, "ReplaceNilsInCol", letters, &nil, newValue, mode);
}
DataTableRef DataTable::ReplaceNaNsAndNilsInCol(std::string_view letters, const Value& newValue,
                                                std::span<const int64_t> mode) {
  return replaceCol(*this, "ReplaceNaNsAndNilsInCol", letters, nullptr, newValue, mode);
}

}  // namespace moxela
