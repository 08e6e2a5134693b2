// This file implements SortBy: a stable sort of DataTable rows by several keys.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <thread>
#include <unordered_map>
#include <numeric>

#include "moxela/datatable.h"
#include "moxela/internal/sort.h"
#include "moxela/internal/utils.h"
#include "moxela/logger.h"
#include "moxela/utils.h"

namespace moxela {

namespace {

// The swaps that turn the identity into `order` (row order[k] ends at k): one
// chain of swaps per cycle, positions already in place give none.
std::vector<std::pair<int64_t, int64_t>> swapsOf(const std::vector<int64_t>& order) {
  std::vector<std::pair<int64_t, int64_t>> swaps;
  std::vector<bool> visited(order.size(), false);
  for (size_t j = 0; j < order.size(); ++j) {
    if (visited[j] || order[j] == int64_t(j)) continue;
    size_t c = j;
    while (!visited[c]) {
      visited[c] = true;
      size_t next = size_t(order[c]);
      if (!visited[next]) swaps.emplace_back(int64_t(c), int64_t(next));
      c = next;
    }
  }
  return swaps;
}

// The same result as swapRowsByIndex_NoLock of every swap in turn: columns
// that hold every sorted row are gathered in one pass; names and shorter
// columns follow the swaps one by one.
void applyRowOrder(DataTable& t, const std::vector<int64_t>& order) {
  bool needSwaps = t.rowNameIndex() && t.rowNameIndex()->Len() > 0;
  for (auto& c : t.columns()) needSwaps = needSwaps || c->values().size() < order.size();
  std::vector<std::pair<int64_t, int64_t>> swaps;
  if (needSwaps) {
    swaps = swapsOf(order);
    if (swaps.empty()) return;
  }
  std::vector<Value> scratch;
  for (auto& c : t.columns()) {
    auto& vals = c->values();
    if (vals.size() >= order.size()) {
      scratch.assign(std::make_move_iterator(vals.begin()),
                     std::make_move_iterator(vals.begin() + int64_t(order.size())));
      for (size_t k = 0; k < order.size(); ++k) vals[k] = std::move(scratch[size_t(order[k])]);
      continue;
    }
    for (auto [i, j] : swaps) {
      if (vals.size() <= size_t(std::min(i, j))) continue;
      if (vals.size() <= size_t(std::max(i, j))) vals.resize(size_t(std::max(i, j)) + 1);
      std::swap(vals[size_t(i)], vals[size_t(j)]);
    }
  }
  if (t.rowNameIndex() && t.rowNameIndex()->Len() > 0)
    for (auto [i, j] : swaps) t.swapRowNames_NoLock(i, j);
}

// A key cell reduced to what CompareAny looks at: its kind rank, and its number
// (false 0, true 1) or text; kinds from time on are compared by CompareAny itself.
struct SortKey {
  int rank;  // 0 nil, 1 bool, 2 number, 3 text, 4 anything else
  double num;
  std::string_view text;
};

SortKey keyOf(const Value& v) {
  if (v.isNil()) return {0, 0, {}};
  if (v.type() == govalue::types::Bool()) return {1, v.toBool() ? 1.0 : 0.0, {}};
  if (internal::isBuiltinNumber(v)) return {2, internal::builtinNumberAsFloat(v), {}};
  if (v.type() == govalue::types::String()) return {3, 0, v.str()};
  return {4, 0, {}};
}

// The key column as the getters would find it (with their warnings), read in place.
DataList* keyColumn(DataTable& t, const DataTableSortConfig& cfg) {
  auto& cols = t.columns();
  auto byName = [&](std::string_view name) -> DataList* {
    for (auto& c : cols)
      if (c->name() == name) return c.get();
    t.warnf("GetColByName", "Column '%s' not found, returning nil", std::string(name));
    return nullptr;
  };
  if (!cfg.ColumnIndex.empty()) {
    std::string up = cfg.ColumnIndex;
    for (char& ch : up) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    auto [p, ok] = ParseColIndex(up);
    if (ok && p >= 0 && p < int64_t(cols.size())) return cols[size_t(p)].get();
    DataList* c = byName(cfg.ColumnIndex);
    if (!c) t.warnf("GetCol", "Column '%s' not found, returning nil", cfg.ColumnIndex);
    return c;
  }
  if (!cfg.ColumnName.empty()) return byName(cfg.ColumnName);
  if (cfg.ColumnNumber >= int64_t(cols.size())) {
    t.warn("GetColByNumber", "Col index is out of range, returning nil");
    return nullptr;
  }
  return cols[size_t(cfg.ColumnNumber)].get();
}

// Stable merge sort on several threads: chunks sorted side by side, then merged.
template <class Cmp>
void parallelStableSort(std::vector<int64_t>& d, Cmp& cmp) {
  auto less = [&](int64_t a, int64_t b) { return cmp(a, b) < 0; };
  size_t n = d.size();
  int w = int(std::min<size_t>(std::max(1u, std::thread::hardware_concurrency()), 16));
  if (n < 100000 || w < 2) {
    std::stable_sort(d.begin(), d.end(), less);
    return;
  }
  size_t s = n / size_t(w);
  std::vector<std::thread> threads;
  for (int i = 0; i < w; ++i) {
    size_t lo = size_t(i) * s, hi = i == w - 1 ? n : (size_t(i) + 1) * s;
    threads.emplace_back([&, lo, hi] { std::stable_sort(d.begin() + int64_t(lo), d.begin() + int64_t(hi), less); });
  }
  for (auto& t : threads) t.join();
  internal::ParallelMergeStable(std::span<int64_t>(d), cmp, w);
}

// Keys of nil, bools, numbers without NaN and texts only: texts become their
// ordinal among the distinct texts, so each key is a (rank, number) pair that
// sorts in place without reaching back into the cells.
std::vector<int64_t> sortedOrderPlain(std::vector<SortKey>& keys, bool desc) {
  // One hash lookup per text: provisional ids in first-seen order, then
  // remapped to the ids' places among the sorted distinct texts.
  std::unordered_map<std::string_view, uint32_t> firstSeen;
  std::vector<std::string_view> distinct;
  std::vector<uint32_t> provisional(keys.size());
  for (size_t i = 0; i < keys.size(); ++i) {
    if (keys[i].rank != 3) continue;
    auto [it, fresh] = firstSeen.try_emplace(keys[i].text, uint32_t(distinct.size()));
    if (fresh) distinct.push_back(keys[i].text);
    provisional[i] = it->second;
  }
  std::vector<double> ordinalOf(distinct.size());
  {
    std::vector<uint32_t> byText(distinct.size());
    std::iota(byText.begin(), byText.end(), 0);
    std::sort(byText.begin(), byText.end(), [&](uint32_t a, uint32_t b) { return distinct[a] < distinct[b]; });
    for (size_t r = 0; r < byText.size(); ++r) ordinalOf[byText[r]] = double(r);
  }
  struct Item {
    double v;
    int32_t rank;
    int32_t pad;
    int64_t pos;
  };
  std::vector<Item> items(keys.size());
  for (size_t i = 0; i < keys.size(); ++i) {
    const SortKey& k = keys[i];
    items[i] = {k.rank == 3 ? ordinalOf[provisional[i]] : k.num, k.rank, 0, int64_t(i)};
  }
  auto cmp = [desc](const Item& a, const Item& b) {
    int c = a.rank != b.rank ? a.rank - b.rank : (a.v < b.v ? -1 : (a.v > b.v ? 1 : 0));
    return desc ? -c : c;
  };
  size_t n = items.size();
  int w = int(std::min<size_t>(std::max(1u, std::thread::hardware_concurrency()), 16));
  auto less = [&](const Item& a, const Item& b) { return cmp(a, b) < 0; };
  if (n < 100000 || w < 2) {
    std::stable_sort(items.begin(), items.end(), less);
  } else {
    size_t s = n / size_t(w);
    std::vector<std::thread> threads;
    for (int i = 0; i < w; ++i) {
      size_t lo = size_t(i) * s, hi = i == w - 1 ? n : (size_t(i) + 1) * s;
      threads.emplace_back([&, lo, hi] {
        std::stable_sort(items.begin() + int64_t(lo), items.begin() + int64_t(hi), less);
      });
    }
    for (auto& t : threads) t.join();
    internal::ParallelMergeStable(std::span<Item>(items), cmp, w);
  }
  std::vector<int64_t> order(n);
  for (size_t i = 0; i < n; ++i) order[i] = items[i].pos;
  return order;
}

// Stable order of the key column's rows, exactly as CompareAny orders the cells.
std::vector<int64_t> sortedOrder(const std::vector<Value>& cells, bool desc) {
  std::vector<SortKey> keys(cells.size());
  for (size_t i = 0; i < cells.size(); ++i) keys[i] = keyOf(cells[i]);
  std::vector<int64_t> order(cells.size());
  std::iota(order.begin(), order.end(), 0);
  auto cmp = [&](int64_t a, int64_t b) {
    const SortKey &x = keys[size_t(a)], &y = keys[size_t(b)];
    int c;
    if (x.rank >= 4 && y.rank >= 4) c = internal::CompareAny(cells[size_t(a)], cells[size_t(b)]);
    else if (x.rank != y.rank) c = x.rank - y.rank;
    else if (x.rank == 3) c = x.text.compare(y.text) < 0 ? -1 : (x.text == y.text ? 0 : 1);
    else c = x.num < y.num ? -1 : (x.num > y.num ? 1 : 0);
    return desc ? -c : c;
  };
  bool anyNaN = false, anyOther = false;
  for (const SortKey& k : keys) {
    anyNaN = anyNaN || (k.rank == 2 && std::isnan(k.num));
    anyOther = anyOther || k.rank >= 4;
  }
  if (!anyNaN && !anyOther) return sortedOrderPlain(keys, desc);
  if (anyNaN) {
    // NaN equals every number here, so the order is not a strict weak one:
    // only the library's own stable sort gives its exact result.
    internal::ParallelSortStableFunc(std::span<int64_t>(order), cmp);
  } else {
    // A strict weak order: every stable sort agrees, so use a faster one.
    parallelStableSort(order, cmp);
  }
  return order;
}

}  // namespace

DataTableRef DataTable::SortBy(std::span<const DataTableSortConfig> configs) {
  atomicDo([&](DataTable& t) {
    if (configs.empty()) {
      t.warn("SortBy", "No sorting configuration provided, returning original DataTable.");
      return;
    }
    for (size_t k = configs.size(); k-- > 0;) {
      const DataTableSortConfig& cfg = configs[k];
      if (cfg.ColumnIndex.empty() && cfg.ColumnName.empty() && cfg.ColumnNumber < 0) {
        t.warnf("SortBy", "Invalid sorting configuration: %s, skipping this configuration.", cfg.plusV());
        continue;
      }
      DataList* key = keyColumn(t, cfg);
      if (!key) {
        LogWarning("DataTable", "SortBy", "Column not found for config: %s, skipping.", cfg.plusV());
        continue;
      }
      // Texts in the keys point into the cells, which stay alive while rows move.
      std::vector<int64_t> order = sortedOrder(key->values(), cfg.Descending);
      applyRowOrder(t, order);
    }
    t.updateTimestamp();
  });
  return self();
}

}  // namespace moxela
