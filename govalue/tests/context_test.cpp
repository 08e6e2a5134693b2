// Tests of contexts (cancellation tree, deadlines, values) and of time values as Go values.
#include <thread>

#include <gtest/gtest.h>

#include "govalue/context.h"
#include "govalue/errors.h"
#include "govalue/fmt.h"
#include "govalue/methods.h"
#include "govalue/time_value.h"

using namespace govalue;
using namespace std::chrono_literals;

TEST(ContextTest, CancelPropagatesToChildrenOnly) {
  auto [parent, cancelParent] = context::WithCancel(context::Background());
  auto [child, cancelChild] = context::WithCancel(parent);
  auto [sibling, cancelSibling] = context::WithCancel(parent);
  cancelChild();
  EXPECT_TRUE(child->done());
  EXPECT_FALSE(parent->done());
  EXPECT_FALSE(sibling->done());
  cancelParent();
  EXPECT_TRUE(sibling->done());
  EXPECT_TRUE(equal(sibling->err(), context::Canceled()));
  EXPECT_EQ(errorText(sibling->err()), "context canceled");
  EXPECT_TRUE(context::Background()->err().isNil());
}

TEST(ContextTest, DeadlineEndsWaitsAndCallbacksRun) {
  // Taken before the deadline is set, so however slowly the lines below run, the wait is at least the timeout.
  auto start = std::chrono::steady_clock::now();
  auto [ctx, cancel] = context::WithTimeout(context::Background(), 30ms);
  std::atomic<int> calls{0};
  ctx->onDone([&] { ++calls; });
  ctx->wait();
  EXPECT_GE(std::chrono::steady_clock::now() - start, 30ms);
  EXPECT_TRUE(equal(ctx->err(), context::DeadlineExceeded()));
  EXPECT_EQ(fmt::toString(ctx->err()), "context deadline exceeded");
  // Callbacks run on the timer thread after waiters wake, as Go's AfterFunc runs them apart.
  // A loaded machine may be slow to schedule that thread: wait generously, the count must still be one.
  for (auto give_up = std::chrono::steady_clock::now() + 60s; calls.load() == 0 && std::chrono::steady_clock::now() < give_up;)
    std::this_thread::sleep_for(2ms);
  EXPECT_EQ(calls.load(), 1);
  cancel();  // after the deadline: the error stays
  EXPECT_TRUE(equal(ctx->err(), context::DeadlineExceeded()));
  ctx->onDone([&] { ++calls; });
  EXPECT_EQ(calls.load(), 2) << "a callback on an ended context runs at once";
}

TEST(ContextTest, ChildKeepsEarlierParentDeadlineAndValuesChain) {
  auto [parent, c1] = context::WithTimeout(context::Background(), 1h);
  auto [child, c2] = context::WithTimeout(parent, 2h);
  EXPECT_EQ(child->deadline(), parent->deadline());
  auto v = context::WithValue(child, Value::String("k"), Value::Int(7));
  auto v2 = context::WithValue(v, Value::String("other"), Value::Int(8));
  EXPECT_EQ(v2->value(Value::String("k")).toInt(), 7);
  EXPECT_TRUE(v2->value(Value::Int(1)).isNil());
  c1();
  EXPECT_TRUE(v2->done()) << "value contexts follow their parent";
}

TEST(ContextTest, CancelFromAnotherThreadWakesWaiter) {
  auto [ctx, cancel] = context::WithCancel(context::Background());
  std::thread t([c = cancel] {
    std::this_thread::sleep_for(10ms);
    c();
  });
  EXPECT_TRUE(ctx->waitUntil(std::chrono::steady_clock::now() + 5s));
  t.join();
}

TEST(TimeValueTest, PrintsAndComparesAsGo) {
  auto t = gotime::Time::FromUnix(1700000000, 5, gotime::UTC());
  Value a = timeValue(t), b = timeValue(t);
  EXPECT_TRUE(equal(a, b));
  EXPECT_EQ(hash(a), hash(b));
  EXPECT_EQ(fmt::toString(a), "2023-11-14 22:13:20.000000005 +0000 UTC");
  EXPECT_EQ(fmt::sprintf("%v|%d", durationValue(gotime::Duration(1500000000)), durationValue(gotime::Duration(3))),
            "1.5s|3");
  EXPECT_EQ(fmt::sprintf("%T %T", a, durationValue(gotime::Duration(1))), "time.Time time.Duration");
  EXPECT_FALSE(equal(a, timeValue(gotime::Time::FromUnix(1700000000, 6, gotime::UTC()))));
}
