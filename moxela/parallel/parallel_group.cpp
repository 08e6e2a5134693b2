// This file implements ParallelGroup.
#include "moxela/parallel/parallel_group.h"

#include <exception>
#include <thread>

#include "govalue/func.h"

namespace moxela::parallel {

// Runs a list of functions on detached threads and lets a caller wait for them together. Run
// counts a function as running before its thread starts, so an await cannot see zero too early.
// The thread then stores its results or the first failure under the mutex and lowers the count;
// the last one wakes the waiters.
struct ParallelGroup::State {
  std::mutex mu;
  std::condition_variable cv;
  int64_t running = 0;
  std::vector<std::vector<govalue::Value>> results;
  std::exception_ptr failure;
};

ParallelGroup::ParallelGroup(std::vector<Fn> fns) : fns_(std::move(fns)), state_(std::make_shared<State>()) {
  state_->results.resize(fns_.size());
}

ParallelGroup::~ParallelGroup() { AwaitNoResult(); }

ParallelGroup& ParallelGroup::Run() {
  for (size_t i = 0; i < fns_.size(); ++i) {
    {
      std::lock_guard lock(state_->mu);
      ++state_->running;
    }
    // The thread copies the state pointer, the function and the index, so it never touches the
    // group object.
    std::thread([state = state_, fn = fns_[i], i] {
      std::vector<govalue::Value> r;
      std::exception_ptr failure;
      try {
        r = fn();
      } catch (...) {
        failure = std::current_exception();
      }
      std::lock_guard lock(state->mu);
      if (!r.empty()) state->results[i] = std::move(r);
      if (failure && !state->failure) state->failure = failure;
      if (--state->running == 0) state->cv.notify_all();
    }).detach();
  }
  return *this;
}

const std::vector<std::vector<govalue::Value>>& ParallelGroup::AwaitResult() {
  std::unique_lock lock(state_->mu);
  state_->cv.wait(lock, [&] { return state_->running == 0; });
  // The exchange clears the failure, so it is thrown once and a later call returns the slots.
  if (auto f = std::exchange(state_->failure, nullptr)) std::rethrow_exception(f);
  return state_->results;
}

void ParallelGroup::AwaitNoResult() {
  std::unique_lock lock(state_->mu);
  state_->cv.wait(lock, [&] { return state_->running == 0; });
}

std::unique_ptr<ParallelGroup> GroupUp(std::vector<ParallelGroup::Fn> fns) {
  return std::make_unique<ParallelGroup>(std::move(fns));
}

ParallelGroup::Fn FromFunc(const govalue::Value& fn) {
  govalue::Ref<govalue::FuncObj> f(static_cast<govalue::FuncObj*>(fn.object()));
  return [f] { return f->call({}); };
}

}  // namespace moxela::parallel
