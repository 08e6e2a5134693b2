// Awaitable calls, a task runner and a parallel for-each.
//
// Functions are called with Go values and give back their results as values,
// so script closures (govalue::FuncObj) and C++ callables both fit.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "govalue/value.h"

namespace loomkit::asyncutil {

using Func = std::function<std::vector<govalue::Value>(std::span<const govalue::Value>)>;

// A callable for a Go function value (a FuncObj); a nil or non-function value
// gives a callable that panics with a run-time error.
Func FromValue(const govalue::Value& fn);

// One asynchronous call. Copies share the call.
class Awaitable {
 public:
  // The call's non-error results and its (last) error; waits for the call.
  // A panic inside the call is raised again here.
  std::pair<std::vector<govalue::Value>, govalue::Value> Await() const;

  struct State;
  explicit Awaitable(std::shared_ptr<State> s) : state_(std::move(s)) {}

 private:
  std::shared_ptr<State> state_;
};

Awaitable NewAwaitable(Func fn, std::vector<govalue::Value> args = {});
inline Awaitable Async(Func fn, std::vector<govalue::Value> args = {}) {
  return NewAwaitable(std::move(fn), std::move(args));
}

struct Task {
  std::string ID;
  Func Fn;
  std::vector<govalue::Value> Args;
};

struct TaskResult {
  std::string ID;
  std::vector<govalue::Value> Results;
};

// Runs every task on a thread of its own and waits for all; a panic in a task
// is raised again after all have finished.
std::vector<TaskResult> ParallelProcess(std::span<const Task> tasks);

// Calls fn(position, element) for a slice or array, fn(key, value) for a map,
// on several workers, storing each first result. A worker whose call panics
// prints "Recovered from panic: <value>" and leaves the rest of its chunk
// empty. Fails (GoPanic) for other data or more than one worker count; a
// count below 1 means the number of processors.
std::vector<govalue::Value> ParallelForEach(const govalue::Value& data, const Func& fn,
                                            std::span<const int64_t> workers = {});

}  // namespace loomkit::asyncutil
