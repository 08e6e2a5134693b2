// Tests of biased reference counts: objects counted by their owning thread and
// by others, handed between threads, outliving their owner's index.
#include <atomic>
#include <cstdint>
#include <optional>
#include <random>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "govalue/biased_counts.h"
#include "govalue/object.h"

using namespace govalue;

namespace {

std::atomic<int> gDeaths{0};

// An object that counts its destructions.
class Probe final : public Object {
 public:
  Probe() : Object(ObjKind::Other) {}
  ~Probe() override { gDeaths.fetch_add(1, std::memory_order_relaxed); }
};

// Runs f on a thread of its own, holding an owner index or not.
template <class F>
void onThread(bool owner, F f) {
  std::thread([&] {
    if (owner) {
      CountOwner held;
      f();
    } else {
      f();
    }
  }).join();
}

class BiasedCountsTest : public ::testing::Test {
 protected:
  void SetUp() override { gDeaths = 0; }
};

}  // namespace

TEST_F(BiasedCountsTest, OwnerCountsAndFrees) {
  onThread(true, [] {
    Probe* p = new Probe;
    p->retain();
    EXPECT_TRUE(p->unique());
    p->retain();
    EXPECT_FALSE(p->unique());
    EXPECT_EQ(p->refCount(), 2u);
    p->release();
    EXPECT_TRUE(p->unique());
    p->release();
    EXPECT_EQ(gDeaths.load(), 1);
  });
}

TEST_F(BiasedCountsTest, OwnerCountBeyondSixteenBits) {
  onThread(true, [] {
    Probe* p = new Probe;
    constexpr int kRefs = 200000;
    for (int i = 0; i < kRefs; ++i) p->retain();
    EXPECT_EQ(p->refCount(), uint32_t(kRefs));
    for (int i = 1; i < kRefs; ++i) p->release();
    EXPECT_TRUE(p->unique());
    EXPECT_EQ(gDeaths.load(), 0);
    p->release();
    EXPECT_EQ(gDeaths.load(), 1);
  });
}

// References the owner counted, let go of elsewhere: freed once, whichever lets go last.
TEST_F(BiasedCountsTest, ReferencesReleasedByOtherThreads) {
  struct Case {
    const char* name;
    bool otherHasIndex;   // the releasing thread owns objects of its own
    bool ownerOutlives;   // the owner still holds its index when the others let go
    bool ownerKeepsOne;   // the owner lets go of its own reference after the others
  } cases[] = {
      {"owner alive, merges its queue", false, true, false},
      {"owner alive, lets go last", true, true, true},
      {"owner gone, others merge in place", false, false, false},
      {"owner gone, its last reference kept by another", true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gDeaths = 0;
    constexpr int kObjects = 1000;
    std::vector<Probe*> objs;
    std::atomic<int> stage{0};
    std::thread owner([&] {
      CountOwner held;
      for (int i = 0; i < kObjects; ++i) {
        objs.push_back(new Probe);
        objs.back()->retain();
        objs.back()->retain();  // the other thread's reference, counted here
        if (c.ownerKeepsOne) objs.back()->retain();
      }
      stage = 1;
      stage.notify_all();
      if (c.ownerOutlives) {
        stage.wait(1);  // until the other thread let go
        if (c.ownerKeepsOne)
          for (Probe* p : objs) p->release();
      }
      for (Probe* p : objs) p->release();
      mergeQueuedReleases();
    });
    std::thread other([&] {
      stage.wait(0);
      // Once the owner is gone, an index taken here is the one it gave back.
      if (!c.ownerOutlives) owner.join();
      std::optional<CountOwner> held;
      if (c.otherHasIndex) held.emplace();
      for (Probe* p : objs) p->release();
      if (!c.ownerOutlives && c.ownerKeepsOne) {
        EXPECT_EQ(gDeaths.load(), 0);
        for (Probe* p : objs) p->release();
      }
      stage = 2;
      stage.notify_all();
    });
    other.join();
    if (c.ownerOutlives) owner.join();
    EXPECT_EQ(gDeaths.load(), kObjects);
  }
}

// A thread other than the owner takes the first reference and lets it go: the
// owner never counted it, and the object must still be freed.
TEST_F(BiasedCountsTest, FirstReferenceTakenByAnotherThread) {
  Probe* p = nullptr;
  std::atomic<bool> made{false}, done{false};
  std::thread owner([&] {
    CountOwner held;
    p = new Probe;
    made = true;
    made.notify_all();
    done.wait(false);
    mergeQueuedReleases();
  });
  made.wait(false);
  p->retain();
  EXPECT_FALSE(p->unique());  // only the owner can tell
  p->release();
  done = true;
  done.notify_all();
  owner.join();
  EXPECT_EQ(gDeaths.load(), 1);
}

TEST_F(BiasedCountsTest, ThreadsWithoutIndexCountSharedAndSeeUnique) {
  onThread(false, [] {
    Probe* p = new Probe;
    p->retain();
    EXPECT_TRUE(p->unique());
    p->retain();
    EXPECT_FALSE(p->unique());
    p->release();
    p->release();
    EXPECT_EQ(gDeaths.load(), 1);
  });
}

// Threads that come and go (taking indices others gave back) trade references
// at random; every object is freed exactly once in the end.
TEST_F(BiasedCountsTest, ReferencesTradedBetweenChangingThreads) {
  constexpr int kThreads = 8, kRounds = 6, kObjects = 400, kSteps = 4000;
  struct Box {
    std::atomic<Probe*> slot{nullptr};
  };
  std::vector<Box> shared(64);
  std::atomic<int> made{0};
  for (int round = 0; round < kRounds; ++round) {
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t, round] {
        CountOwner held;
        std::mt19937 rng(unsigned(round * kThreads + t));
        std::vector<Probe*> mine;
        for (int i = 0; i < kObjects; ++i) {
          mine.push_back(new Probe);
          mine.back()->retain();
          made.fetch_add(1);
        }
        for (int s = 0; s < kSteps; ++s) {
          Box& b = shared[rng() % shared.size()];
          int op = int(rng() % 3);
          if (op == 0 && !mine.empty()) {
            // Publish one of ours: the slot takes over our reference.
            Probe* old = b.slot.exchange(mine.back(), std::memory_order_acq_rel);
            mine.pop_back();
            if (old) mine.push_back(old);
          } else if (op == 1) {
            // Take one: we now hold its reference.
            if (Probe* p = b.slot.exchange(nullptr, std::memory_order_acq_rel)) mine.push_back(p);
          } else if (!mine.empty()) {
            // A copy and its release, as reads of a value do.
            Probe* p = mine[rng() % mine.size()];
            p->retain();
            p->release();
          }
        }
        // Leave half for the next round's threads, let go of the rest.
        for (size_t i = 0; i < mine.size(); ++i) {
          if (i % 2 == 0) {
            Probe* old = shared[i % shared.size()].slot.exchange(mine[i], std::memory_order_acq_rel);
            if (old) old->release();
          } else {
            mine[i]->release();
          }
        }
      });
    }
    for (auto& th : threads) th.join();
  }
  onThread(true, [&] {
    for (Box& b : shared)
      if (Probe* p = b.slot.exchange(nullptr)) p->release();
    mergeQueuedReleases();
  });
  EXPECT_EQ(gDeaths.load(), made.load());
}
