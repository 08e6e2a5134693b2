// This file implements Merge: joining two DataTables side by side on key
// columns or row names, or stacking them by column name.
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "govalue/errors.h"
#include "govalue/fmt.h"
#include "moxela/datatable.h"

namespace moxela {

namespace {

using MergeResult = std::pair<DataTableRef, Value>;

MergeResult fail(std::string_view text) { return {DataTableRef(), govalue::errors::New(text)}; }

// A cell's "%v" text, with the common kinds done directly.
std::string keyText(const Value& v) {
  if (v.type() == govalue::types::String()) return v.toString();
  if (v.type() == govalue::types::Int()) return std::to_string(v.toInt());
  return govalue::fmt::toString(v);
}

struct KeyIndex {
  std::vector<std::string> keys;  // first-seen order
  std::unordered_map<std::string, size_t> slot;
  std::vector<std::vector<int64_t>> rows;
  std::vector<Value> keyValue;
  std::vector<int64_t> unnamed;

  void add(std::string key, int64_t row, const Value& kv) {
    auto [it, fresh] = slot.try_emplace(key, keys.size());
    if (fresh) {
      keys.push_back(std::move(key));
      rows.emplace_back();
      keyValue.emplace_back();
    }
    rows[it->second].push_back(row);
    keyValue[it->second] = kv;
  }
  const std::vector<int64_t>* find(const std::string& key) const {
    auto it = slot.find(key);
    return it == slot.end() ? nullptr : &rows[it->second];
  }
};

KeyIndex indexByColumn(const DataTable& t, size_t keyCol) {
  KeyIndex idx;
  const auto& vals = t.columns()[keyCol]->values();
  idx.slot.reserve(vals.size());
  for (size_t r = 0; r < vals.size(); ++r) idx.add(keyText(vals[r]), int64_t(r), vals[r]);
  return idx;
}

KeyIndex indexByRowName(const DataTable& t) {
  KeyIndex idx;
  int64_t rows = t.maxColLength();
  for (int64_t r = 0; r < rows; ++r) {
    const std::string* n = t.rowNameIndex() ? t.rowNameIndex()->nameOf(r) : nullptr;
    if (n) idx.add(*n, r, Value::String(*n));
    else idx.unnamed.push_back(r);
  }
  return idx;
}

int64_t findColumn(const DataTable& t, std::string_view name) {
  for (size_t i = 0; i < t.columns().size(); ++i)
    if (t.columns()[i]->name() == name) return int64_t(i);
  return -1;
}

// Fills the result columns row by row and remembers the row names given.
struct MergedRows {
  const DataTable& a;
  const DataTable& b;
  int64_t keyA, keyB;  // -1 when joining on row names
  std::vector<size_t> bCols;
  std::vector<std::vector<Value>> cols;
  std::vector<std::pair<int64_t, std::string>> names;
  std::unordered_set<std::string> taken;
  std::unordered_map<std::string, int64_t> hints;
  int64_t count = 0;

  void name(const std::string& n) {
    if (n.empty()) return;
    std::string unique = n;
    if (taken.count(unique)) {
      int64_t k = hints.count(n) ? hints[n] : 1;
      for (;; ++k) {
        unique = n + "_" + std::to_string(k);
        if (!taken.count(unique)) break;
      }
      hints[n] = k;
    }
    taken.insert(unique);
    names.emplace_back(count, std::move(unique));
  }
  // l or r may be -1 (no row on that side); keyValue fills the first key column for right-only rows.
  void row(int64_t l, int64_t r, const Value* keyValue) {
    size_t na = a.columns().size();
    for (size_t c = 0; c < na; ++c) {
      if (l >= 0) cols[c].push_back(a.cellAt(c, l));
      else cols[c].push_back(keyValue && int64_t(c) == keyA ? *keyValue : Value());
    }
    for (size_t k = 0; k < bCols.size(); ++k) cols[na + k].push_back(r >= 0 ? b.cellAt(bCols[k], r) : Value());
    ++count;
  }
};

const std::string* rowName(const DataTable& t, int64_t r) {
  return t.rowNameIndex() ? t.rowNameIndex()->nameOf(r) : nullptr;
}

MergeResult mergeHorizontal(DataTable& a, DataTable& b, std::string_view onA, std::string_view onB, bool byRowNames,
                            int64_t mode, std::string_view what) {
  int64_t keyA = -1, keyB = -1;
  if (!byRowNames) {
    keyA = findColumn(a, onA);
    if (keyA < 0) return fail(govalue::fmt::sprintf("%s %s not found in first table", what, std::string(onA)));
    keyB = findColumn(b, onB);
    if (keyB < 0) return fail(govalue::fmt::sprintf("%s %s not found in second table", what, std::string(onB)));
  }
  KeyIndex ia = byRowNames ? indexByRowName(a) : indexByColumn(a, size_t(keyA));
  KeyIndex ib = byRowNames ? indexByRowName(b) : indexByColumn(b, size_t(keyB));
  if (mode < MergeModeInner || mode > MergeModeRight) return fail(govalue::fmt::sprintf("invalid mode: %v", Value::Int(mode)));

  MergedRows out{a, b, keyA, keyB, {}, {}, {}, {}, {}, 0};
  std::vector<std::string> colNames;
  for (const auto& c : a.columns()) colNames.push_back(c->name());
  for (size_t i = 0; i < b.columns().size(); ++i) {
    if (int64_t(i) == keyB) continue;
    std::string n = b.columns()[i]->name();
    while (findColumn(a, n) >= 0) n += "_other";
    out.bCols.push_back(i);
    colNames.push_back(std::move(n));
  }
  out.cols.resize(colNames.size());

  auto nameOf = [&](int64_t l, int64_t r, const std::string& key) {
    if (byRowNames) return key;
    const std::string* n = l >= 0 ? rowName(a, l) : nullptr;
    if (!n && r >= 0) n = rowName(b, r);
    return n ? *n : std::string();
  };
  auto visit = [&](const std::string& key, const std::vector<int64_t>* L, const std::vector<int64_t>* R,
                   const Value* keyValue) {
    if (L && R) {
      for (int64_t l : *L)
        for (int64_t r : *R) {
          out.name(nameOf(l, r, key));
          out.row(l, r, nullptr);
        }
    } else if (L && (mode == MergeModeOuter || mode == MergeModeLeft)) {
      for (int64_t l : *L) {
        out.name(nameOf(l, -1, key));
        out.row(l, -1, nullptr);
      }
    } else if (R && (mode == MergeModeOuter || mode == MergeModeRight)) {
      for (int64_t r : *R) {
        out.name(nameOf(-1, r, key));
        out.row(-1, r, keyValue);
      }
    }
  };
  if (mode != MergeModeRight) {
    for (size_t k = 0; k < ia.keys.size(); ++k) {
      const auto* R = ib.find(ia.keys[k]);
      if (mode == MergeModeInner && !R) continue;
      visit(ia.keys[k], &ia.rows[k], R, nullptr);
    }
  }
  if (mode == MergeModeOuter || mode == MergeModeRight) {
    for (size_t k = 0; k < ib.keys.size(); ++k) {
      const auto* L = ia.find(ib.keys[k]);
      if (mode == MergeModeOuter && L) continue;  // visited with the first table's keys
      visit(ib.keys[k], L, &ib.rows[k], &ib.keyValue[k]);
    }
  }
  if (byRowNames) {
    if (mode == MergeModeOuter || mode == MergeModeLeft)
      for (int64_t l : ia.unnamed) out.row(l, -1, nullptr);
    if (mode == MergeModeOuter || mode == MergeModeRight)
      for (int64_t r : ib.unnamed) out.row(-1, r, nullptr);
  }

  DataTableRef result = NewDataTable();
  for (size_t i = 0; i < colNames.size(); ++i) {
    DataListRef l = NewDataList();
    l->values() = std::move(out.cols[i]);
    l->setName(result->safeColName(colNames[i]));
    result->columns().push_back(std::move(l));
  }
  auto idx = std::make_shared<RowNameIndex>(int64_t(out.names.size()));
  for (auto& [r, n] : out.names) idx->Set(r, n);
  result->setRowNameIndex(std::move(idx));
  return {result, Value()};
}

MergeResult mergeVertical(DataTable& a, DataTable& b, int64_t mode) {
  std::vector<std::string> namesA = a.ColNames(), namesB = b.ColNames();
  std::vector<std::string> names;
  if (mode == MergeModeInner) {
    std::unordered_set<std::string> inB(namesB.begin(), namesB.end());
    for (const auto& n : namesA)
      if (inB.count(n)) names.push_back(n);
  } else {
    std::unordered_set<std::string> seen;
    for (const auto* list : {&namesA, &namesB})
      for (const auto& n : *list)
        if (seen.insert(n).second) names.push_back(n);
  }
  DataTableRef result = NewDataTable();
  if (names.empty()) return {result, Value()};
  for (const auto& n : names) {
    DataListRef l = NewDataList();
    l->setName(result->safeColName(n));
    result->columns().push_back(std::move(l));
  }
  DataTable::RowNameHints hints;
  auto stack = [&](DataTable& src) {
    int64_t base = result->maxColLength();
    int64_t rows = src.maxColLength();
    for (size_t c = 0; c < names.size(); ++c) {
      int64_t from = findColumn(src, names[c]);
      auto& dst = result->columns()[c]->values();
      dst.reserve(size_t(base + rows));
      for (int64_t r = 0; r < rows; ++r) dst.push_back(from >= 0 ? src.cellAt(size_t(from), r) : Value());
    }
    if (!src.rowNameIndex()) return;
    for (int64_t r = 0; r < rows; ++r)
      if (const std::string* n = src.rowNameIndex()->nameOf(r))
        result->ensureRowNames().Set(base + r, result->safeRowName(*n, &hints));
  };
  stack(a);
  stack(b);
  return {result, Value()};
}

}  // namespace

MergeResult DataTable::Merge(IDataTable* other, int64_t direction, int64_t mode, std::span<const std::string> on) {
  if (on.size() > 2) return fail("at most two 'on' parameters are allowed");
  if (direction != MergeDirectionHorizontal && direction != MergeDirectionVertical)
    return fail(govalue::fmt::sprintf("invalid direction: %v", Value::Int(direction)));
  // Both merges read the other table's model directly.
  auto* b = dynamic_cast<DataTable*>(other);
  if (!b) return fail("other must be a *DataTable");
  MergeResult out;
  atomicDo([&](DataTable& a) {
    b->atomicDo([&](DataTable& bt) {
      if (direction == MergeDirectionVertical) {
        out = mergeVertical(a, bt, mode);
        return;
      }
      bool byRowNames = on.empty() || (on.size() == 1 && on[0].empty()) ||
                        (on.size() == 2 && on[0].empty() && on[1].empty());
      std::string_view onA = on.empty() ? std::string_view() : std::string_view(on[0]);
      std::string_view onB = on.size() == 2 ? std::string_view(on[1]) : onA;
      out = mergeHorizontal(a, bt, onA, onB, byRowNames, mode, "column");
    });
  });
  return out;
}

}  // namespace moxela
