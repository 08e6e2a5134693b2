// Runs a few independent pieces of work (columns, column chunks) each on a thread of its own.
#pragma once

#include <cstddef>
#include <exception>
#include <thread>
#include <vector>

namespace platform::parquet {

// Calls fn(0) .. fn(n - 1), fn(0) on the calling thread; waits for all, then rethrows the first
// exception by index.
template <class F>
void forEachOnItsOwnThread(size_t n, F&& fn) {
  std::vector<std::exception_ptr> failures(n);
  auto one = [&](size_t i) {
    try {
      fn(i);
    } catch (...) {
      failures[i] = std::current_exception();
    }
  };
  std::vector<std::thread> threads;
  threads.reserve(n);
  for (size_t i = 1; i < n; i++) threads.emplace_back(one, i);
  if (n) one(0);
  for (auto& t : threads) t.join();
  for (auto& f : failures)
    if (f) std::rethrow_exception(f);
}

}  // namespace platform::parquet
