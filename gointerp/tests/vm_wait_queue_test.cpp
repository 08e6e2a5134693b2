// Tests of a channel's queue of waiters: order across growth and wrap-around, removal from the middle, and select tags.
#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "gointerp/vm/channel.h"
#include "gointerp/vm/wait_queue.h"

namespace gointerp::vm {
namespace {

// Drives the queue and a std::deque side by side through pushes, pops and
// removals that wrap the ring around and make it grow while wrapped.
TEST(WaitQueue, KeepsOrderThroughWrapsGrowthAndRemovals) {
  std::vector<ChanWaiter> waiters(64);
  WaitQueue q;
  std::deque<ChanWaiter*> model;
  size_t next = 0;
  auto push = [&](int n) {
    for (int i = 0; i < n; ++i, ++next) {
      ChanWaiter* w = &waiters[next % waiters.size()];
      q.push(w, next % 3 == 0);
      model.push_back(w);
    }
  };
  auto popAndCheck = [&](int n) {
    for (int i = 0; i < n; ++i) {
      bool inSelect = false;
      ChanWaiter* w = q.pop(&inSelect);
      ASSERT_EQ(w, model.front());
      EXPECT_EQ(inSelect, (w - waiters.data()) % 3 == 0);
      model.pop_front();
    }
  };
  push(3);
  popAndCheck(2);
  push(5);  // wraps in the first ring, then grows while wrapped
  popAndCheck(3);
  push(20);
  ASSERT_TRUE(q.remove(model[4]));
  model.erase(model.begin() + 4);
  ASSERT_TRUE(q.remove(model.back()));
  model.pop_back();
  EXPECT_FALSE(q.remove(&waiters[63]));  // never queued
  EXPECT_EQ(q.size(), model.size());
  popAndCheck(int(model.size()));
  EXPECT_TRUE(q.empty());
  bool inSelect = true;
  EXPECT_EQ(q.pop(&inSelect), nullptr);
}

}  // namespace
}  // namespace gointerp::vm
