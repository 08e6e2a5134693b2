// Go's context package for C++ callers: cancellation, deadlines and values.
//
// Contexts form a tree; cancelling one cancels its children. Blocking code
// registers a callback (onDone) to wake up when the context ends, so a wait on
// a condition variable can also end on cancellation.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "govalue/value.h"

namespace govalue::context {

class Context;
using ContextPtr = std::shared_ptr<Context>;
using Clock = std::chrono::steady_clock;

// context.Canceled and context.DeadlineExceeded (comparable error values).
const Value& Canceled();
const Value& DeadlineExceeded();

class Context : public std::enable_shared_from_this<Context> {
 public:
  virtual ~Context();

  // nil Value while the context is live, then Canceled or DeadlineExceeded
  // (or the cause given to cancel).
  Value err() const;
  bool done() const { return err_set_.load(std::memory_order_acquire); }
  std::optional<Clock::time_point> deadline() const;
  // The value stored under key by WithValue in this context or a parent (nil Value when absent).
  Value value(const Value& key) const;

  // Waits until the context ends or the time passes; true when it ended.
  bool waitUntil(Clock::time_point t) const;
  void wait() const;

  // Calls f once when the context ends (at once if it already has); returns a
  // handle for removeOnDone. f runs on the cancelling thread and must not block.
  uint64_t onDone(std::function<void()> f);
  void removeOnDone(uint64_t handle);

 protected:
  Context(ContextPtr parent, std::optional<Clock::time_point> deadline);
  // Ends this context and its children with err (no effect when already ended).
  void cancel(const Value& err);

 private:
  friend ContextPtr Background();
  friend std::pair<ContextPtr, std::function<void()>> WithCancel(const ContextPtr&);
  friend std::pair<ContextPtr, std::function<void()>> WithDeadline(const ContextPtr&, Clock::time_point);
  friend ContextPtr WithValue(const ContextPtr&, Value, Value);
  void attachToParent();

  ContextPtr parent_;
  std::optional<Clock::time_point> deadline_;
  Value key_, val_;
  bool hasValue_ = false;
  mutable std::mutex mu_;
  mutable std::condition_variable cv_;
  std::atomic<bool> err_set_{false};
  Value err_;
  uint64_t nextHandle_ = 1;
  std::vector<std::pair<uint64_t, std::function<void()>>> callbacks_;
  uint64_t parentHandle_ = 0;
  std::shared_ptr<void> timer_;
};

ContextPtr Background();
inline ContextPtr TODO() { return Background(); }
// The returned function cancels the new context (with Canceled).
std::pair<ContextPtr, std::function<void()>> WithCancel(const ContextPtr& parent);
std::pair<ContextPtr, std::function<void()>> WithDeadline(const ContextPtr& parent, Clock::time_point deadline);
std::pair<ContextPtr, std::function<void()>> WithTimeout(const ContextPtr& parent, Clock::duration timeout);
ContextPtr WithValue(const ContextPtr& parent, Value key, Value val);

}  // namespace govalue::context
