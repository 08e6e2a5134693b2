// The process-wide result store.
#include "moxela/py/result_store.h"

namespace moxela::py::internal {

ResultStore& ResultStore::process() {
  static ResultStore s;
  return s;
}

// A pair not yet taken under the same id is lost. The counter moves under the lock that guards the
// map, so whoever sees the new generation also finds the pair.
void ResultStore::store(const std::string& id, govalue::Value result, govalue::Value error) {
  std::lock_guard lock(mu_);
  results_[id] = {std::move(result), std::move(error)};
  ++generation_;
  changed_.notify_all();
}

std::optional<ResultStore::Pair> ResultStore::take(const std::string& id) {
  std::lock_guard lock(mu_);
  auto it = results_.find(id);
  if (it == results_.end()) return std::nullopt;
  Pair p = std::move(it->second);
  results_.erase(it);
  return p;
}

void ResultStore::remove(const std::string& id) {
  std::lock_guard lock(mu_);
  results_.erase(id);
}

void ResultStore::wake() {
  std::lock_guard lock(mu_);
  ++generation_;
  changed_.notify_all();
}

uint64_t ResultStore::generation() {
  std::lock_guard lock(mu_);
  return generation_;
}

// Read generation() first, then try take(), then wait with that number. If 4 was read and a store
// has since made it 5, the predicate holds at once and no wake-up is missed.
void ResultStore::waitFor(std::chrono::milliseconds limit, uint64_t seen) {
  std::unique_lock lock(mu_);
  changed_.wait_for(lock, limit, [&] { return generation_ != seen; });
}

}  // namespace moxela::py::internal
