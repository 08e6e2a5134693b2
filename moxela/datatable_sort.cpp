// This file implements SortBy: a stable sort of DataTable rows by several keys.
#include <numeric>

#include "moxela/datatable.h"
#include "moxela/internal/sort.h"
#include "moxela/internal/utils.h"
#include "moxela/logger.h"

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
void applyRowOrder(DataTable& t, const std::vector<int64_t>& order,
                   const std::vector<std::pair<int64_t, int64_t>>& swaps) {
  if (swaps.empty()) return;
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

}  // namespace

DataTableRef DataTable::SortBy(std::span<const DataTableSortConfig> configs) {
  atomicDo([&](DataTable& t) {
    if (configs.empty()) {
      t.warn("SortBy", "No sorting configuration provided, returning original DataTable.");
      return;
    }
    for (size_t k = configs.size(); k-- > 0;) {
      const DataTableSortConfig& cfg = configs[k];
      DataListRef key;
      if (!cfg.ColumnIndex.empty()) key = t.GetCol(cfg.ColumnIndex);
      else if (!cfg.ColumnName.empty()) key = t.GetColByName(cfg.ColumnName);
      else if (cfg.ColumnNumber >= 0) key = t.GetColByNumber(cfg.ColumnNumber);
      else {
        t.warnf("SortBy", "Invalid sorting configuration: %s, skipping this configuration.", cfg.plusV());
        continue;
      }
      if (!key) {
        LogWarning("DataTable", "SortBy", "Column not found for config: %s, skipping.", cfg.plusV());
        continue;
      }
      const auto& cells = key->values();
      std::vector<int64_t> order(cells.size());
      std::iota(order.begin(), order.end(), 0);
      bool desc = cfg.Descending;
      internal::ParallelSortStableFunc(std::span<int64_t>(order), [&](int64_t a, int64_t b) {
        int c = internal::CompareAny(cells[size_t(a)], cells[size_t(b)]);
        return desc ? -c : c;
      });
      applyRowOrder(t, order, swapsOf(order));
    }
    t.updateTimestamp();
  });
  return self();
}

}  // namespace moxela
