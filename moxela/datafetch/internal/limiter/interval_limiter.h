// IntervalLimiter spaces requests at least a fixed interval apart across all threads that share it.
// Slots are reserved under a lock and awaited outside it, on a monotonic clock that tests can replace.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>

namespace moxela::datafetch::limiter {

// The time source of a limiter: a monotonic reading and a cancellable wait.
class Clock {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  virtual ~Clock() = default;
  virtual TimePoint now() = 0;
  // Waits until `until` or until `stop` is requested, whichever comes first; true when the time came.
  virtual bool sleepUntil(TimePoint until, std::stop_token stop) = 0;
};

// The process's monotonic clock, waiting on one timer per call.
std::shared_ptr<Clock> steadyClock();

// What a cancelled wait reports, as a context would ("context canceled").
inline constexpr const char* kCanceled = "context canceled";

class IntervalLimiter {
 public:
  explicit IntervalLimiter(std::chrono::nanoseconds interval, std::shared_ptr<Clock> clock = steadyClock());

  // Returns "" when the caller may send its request now, or kCanceled when `stop` was requested before
  // the caller's slot came. A zero or negative interval never waits. A slot is never handed back.
  std::string Wait(std::stop_token stop = {});

  std::chrono::nanoseconds interval() const { return interval_; }

 private:
  std::mutex mu_;
  Clock::TimePoint nextAllowed_{};  // a new limiter's slot lies before any current time
  std::chrono::nanoseconds interval_;
  std::shared_ptr<Clock> clock_;
};

}  // namespace moxela::datafetch::limiter
