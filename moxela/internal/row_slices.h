// Splitting a large run of rows into slices worked on side by side.
#pragma once

#include <algorithm>
#include <cstddef>
#include <thread>
#include <vector>

namespace moxela::internal {

// How many slices inRowSlices cuts n rows into: one below 100,000 rows.
inline size_t rowSliceCount(size_t n) {
  return n >= 100000 ? std::min<size_t>(std::max(1u, std::thread::hardware_concurrency()), 8) : 1;
}

// Runs work(slice, first row, end row) over n rows in rowSliceCount(n) slices,
// one thread each. Slices must not wait for one another.
template <class F>
void inRowSlices(size_t n, F&& work) {
  size_t slices = rowSliceCount(n);
  if (slices == 1) {
    work(size_t(0), size_t(0), n);
    return;
  }
  std::vector<std::thread> tasks;
  for (size_t k = 0; k < slices; ++k) tasks.emplace_back([&, k] { work(k, n * k / slices, n * (k + 1) / slices); });
  for (auto& task : tasks) task.join();
}

}  // namespace moxela::internal
