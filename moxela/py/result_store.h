// Results delivered by children, by execution id, and the wake-up of the runs that wait for them.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "govalue/value.h"

namespace moxela::py::internal {

class ResultStore {
 public:
  using Pair = std::pair<govalue::Value, govalue::Value>;  // [result, error]

  static ResultStore& process();

  // Stores (replacing) the pair and wakes the waiting runs.
  void store(const std::string& id, govalue::Value result, govalue::Value error);
  std::optional<Pair> take(const std::string& id);
  void remove(const std::string& id);
  // Wakes the waiting runs without a result (a child ended).
  void wake();
  // Waits until woken or the time passes; the caller looks again afterwards.
  void waitFor(std::chrono::milliseconds limit, uint64_t seen);
  uint64_t generation();

 private:
  std::mutex mu_;
  std::condition_variable changed_;
  uint64_t generation_ = 0;
  std::unordered_map<std::string, Pair> results_;
};

}  // namespace moxela::py::internal
