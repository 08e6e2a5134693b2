// This file implements Loomkit's awaitable calls, task runner and parallel for-each.
#include "loomkit/asyncutil/asyncutil.h"

#include <condition_variable>
#include <iostream>
#include <mutex>
#include <thread>

#include "govalue/errors.h"
#include "govalue/fmt.h"
#include "govalue/map.h"
#include "govalue/methods.h"

namespace loomkit::asyncutil {

using govalue::Value;

// Runs functions over Go values on plain threads and hands back what they return or throw. A
// detached thread publishes its outcome into one State shared by copies of an Awaitable, setting
// done under mu, and Await sleeps on cv until then. The two parallel helpers instead join their
// threads before returning, and size their result slots up front so that output order follows
// input order.
struct Awaitable::State {
  std::mutex mu;
  std::condition_variable cv;
  bool done = false;
  std::vector<Value> results;
  Value err;
  std::exception_ptr panic;
};

Func FromValue(const Value& fn) {
  if (fn.kind() != govalue::Kind::Func || fn.isNilLike()) {
    return [](std::span<const Value>) -> std::vector<Value> {
      govalue::panicRuntime("invalid memory address or nil pointer dereference");
    };
  }
  govalue::Ref<govalue::FuncObj> f(static_cast<govalue::FuncObj*>(fn.object()));
  return [f](std::span<const Value> args) { return f->call(args); };
}

Awaitable NewAwaitable(Func fn, std::vector<Value> args) {
  auto state = std::make_shared<Awaitable::State>();
  // The thread is detached, so it captures the shared state by value; that keeps the state alive
  // even if every Awaitable is dropped before the call ends.
  std::thread([state, fn = std::move(fn), args = std::move(args)] {
    std::vector<Value> results;
    Value err;
    std::exception_ptr panic;
    try {
      for (Value& r : fn(args)) {
        // A nil error result is no error at run time: it stays a result.
        if (!r.isNil() && govalue::errors::isError(r)) err = std::move(r);
        else results.push_back(std::move(r));
      }
    } catch (...) {
      // An exception leaving a thread's function would end the process, so it is stored for Await
      // to rethrow.
      panic = std::current_exception();
    }
    std::lock_guard lock(state->mu);
    state->results = std::move(results);
    state->err = std::move(err);
    state->panic = panic;
    state->done = true;
    state->cv.notify_all();
  }).detach();
  return Awaitable(state);
}

std::pair<std::vector<Value>, Value> Awaitable::Await() const {
  std::unique_lock lock(state_->mu);
  state_->cv.wait(lock, [&] { return state_->done; });
  if (state_->panic) std::rethrow_exception(state_->panic);
  // Results are copied, not moved, so a later or concurrent Await gets the same values.
  return {state_->results, state_->err};
}

std::vector<TaskResult> ParallelProcess(std::span<const Task> tasks) {
  std::vector<TaskResult> out(tasks.size());
  std::vector<std::exception_ptr> panics(tasks.size());
  std::vector<std::thread> threads;
  threads.reserve(tasks.size());
  for (size_t i = 0; i < tasks.size(); ++i) {
    // i is captured by value because the loop goes on changing it. Each thread writes only slot i
    // of out or panics, so no lock is needed.
    threads.emplace_back([&, i] {
      try {
        out[i] = TaskResult{tasks[i].ID, tasks[i].Fn(tasks[i].Args)};
      } catch (...) {
        panics[i] = std::current_exception();
      }
    });
  }
  // Every thread must be joined before a rethrow, since they refer to locals here and destroying a
  // joinable thread ends the process. With several panics, the lowest task index wins.
  for (auto& t : threads) t.join();
  for (auto& p : panics)
    if (p) std::rethrow_exception(p);
  return out;
}

std::vector<Value> ParallelForEach(const Value& data, const Func& fn, std::span<const int64_t> workers) {
  govalue::Kind k = data.isNil() ? govalue::Kind::Invalid : data.type()->underlying()->kind();
  bool isList = k == govalue::Kind::Slice || k == govalue::Kind::Array;
  if (!isList && k != govalue::Kind::Map)
    throw govalue::GoPanic(Value::String("ParallelForEach: data must be a slice or map"));
  if (workers.size() > 1)
    throw govalue::GoPanic(Value::String("ParallelForEach: only one goroutine count can be specified"));
  int64_t w = workers.empty() ? 0 : workers[0];
  // hardware_concurrency may return 0, hence the floor of 1.
  if (w < 1) w = std::max<int64_t>(1, std::thread::hardware_concurrency());

  // One listing of the keys (and values) before any worker starts.
  std::vector<Value> keys, elems;
  if (isList) {
    int64_t n = data.len();
    elems.reserve(size_t(n));
    for (int64_t i = 0; i < n; ++i) elems.push_back(data.index(i));
  } else if (auto* m = data.mapObj()) {
    const govalue::Type* mt = data.type()->underlying();
    for (size_t p = 0; p < m->positions(); ++p) {
      const govalue::Word* kw;
      govalue::Word* vw;
      if (!m->entry(p, &kw, &vw)) continue;
      keys.push_back(Value::fromWords(mt->key(), kw));
      elems.push_back(Value::fromWords(mt->elem(), vw));
    }
  }
  int64_t n = int64_t(elems.size());
  std::vector<Value> out(static_cast<size_t>(n));
  if (n == 0) return out;
  // Rounds up so that w chunks cover everything: n = 10 and w = 4 give chunk 3, so positions 0-2,
  // 3-5, 6-8 and 9.
  int64_t chunk = (n + w - 1) / w;
  std::mutex mu;
  std::vector<std::thread> threads;
  for (int64_t wi = 0; wi < w; ++wi) {
    // With more workers than needed, lo can pass n: n = 3 and w = 8 give chunk 1, and worker 5
    // gets lo 5 and hi 3, so its loop never runs.
    int64_t lo = wi * chunk, hi = std::min((wi + 1) * chunk, n);
    threads.emplace_back([&, lo, hi] {
      try {
        for (int64_t p = lo; p < hi; ++p) {
          Value args[2] = {isList ? Value::Int(p) : keys[size_t(p)], elems[size_t(p)]};
          std::vector<Value> r = fn(args);
          if (r.empty()) govalue::panicRuntime("index out of range [0] with length 0");
          // Taken after fn returns, so calls can overlap and only the store is serialized.
          std::lock_guard lock(mu);
          out[size_t(p)] = std::move(r[0]);
        }
      } catch (const govalue::GoPanic& p) {
        std::lock_guard lock(mu);
        std::cout << govalue::fmt::sprintln("Recovered from panic:", p.value()) << std::flush;
      } catch (const std::exception& e) {
        std::lock_guard lock(mu);
        std::cout << "Recovered from panic: " << e.what() << "\n" << std::flush;
      }
    });
  }
  for (auto& t : threads) t.join();
  return out;
}

}  // namespace loomkit::asyncutil
