// Tests of per-object serialisation: reentrancy, kinds, Close and the switch.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "govalue/methods.h"
#include "moxela/atomic.h"
#include "moxela/config.h"
#include "moxela/tests/test_support.h"

namespace moxela {
namespace {

// Checks that jobs on one list exclude each other across threads, yet run directly when nested,
// when the list is closed or when thread safety is off. The tests observe this through list
// lengths, thread ids and inJobOfKind. Some of them change the process-wide configuration, which
// must be restored before other tests run.
TEST(AtomicDo, ConcurrentOperationsOnOneListAreSerialised) {
  auto l = NewDataList();
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) {
        l->Append(vals(i));
        l->AtomicDo([](DataList& d) {
          // A read-modify-write inside one job is never interleaved.
          int64_t n = int64_t(d.values().size());
          // The pushed value is popped again, so only the appends count: 8 threads times 2000
          // rounds give the 16000 expected below.
          d.values().push_back(Value::Int(n));
          d.values().pop_back();
        });
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(l->Len(), 16000);
}

TEST(AtomicDo, NestedSameKindRunsDirectly) {
  auto a = NewDataList(vals(1, 2, 3));
  auto b = NewDataList(vals(4));
  std::thread::id outer, inner;
  a->AtomicDo([&](DataList& self) {
    outer = std::this_thread::get_id();
    EXPECT_EQ(self.Len(), 3);  // same list: no self-wait
    b->AtomicDo([&](DataList&) { inner = std::this_thread::get_id(); });
    EXPECT_EQ(self.Sum(), 6);
  });
  EXPECT_EQ(outer, inner);
  // A predicate may call operations on its own list.
  auto f = a->Filter([&](const Value& v) { return v.toInt() < a->Len(); });
  // The limit is the list's own length, 3, so 1 and 2 pass and 3 does not.
  EXPECT_EQ(f->Len(), 2);
}

TEST(AtomicDo, ListJobInsideATableJobIsSerialisedAgainstTheList) {
  auto l = NewDataList(vals(1));
  ObjectSerializer table(JobKind::Table);
  std::atomic<bool> holding{false}, release{false};
  std::thread holder([&] {
    l->AtomicDo([&](DataList&) {
      holding = true;
      while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
  });
  while (!holding) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::atomic<bool> done{false};
  std::thread tableJob([&] {
    table.run([&] {
      EXPECT_TRUE(internal::inJobOfKind(JobKind::Table));
      l->Append(vals(2));  // must wait for the list's running job
      done = true;
    });
  });
  // Gives the table job time to reach its Append. The check of done after it holds because the
  // holder still occupies the list.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(done);
  // Must come before the joins, since the holder loops until it sees this flag and the table job
  // waits for the holder.
  release = true;
  holder.join();
  tableJob.join();
  EXPECT_TRUE(done);
  EXPECT_EQ(l->Len(), 2);
}

TEST(AtomicDo, ClosedListsAndThreadSafetyOffRunOnTheCaller) {
  auto l = NewDataList(vals(1));
  l->Close();
  // A second Close must be harmless.
  l->Close();
  EXPECT_TRUE(l->closed());
  EXPECT_EQ(l->Append(vals(2))->Len(), 2);
  EXPECT_FALSE(internal::inJobOfKind(JobKind::List));
  l->AtomicDo([](DataList&) { EXPECT_FALSE(internal::inJobOfKind(JobKind::List)); });

  Config().SetLogLevel(LogLevelFatal);
  Config().Dangerously_TurnOffThreadSafety();
  auto m = NewDataList(vals(1));
  m->AtomicDo([](DataList&) { EXPECT_FALSE(internal::inJobOfKind(JobKind::List)); });
  // Restores the defaults, and the next line shows that the same list m is serialised again.
  SetDefaultConfig();
  m->AtomicDo([](DataList&) { EXPECT_TRUE(internal::inJobOfKind(JobKind::List)); });
}

TEST(AtomicDo, APanicInAJobReleasesTheList) {
  auto l = NewDataList(vals(1));
  EXPECT_THROW(l->AtomicDo([](DataList&) { throw govalue::GoPanic(Value::String("x")); }), govalue::GoPanic);
  // Uses another thread because a nested call on this one could run directly and hide a list that
  // is still held.
  std::thread other([&] { EXPECT_EQ(l->Len(), 1); });
  other.join();
  EXPECT_FALSE(internal::inJobOfKind(JobKind::List));
}

TEST(AtomicDo, ThreadIdentitiesAreDistinct) {
  uint64_t a = internal::getGID(), b = 0;
  // Joining within the statement makes sure b is written before it is compared.
  std::thread([&] { b = internal::getGID(); }).join();
  EXPECT_NE(a, b);
  EXPECT_EQ(a, internal::getGID());
}

}  // namespace
}  // namespace moxela
