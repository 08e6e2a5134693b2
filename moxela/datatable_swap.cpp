// This file implements swapping two DataTable columns or two rows.
#include "moxela/datatable.h"
#include "moxela/internal/utils.h"
#include "moxela/utils.h"

namespace moxela {

// The name belongs to the column object, so it moves along with the cells. If either name is
// missing, the table and its timestamp stay as they were and the caller still gets the table back.
DataTableRef DataTable::SwapColsByName(std::string_view a, std::string_view b) {
  atomicDo([&](DataTable& t) {
    int64_t ia = -1, ib = -1;
    for (size_t i = 0; i < t.columns_.size() && (ia < 0 || ib < 0); ++i) {
      if (t.columns_[i]->name() == a) ia = int64_t(i);
      if (t.columns_[i]->name() == b) ib = int64_t(i);
    }
    if (ia < 0 || ib < 0) {
      // When both names are missing, only a is reported.
      t.warnf("SwapColsByName", "Column '%s' not found", std::string(ia < 0 ? a : b));
      return;
    }
    std::swap(t.columns_[size_t(ia)], t.columns_[size_t(ib)]);
    t.updateTimestamp();
  });
  return self();
}

DataTableRef DataTable::SwapColsByIndex(std::string_view a, std::string_view b) {
  atomicDo([&](DataTable& t) {
    int64_t pos[2];
    std::string_view texts[2] = {a, b};
    // Both positions are resolved before anything moves, so a bad second index cannot leave a
    // half-done swap.
    for (int k = 0; k < 2; ++k) {
      int64_t p = internal::ColumnOfLetters(texts[k], t.columns_.size());
      if (p < 0) {
        t.warnf("SwapColsByIndex", "Column index '%s' not found", std::string(texts[k]));
        return;
      }
      pos[k] = p;
    }
    std::swap(t.columns_[size_t(pos[0])], t.columns_[size_t(pos[1])]);
    t.updateTimestamp();
  });
  return self();
}

DataTableRef DataTable::SwapColsByNumber(int64_t a, int64_t b) {
  atomicDo([&](DataTable& t) {
    int64_t n = int64_t(t.columns_.size());
    int64_t pos[2] = {a, b};
    // Looping by reference lets a position that ResolveIndex rewrites reach pos, which the swap
    // reads.
    for (int64_t& p : pos) {
      if (!internal::ResolveIndex(p, n)) {
        t.warnf("SwapColsByNumber", "Column number %d is out of range", Value::Int(p));
        return;
      }
    }
    std::swap(t.columns_[size_t(pos[0])], t.columns_[size_t(pos[1])]);
    t.updateTimestamp();
  });
  return self();
}

DataTableRef DataTable::SwapRowsByIndex(int64_t a, int64_t b) {
  atomicDo([&](DataTable& t) {
    // The limit is the longest column, so a row may be valid though some columns end before it;
    // swapRowsByIndex_NoLock deals with those.
    int64_t n = t.maxColLength();
    int64_t pos[2] = {a, b};
    for (int64_t& p : pos) {
      if (!internal::ResolveIndex(p, n)) {
        t.warnf("SwapRowsByIndex", "Row index %d is out of range", Value::Int(p));
        return;
      }
    }
    t.swapRowsByIndex_NoLock(pos[0], pos[1]);
    t.updateTimestamp();
  });
  return self();
}

DataTableRef DataTable::SwapRowsByName(std::string_view a, std::string_view b) {
  atomicDo([&](DataTable& t) {
    int64_t pos[2];
    std::string_view names[2] = {a, b};
    for (int k = 0; k < 2; ++k) {
      // A table without row names leaves found at false, so the first name is reported as not
      // found.
      std::pair<int64_t, bool> found{0, false};
      if (t.rowNames_) found = t.rowNames_->Index(names[k]);
      if (!found.second) {
        t.warnf("SwapRowsByName", "Row name '%s' not found", std::string(names[k]));
        return;
      }
      pos[k] = found.first;
    }
    t.swapRowsByIndex_NoLock(pos[0], pos[1]);
    t.updateTimestamp();
  });
  return self();
}

// A column too short for one of the rows grows with nil up to it, so the
// cell that was there moves like in the other columns.
DataTableRef DataTable::swapRowsByIndex_NoLock(int64_t i, int64_t j) {
  // Both indices must be non-negative, as they are cast to size_t below.
  if (i == j) return self();
  size_t hi = size_t(std::max(i, j));
  for (auto& c : columns_) {
    auto& vals = c->values();
    // A column that ends before the lower row has neither cell, so there is nothing to swap and no
    // need to grow it.
    if (vals.size() <= size_t(std::min(i, j))) continue;
    // Swapping rows 1 and 5 in a column of 3 cells grows it to 6; cell 1 then moves to 5 and nil
    // takes its place.
    if (vals.size() <= hi) vals.resize(hi + 1);
    std::swap(vals[size_t(i)], vals[size_t(j)]);
  }
  swapRowNames_NoLock(i, j);
  return self();
}

void DataTable::swapRowNames_NoLock(int64_t i, int64_t j) {
  if (!rowNames_ || i == j) return;
  const std::string* ni = rowNames_->nameOf(i);
  const std::string* nj = rowNames_->nameOf(j);
  // Both names are copied before the index is changed, since the pointers refer to names it holds.
  std::string nameI = ni ? *ni : std::string(), nameJ = nj ? *nj : std::string();
  // An unnamed row passes on its lack of a name: if i is "a" and j has none, i's entry is deleted
  // and j becomes "a".
  if (!nameJ.empty()) rowNames_->Set(i, nameJ);
  else rowNames_->DeleteByID(i);
  if (!nameI.empty()) rowNames_->Set(j, nameI);
  else rowNames_->DeleteByID(j);
}

}  // namespace moxela
