// This file implements the release of a large table's columns in parts.
#include "moxela/datatable_release.h"

#include "moxela/datatable_workers.h"

namespace moxela::internal {

// A column per part, in the form it is held: each column's cells are read
// once, by the part that lets them go (the cells are too many to stay in a cache, so a second pass
// over them, for instance to split a column, would cost more than it saves).
void releaseColumnsInParts(std::vector<DataListRef>& columns) {
  constexpr size_t kWorthSplitting = 200000;
  size_t total = 0, held = 0;
  // Told here, on the caller's thread: a count is exact only to the thread that owns the column.
  std::vector<bool> alone(columns.size());
  for (size_t k = 0; k < columns.size(); ++k)
    if (columns[k] && columns[k]->unique()) {
      alone[k] = true;
      total += columns[k]->store().size();
      ++held;
    }
  if (total < kWorthSplitting || held < 2) return;
  // The storage itself is freed here, on the caller's thread, as it would be
  // without the parts: freed from other threads, it comes back to later
  // allocations less often, which then fault fresh pages in.
  runInParts(columns.size(), [&](size_t k) {
    if (alone[k]) columns[k]->store().clearKeepingRoom();
  });
}

}  // namespace moxela::internal
