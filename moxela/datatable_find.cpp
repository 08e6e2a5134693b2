// This file implements the DataTable searches for values and text, reporting
// row positions or column letters.
#include <algorithm>

#include "moxela/datatable.h"
#include "moxela/internal/match.h"
#include "moxela/utils.h"

namespace moxela {

namespace {

// Searches a table for whole values or for text and reports matching rows as ascending positions,
// or matching columns as letters in column order. Each search runs as one atomicDo job that fills
// a vector owned by the caller's frame. Row searches run up to maxColLength and check each
// column's own size, because columns may differ in length. Substring searches look only at string
// cells and pass over the rest.
std::string lettersOf(int64_t i) { return CalcColIndex(i).first; }

bool isText(const Value& v) { return v.kind() == govalue::Kind::String; }

}  // namespace

std::vector<int64_t> DataTable::FindRowsIfContains(const Value& v) {
  std::vector<int64_t> out;
  atomicDo([&](DataTable& t) {
    int64_t rows = t.maxColLength();
    // Marking rows first removes duplicates and restores the order: if row 2 matches in two
    // columns and row 0 in a later one, the result is 0, 2.
    std::vector<bool> hit(size_t(rows), false);
    for (const auto& c : t.columns_)
      for (int64_t r : c->FindAll(v)) hit[size_t(r)] = true;
    for (int64_t r = 0; r < rows; ++r)
      if (hit[size_t(r)]) out.push_back(r);
  });
  return out;
}

std::vector<int64_t> DataTable::FindRowsIfContainsAll(std::span<const Value> values) {
  std::vector<int64_t> out;
  atomicDo([&](DataTable& t) {
    int64_t rows = t.maxColLength();
    for (int64_t r = 0; r < rows; ++r) {
      // Each value may be found in a different column of the row. An empty list of values is met
      // by every row. A cell past a column's end matches nothing, not even a nil value.
      bool all = std::all_of(values.begin(), values.end(), [&](const Value& v) {
        for (const auto& c : t.columns_) {
          const auto& vals = c->store();
          if (size_t(r) < vals.size() && internal::valuesEqual(vals[size_t(r)], v)) return true;
        }
        return false;
      });
      if (all) out.push_back(r);
    }
  });
  return out;
}

std::vector<int64_t> DataTable::FindRowsIfAnyElementContainsSubstring(std::string_view part) {
  std::vector<int64_t> out;
  atomicDo([&](DataTable& t) {
    int64_t rows = t.maxColLength();
    for (int64_t r = 0; r < rows; ++r) {
      for (const auto& c : t.columns_) {
        const auto& vals = c->store();
        // The order of the checks matters: the size guards the index, and isText guards the call
        // to str().
        if (size_t(r) < vals.size() && isText(vals[size_t(r)]) && containsSubstring(vals[size_t(r)].str(), part)) {
          out.push_back(r);
          break;
        }
      }
    }
  });
  return out;
}

std::vector<int64_t> DataTable::FindRowsIfAllElementsContainSubstring(std::string_view part) {
  std::vector<int64_t> out;
  atomicDo([&](DataTable& t) {
    int64_t rows = t.maxColLength();
    for (int64_t r = 0; r < rows; ++r) {
      // Only a string cell without the text rules a row out. Rows with no string cells at all are
      // therefore reported.
      bool all = true;
      for (const auto& c : t.columns_) {
        const auto& vals = c->store();
        if (size_t(r) < vals.size() && isText(vals[size_t(r)]) && !containsSubstring(vals[size_t(r)].str(), part)) {
          all = false;
          break;
        }
      }
      if (all) out.push_back(r);
    }
  });
  return out;
}

std::vector<std::string> DataTable::FindColsIfContains(const Value& v) {
  std::vector<std::string> out;
  atomicDo([&](DataTable& t) {
    // FindFirst answers nil when the value does not occur, so any other answer marks the column as
    // a match.
    for (size_t i = 0; i < t.columns_.size(); ++i)
      if (!t.columns_[i]->FindFirst(v).isNil()) out.push_back(lettersOf(int64_t(i)));
  });
  return out;
}

std::vector<std::string> DataTable::FindColsIfContainsAll(std::span<const Value> values) {
  std::vector<std::string> out;
  atomicDo([&](DataTable& t) {
    for (size_t i = 0; i < t.columns_.size(); ++i) {
      // The values may sit in different rows of the column. With no values given, every column is
      // listed.
      bool all = std::all_of(values.begin(), values.end(),
                             [&](const Value& v) { return !t.columns_[i]->FindFirst(v).isNil(); });
      if (all) out.push_back(lettersOf(int64_t(i)));
    }
  });
  return out;
}

std::vector<std::string> DataTable::FindColsIfAnyElementContainsSubstring(std::string_view part) {
  std::vector<std::string> out;
  atomicDo([&](DataTable& t) {
    for (size_t i = 0; i < t.columns_.size(); ++i) {
      const auto& vals = t.columns_[i]->store();
      if (std::any_of(vals.begin(), vals.end(),
                      [&](const Value& v) { return isText(v) && containsSubstring(v.str(), part); }))
        out.push_back(lettersOf(int64_t(i)));
    }
  });
  return out;
}

std::vector<std::string> DataTable::FindColsIfAllElementsContainSubstring(std::string_view part) {
  std::vector<std::string> out;
  atomicDo([&](DataTable& t) {
    for (size_t i = 0; i < t.columns_.size(); ++i) {
      const auto& vals = t.columns_[i]->store();
      // Asks for the absence of a string cell lacking the text, so a column that is empty or holds
      // no strings is listed too.
      if (std::none_of(vals.begin(), vals.end(),
                       [&](const Value& v) { return isText(v) && !containsSubstring(v.str(), part); }))
        out.push_back(lettersOf(int64_t(i)));
    }
  });
  return out;
}

}  // namespace moxela
