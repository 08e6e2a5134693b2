// ParallelGroup: start a few functions at once, each on a thread, and join them.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "govalue/value.h"

namespace moxela::parallel {

class ParallelGroup {
 public:
  using Fn = std::function<std::vector<govalue::Value>()>;

  // Starts every function on a new thread; returns at once.
  ParallelGroup& Run();
  // Waits for all started functions; each slot holds that function's results.
  const std::vector<std::vector<govalue::Value>>& AwaitResult();
  void AwaitNoResult();

  explicit ParallelGroup(std::vector<Fn> fns);
  ~ParallelGroup();
  ParallelGroup(const ParallelGroup&) = delete;
  ParallelGroup& operator=(const ParallelGroup&) = delete;

 private:
  struct State;
  std::vector<Fn> fns_;
  std::shared_ptr<State> state_;
};

std::unique_ptr<ParallelGroup> GroupUp(std::vector<ParallelGroup::Fn> fns);
// Script closures (FuncObj values without parameters).
ParallelGroup::Fn FromFunc(const govalue::Value& fn);

}  // namespace moxela::parallel
