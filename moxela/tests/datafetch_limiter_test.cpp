// Tests of the interval limiter on a clock the test moves by hand: slots, idle gaps, cancellation, threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "moxela/datafetch/internal/limiter/interval_limiter.h"

namespace moxela::datafetch::limiter {
namespace {

using namespace std::chrono_literals;
using TimePoint = Clock::TimePoint;

// A clock that stands still unless moved; a wait records its target and jumps there (unless told to keep
// still, or to cancel the waiter instead).
class HandClock final : public Clock {
 public:
  TimePoint now() override {
    std::lock_guard<std::mutex> l(mu);
    return t;
  }
  bool sleepUntil(TimePoint until, std::stop_token stop) override {
    std::lock_guard<std::mutex> l(mu);
    waits.push_back(until - start);
    if (cancelWhileWaiting) {
      cancelWhileWaiting->request_stop();
      return false;
    }
    if (stop.stop_requested()) return false;
    if (jump) t = until;
    return true;
  }
  void advance(std::chrono::nanoseconds d) {
    std::lock_guard<std::mutex> l(mu);
    t += d;
  }
  std::mutex mu;
  const TimePoint start = TimePoint{} + 1000s;
  TimePoint t = start;
  std::vector<std::chrono::nanoseconds> waits;  // targets of the waits, from the start
  bool jump = true;
  std::stop_source* cancelWhileWaiting = nullptr;
};

TEST(IntervalLimiter, SpacesCallsOneIntervalApart) {
  auto clock = std::make_shared<HandClock>();
  IntervalLimiter limiter(2s, clock);
  EXPECT_EQ(limiter.Wait(), "");  // first call: at once
  EXPECT_EQ(limiter.Wait(), "");  // then one interval later, then two
  EXPECT_EQ(limiter.Wait(), "");
  EXPECT_EQ(clock->waits, (std::vector<std::chrono::nanoseconds>{2s, 4s}));
  // After an idle gap longer than the interval: at once, and the next one interval after that call.
  clock->advance(10s);
  EXPECT_EQ(limiter.Wait(), "");
  EXPECT_EQ(clock->waits.size(), 2u);
  EXPECT_EQ(limiter.Wait(), "");
  EXPECT_EQ(clock->waits.back(), 16s);
}

TEST(IntervalLimiter, ZeroOrNegativeIntervalNeverWaits) {
  auto clock = std::make_shared<HandClock>();
  std::stop_source cancelled;
  cancelled.request_stop();
  for (std::chrono::nanoseconds interval : {std::chrono::nanoseconds(0), std::chrono::nanoseconds(-1s)}) {
    IntervalLimiter limiter(interval, clock);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(limiter.Wait(cancelled.get_token()), "");
  }
  EXPECT_TRUE(clock->waits.empty());
}

TEST(IntervalLimiter, CancellationLeavesTheSlotUsed) {
  auto clock = std::make_shared<HandClock>();
  IntervalLimiter limiter(1s, clock);
  std::stop_source cancelled;
  cancelled.request_stop();
  // Cancelled on entry but due at once: the caller goes.
  EXPECT_EQ(limiter.Wait(cancelled.get_token()), "");
  // Cancelled on entry with the slot in the future: the error at once, no wait, the slot used up.
  EXPECT_EQ(limiter.Wait(cancelled.get_token()), kCanceled);
  EXPECT_TRUE(clock->waits.empty());
  EXPECT_EQ(limiter.Wait(), "");
  EXPECT_EQ(clock->waits.back(), 2s);
  // Cancelled while waiting: the error, and the next caller is spaced from the abandoned slot.
  std::stop_source during;
  clock->cancelWhileWaiting = &during;
  EXPECT_EQ(limiter.Wait(during.get_token()), kCanceled);
  EXPECT_EQ(clock->waits.back(), 3s);
  clock->cancelWhileWaiting = nullptr;
  EXPECT_EQ(limiter.Wait(), "");
  EXPECT_EQ(clock->waits.back(), 4s);
}

TEST(IntervalLimiter, ThreadsGetDistinctSlots) {
  auto clock = std::make_shared<HandClock>();
  clock->jump = false;  // time stands still: every caller but the first waits for its own slot
  IntervalLimiter limiter(500ms, clock);
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) threads.emplace_back([&] { EXPECT_EQ(limiter.Wait(), ""); });
  for (auto& t : threads) t.join();
  std::vector<std::chrono::nanoseconds> waits = clock->waits;
  std::sort(waits.begin(), waits.end());
  std::vector<std::chrono::nanoseconds> expected;
  for (int i = 1; i < 8; ++i) expected.push_back(i * 500ms);
  EXPECT_EQ(waits, expected);
}

TEST(IntervalLimiter, SteadyClockWaitEndsOnStop) {
  // The real clock's wait returns early when stopped from another thread (no timing is measured).
  std::stop_source stop;
  std::thread stopper([&] { stop.request_stop(); });
  bool cameDue = steadyClock()->sleepUntil(std::chrono::steady_clock::now() + 1h, stop.get_token());
  stopper.join();
  EXPECT_FALSE(cameDue);
  EXPECT_TRUE(steadyClock()->sleepUntil(std::chrono::steady_clock::now(), {}));
}

}  // namespace
}  // namespace moxela::datafetch::limiter
