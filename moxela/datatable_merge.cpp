// This file implements Merge: joining two DataTables side by side on key
// columns or row names, or stacking them by column name.
#include <algorithm>
#include <thread>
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

// Open-addressing map from integer keys to slots, for joins whose key
// columns hold only ints (their texts are equal exactly when the ints are).
class IntSlots {
 public:
  // Keys within a range not much wider than their count are addressed directly.
  void reserve(size_t n, int64_t minKey, int64_t maxKey) {
    uint64_t span = uint64_t(maxKey) - uint64_t(minKey);  // maxKey >= minKey: no wrap
    if (n > 0 && span < 4 * uint64_t(n) + 64) {
      base_ = minKey;
      dense_.assign(size_t(span) + 1, kEmpty);
      return;
    }
    size_t cap = 16;
    while (cap < 2 * n) cap *= 2;
    keys_.assign(cap, 0);
    slots_.assign(cap, kEmpty);
    mask_ = cap - 1;
  }
  // The key's slot, inserting `fresh` when absent; second is whether it was inserted.
  std::pair<size_t, bool> tryEmplace(int64_t key, size_t fresh) {
    if (!dense_.empty()) {
      size_t& s = dense_[size_t(uint64_t(key) - uint64_t(base_))];
      if (s != kEmpty) return {s, false};
      s = fresh;
      return {fresh, true};
    }
    for (size_t i = mix(key) & mask_;; i = (i + 1) & mask_) {
      if (slots_[i] == kEmpty) {
        keys_[i] = key;
        slots_[i] = fresh;
        return {fresh, true};
      }
      if (keys_[i] == key) return {slots_[i], false};
    }
  }
  const size_t* find(int64_t key) const {
    if (!dense_.empty()) {
      if (key < base_ || uint64_t(key) - uint64_t(base_) >= dense_.size()) return nullptr;
      const size_t& s = dense_[size_t(uint64_t(key) - uint64_t(base_))];
      return s == kEmpty ? nullptr : &s;
    }
    if (slots_.empty()) return nullptr;
    for (size_t i = mix(key) & mask_;; i = (i + 1) & mask_) {
      if (slots_[i] == kEmpty) return nullptr;
      if (keys_[i] == key) return &slots_[i];
    }
  }

 private:
  static constexpr size_t kEmpty = ~size_t(0);
  static uint64_t mix(int64_t k) {
    uint64_t z = uint64_t(k) + 0x9E3779B97F4A7C15ULL;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  std::vector<int64_t> keys_;
  std::vector<size_t> slots_;
  size_t mask_ = 0;
  std::vector<size_t> dense_;
  int64_t base_ = 0;
};

// Rows grouped by key: keys in first-seen order, each with its rows ascending
// (one flat array, sliced per key) and its key value. Keys are texts, or ints
// when both key columns hold only ints.
struct KeyIndex {
  bool intKeys = false;
  std::vector<std::string> keys;
  std::vector<int64_t> intKeyList;
  std::unordered_map<std::string_view, size_t> slot;  // views into `keys` (reserved up front)
  IntSlots intSlot;
  std::vector<Value> keyValue;
  std::vector<int64_t> flat;
  std::vector<size_t> start;  // key k's rows: flat[start[k] .. start[k+1])
  std::vector<int64_t> unnamed;

  size_t size() const { return keyValue.size(); }
  std::span<const int64_t> rowsOf(size_t k) const {
    return std::span<const int64_t>(flat).subspan(start[k], start[k + 1] - start[k]);
  }
  // This index's slot of the other index's key k.
  const size_t* findKeyOf(const KeyIndex& other, size_t k) const {
    if (intKeys) return intSlot.find(other.intKeyList[k]);
    auto it = slot.find(other.keys[k]);
    return it == slot.end() ? nullptr : &it->second;
  }
  // The key as a row name (joins on row names only).
  const std::string& text(size_t k) const { return keys[k]; }
};

// Groups rows by slot with a counting pass, keeping rows ascending within a key.
void groupRows(KeyIndex& idx, const std::vector<size_t>& slotOfRow, const std::vector<int64_t>& rowOf) {
  idx.start.assign(idx.size() + 1, 0);
  for (size_t k : slotOfRow) ++idx.start[k + 1];
  for (size_t k = 0; k < idx.size(); ++k) idx.start[k + 1] += idx.start[k];
  idx.flat.resize(rowOf.size());
  std::vector<size_t> fill(idx.start.begin(), idx.start.end() - 1);
  for (size_t i = 0; i < rowOf.size(); ++i) idx.flat[fill[slotOfRow[i]]++] = rowOf[i];
}

// Builds a text-keyed index from (key text, row, key value) in row order.
template <class Each>
KeyIndex buildIndex(size_t n, Each&& each) {
  KeyIndex idx;
  idx.keys.reserve(n);  // no reallocation: the map's views stay valid
  idx.slot.reserve(n);
  std::vector<size_t> slotOfRow;
  std::vector<int64_t> rowOf;
  slotOfRow.reserve(n);
  rowOf.reserve(n);
  each([&](std::string_view key, int64_t row, const Value& kv) {
    auto it = idx.slot.find(key);
    size_t k;
    if (it == idx.slot.end()) {
      k = idx.keys.size();
      idx.keys.emplace_back(key);
      idx.slot.emplace(idx.keys.back(), k);
      idx.keyValue.push_back(kv);
    } else {
      k = it->second;
      idx.keyValue[k] = kv;
    }
    slotOfRow.push_back(k);
    rowOf.push_back(row);
  });
  groupRows(idx, slotOfRow, rowOf);
  return idx;
}

bool allInts(const std::vector<Value>& vals) {
  const govalue::Type* intType = govalue::types::Int();
  return std::all_of(vals.begin(), vals.end(), [&](const Value& v) { return v.type() == intType; });
}

KeyIndex indexByIntColumn(const std::vector<Value>& vals) {
  KeyIndex idx;
  idx.intKeys = true;
  int64_t lo = 0, hi = 0;
  if (!vals.empty()) {
    auto [mn, mx] = std::minmax_element(vals.begin(), vals.end(),
                                        [](const Value& x, const Value& y) { return x.toInt() < y.toInt(); });
    lo = mn->toInt();
    hi = mx->toInt();
  }
  idx.intSlot.reserve(vals.size(), lo, hi);
  std::vector<size_t> slotOfRow(vals.size());
  std::vector<int64_t> rowOf(vals.size());
  for (size_t r = 0; r < vals.size(); ++r) {
    auto [k, fresh] = idx.intSlot.tryEmplace(vals[r].toInt(), idx.keyValue.size());
    if (fresh) {
      idx.intKeyList.push_back(vals[r].toInt());
      idx.keyValue.push_back(vals[r]);
    }
    slotOfRow[r] = k;
    rowOf[r] = int64_t(r);
  }
  groupRows(idx, slotOfRow, rowOf);
  return idx;
}

KeyIndex indexByColumn(const DataTable& t, size_t keyCol) {
  const auto& vals = t.columns()[keyCol]->values();
  return buildIndex(vals.size(), [&](auto&& add) {
    std::string text;
    for (size_t r = 0; r < vals.size(); ++r) {
      const Value& v = vals[r];
      if (v.type() == govalue::types::String()) {
        add(v.str(), int64_t(r), v);
        continue;
      }
      text = keyText(v);
      add(text, int64_t(r), v);
    }
  });
}

KeyIndex indexByRowName(const DataTable& t) {
  int64_t rows = t.maxColLength();
  std::vector<int64_t> unnamed;
  KeyIndex idx = buildIndex(size_t(rows), [&](auto&& add) {
    for (int64_t r = 0; r < rows; ++r) {
      const std::string* n = t.rowNameIndex() ? t.rowNameIndex()->nameOf(r) : nullptr;
      if (n) add(*n, r, Value::String(*n));
      else unnamed.push_back(r);
    }
  });
  idx.unnamed = std::move(unnamed);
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
  // The rows are recorded first and the columns filled afterwards, one
  // column per task: l or r is -1 for no row on that side; keyValue fills the
  // first table's key column of a right-only row.
  std::vector<int64_t> lefts, rights;
  std::vector<const Value*> keyValues;
  void row(int64_t l, int64_t r, const Value* keyValue) {
    lefts.push_back(l);
    rights.push_back(r);
    keyValues.push_back(l < 0 ? keyValue : nullptr);
    ++count;
  }
  void fillColumns() {
    size_t na = a.columns().size();
    cols.resize(na + bCols.size());
    auto fill = [&](size_t c) {
      bool left = c < na;
      const std::vector<Value>& src = left ? a.columns()[c]->values() : b.columns()[bCols[c - na]]->values();
      const std::vector<int64_t>& pick = left ? lefts : rights;
      bool isKey = left && int64_t(c) == keyA;
      auto& dst = cols[c];
      dst.resize(pick.size());
      for (size_t i = 0; i < pick.size(); ++i) {
        int64_t p = pick[i];
        if (p >= 0) {
          if (size_t(p) < src.size()) dst[i] = src[size_t(p)];
        } else if (isKey && keyValues[i]) {
          dst[i] = *keyValues[i];
        }
      }
    };
    if (count < 100000 || cols.size() < 2) {
      for (size_t c = 0; c < cols.size(); ++c) fill(c);
      return;
    }
    std::vector<std::thread> tasks;
    for (size_t c = 0; c < cols.size(); ++c) tasks.emplace_back(fill, c);
    for (auto& t : tasks) t.join();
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
  KeyIndex ia, ib;
  if (byRowNames) {
    ia = indexByRowName(a);
    ib = indexByRowName(b);
  } else if (allInts(a.columns()[size_t(keyA)]->values()) && allInts(b.columns()[size_t(keyB)]->values())) {
    // The two indexes are independent: built side by side.
    std::thread second([&] { ib = indexByIntColumn(b.columns()[size_t(keyB)]->values()); });
    ia = indexByIntColumn(a.columns()[size_t(keyA)]->values());
    second.join();
  } else {
    std::thread second([&] { ib = indexByColumn(b, size_t(keyB)); });
    ia = indexByColumn(a, size_t(keyA));
    second.join();
  }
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

  static const std::string kNoKey;
  size_t expected = std::max(ia.flat.size() + ia.unnamed.size(), ib.flat.size() + ib.unnamed.size());
  out.lefts.reserve(expected);
  out.rights.reserve(expected);
  out.keyValues.reserve(expected);
  static const std::string kNoName;
  bool anyRowNames = (a.rowNameIndex() && a.rowNameIndex()->Len() > 0) ||
                     (b.rowNameIndex() && b.rowNameIndex()->Len() > 0);
  auto nameOf = [&](int64_t l, int64_t r, const std::string& key) -> const std::string& {
    if (byRowNames) return key;
    if (!anyRowNames) return kNoName;
    const std::string* n = l >= 0 ? rowName(a, l) : nullptr;
    if (!n && r >= 0) n = rowName(b, r);
    return n ? *n : kNoName;
  };
  using Rows = std::span<const int64_t>;
  // Rows of one key: every pair of its rows in the two tables, or one side's
  // rows alone as the mode allows.
  auto visit = [&](MergedRows& into, bool named, const std::string& key, const Rows* L, const Rows* R,
                   const Value* keyValue) {
    if (L && R) {
      for (int64_t l : *L)
        for (int64_t r : *R) {
          if (named) into.name(nameOf(l, r, key));
          into.row(l, r, nullptr);
        }
    } else if (L && (mode == MergeModeOuter || mode == MergeModeLeft)) {
      for (int64_t l : *L) {
        if (named) into.name(nameOf(l, -1, key));
        into.row(l, -1, nullptr);
      }
    } else if (R && (mode == MergeModeOuter || mode == MergeModeRight)) {
      for (int64_t r : *R) {
        if (named) into.name(nameOf(-1, r, key));
        into.row(-1, r, keyValue);
      }
    }
  };
  // The first table's keys [lo, hi), then (pass 2) the second table's.
  auto visitKeys = [&](MergedRows& into, bool named, int pass, size_t lo, size_t hi) {
    for (size_t k = lo; k < hi; ++k) {
      if (pass == 1) {
        const size_t* kb = ib.findKeyOf(ia, k);
        if (mode == MergeModeInner && !kb) continue;
        Rows L = ia.rowsOf(k), R;
        if (kb) R = ib.rowsOf(*kb);
        visit(into, named, byRowNames ? ia.text(k) : kNoKey, &L, kb ? &R : nullptr, nullptr);
      } else {
        const size_t* ka = ia.findKeyOf(ib, k);
        if (mode == MergeModeOuter && ka) continue;  // visited with the first table's keys
        Rows R = ib.rowsOf(k), L;
        if (ka) L = ia.rowsOf(*ka);
        visit(into, named, byRowNames ? ib.text(k) : kNoKey, ka ? &L : nullptr, &R, &ib.keyValue[k]);
      }
    }
  };
  std::vector<std::pair<int, size_t>> passes;  // (pass, number of keys)
  if (mode != MergeModeRight) passes.emplace_back(1, ia.size());
  if (mode == MergeModeOuter || mode == MergeModeRight) passes.emplace_back(2, ib.size());
  bool named = byRowNames || anyRowNames;
  size_t parts = std::min<size_t>(std::max(1u, std::thread::hardware_concurrency()), 16);
  if (named || ia.size() + ib.size() < 100000 || parts < 2) {
    for (auto [pass, keys] : passes) visitKeys(out, named, pass, 0, keys);
  } else {
    // Without row names the key ranges are independent: visited side by side,
    // then joined in key order.
    for (auto [pass, keys] : passes) {
      std::vector<MergedRows> pieces(parts, MergedRows{a, b, keyA, keyB, {}, {}, {}, {}, {}, 0});
      std::vector<std::thread> tasks;
      for (size_t k = 0; k < parts; ++k)
        tasks.emplace_back([&, k, pass = pass, keys = keys] {
          visitKeys(pieces[k], false, pass, keys * k / parts, keys * (k + 1) / parts);
        });
      for (auto& task : tasks) task.join();
      for (auto& piece : pieces) {
        out.lefts.insert(out.lefts.end(), piece.lefts.begin(), piece.lefts.end());
        out.rights.insert(out.rights.end(), piece.rights.begin(), piece.rights.end());
        out.keyValues.insert(out.keyValues.end(), piece.keyValues.begin(), piece.keyValues.end());
        out.count += piece.count;
      }
    }
  }
  if (byRowNames) {
    if (mode == MergeModeOuter || mode == MergeModeLeft)
      for (int64_t l : ia.unnamed) out.row(l, -1, nullptr);
    if (mode == MergeModeOuter || mode == MergeModeRight)
      for (int64_t r : ib.unnamed) out.row(-1, r, nullptr);
  }

  out.fillColumns();
  DataTableRef result = NewDataTable();
  ColumnNamer namer(*result);
  for (size_t i = 0; i < colNames.size(); ++i) {
    DataListRef l = NewDataList();
    l->values() = std::move(out.cols[i]);
    std::string name = namer.unique(colNames[i]);
    namer.add(name);
    l->setName(std::move(name));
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
  ColumnNamer namer(*result);
  for (const auto& n : names) {
    DataListRef l = NewDataList();
    std::string name = namer.unique(n);
    namer.add(name);
    l->setName(std::move(name));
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
