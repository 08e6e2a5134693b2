// This file implements IntervalLimiter and the steady clock it waits on.
#include "moxela/datafetch/internal/limiter/interval_limiter.h"

#include <condition_variable>

namespace moxela::datafetch::limiter {

namespace {

class SteadyClock final : public Clock {
 public:
  TimePoint now() override { return std::chrono::steady_clock::now(); }
  bool sleepUntil(TimePoint until, std::stop_token stop) override {
    // The mutex and condition variable are local and nobody notifies them; they exist because this
    // wait accepts both a deadline and a stop token.
    std::mutex m;
    std::condition_variable_any cv;
    std::unique_lock<std::mutex> lock(m);
    // Wakes for the deadline or for a stop request, never for anything else.
    return !cv.wait_until(lock, stop, until, [] { return false; }) && !stop.stop_requested();
  }
};

}  // namespace

// One clock serves every limiter built with the default. It has no state of its own, and the
// static is initialised once even when threads race.
std::shared_ptr<Clock> steadyClock() {
  static const std::shared_ptr<Clock> clock = std::make_shared<SteadyClock>();
  return clock;
}

IntervalLimiter::IntervalLimiter(std::chrono::nanoseconds interval, std::shared_ptr<Clock> clock)
    : interval_(interval), clock_(std::move(clock)) {}

std::string IntervalLimiter::Wait(std::stop_token stop) {
  if (interval_ <= std::chrono::nanoseconds(0)) return {};
  Clock::TimePoint slot;
  {
    std::lock_guard<std::mutex> lock(mu_);
    Clock::TimePoint now = clock_->now();
    // An idle limiter starts again from now and saves up no unused slots. With a 100 ms interval,
    // three calls at 0 get slots 0, 100 and 200; a call at 500 gets 500, not 300.
    slot = nextAllowed_ < now ? now : nextAllowed_;
    nextAllowed_ = slot + interval_;
  }
  // Read outside the lock, so other threads can reserve while this one waits. A slot that is
  // already due succeeds even if a stop has been requested.
  if (slot - clock_->now() <= Clock::TimePoint::duration(0)) return {};
  if (stop.stop_requested()) return kCanceled;
  return clock_->sleepUntil(slot, stop) ? std::string() : std::string(kCanceled);
}

}  // namespace moxela::datafetch::limiter
