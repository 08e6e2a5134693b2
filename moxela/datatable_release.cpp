// This file implements the release of a large table's columns in parts.
#include "moxela/datatable_release.h"

#include "moxela/datatable_workers.h"

namespace moxela::internal {

// A column per part: each column's cells are read once, by the part that
// frees it (the cells are too many to stay in a cache, so a second pass
// over them, for instance to split a column, would cost more than it saves).
void releaseColumnsInParts(std::vector<DataListRef>& columns) {
  constexpr size_t kWorthSplitting = 200000;
  size_t total = 0, held = 0;
  for (auto& c : columns)
    if (c && c->unique()) {
      total += c->values().size();
      ++held;
    }
  if (total < kWorthSplitting || held < 2) return;
  runInParts(columns.size(), [&](size_t k) {
    if (columns[k] && columns[k]->unique()) columns[k] = DataListRef();
  });
}

}  // namespace moxela::internal
