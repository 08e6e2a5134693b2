// Tests of Loomkit's awaitable calls, task runner and parallel for-each.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <map>
#include <set>
#include <thread>

#include "govalue/errors.h"
#include "govalue/methods.h"
#include "loomkit/asyncutil/asyncutil.h"

using govalue::Value;
using namespace loomkit::asyncutil;

namespace {

// Exercises the thread helpers through small lambdas over Go values, checking result order,
// chunking and where a panic surfaces. The lambdas run on other threads, so assertions wait until
// Await or the parallel call has returned, and the one lambda that writes shared data takes a
// mutex. In intSlice element i holds i * 10, so a result tells which position it came from.
TEST(Awaitable, SplitsErrorsFromResults) {
  auto ok = NewAwaitable([](std::span<const Value>) { return std::vector<Value>{Value::Int(7), Value()}; });
  auto [r1, e1] = ok.Await();
  ASSERT_EQ(r1.size(), 2u);
  EXPECT_EQ(r1[0].toInt(), 7);
  EXPECT_TRUE(r1[1].isNil());
  EXPECT_TRUE(e1.isNil());
  auto bad = Async([](std::span<const Value> a) {
    return std::vector<Value>{a[0], govalue::errors::New("boom")};
  }, {Value::Int(1)});
  auto [r2, e2] = bad.Await();
  EXPECT_EQ(r2.size(), 1u);
  EXPECT_EQ(govalue::errorText(e2), "boom");
  auto [r3, e3] = bad.Await();  // may be awaited again
  EXPECT_EQ(r3.size(), 1u);
}

TEST(Awaitable, PanicIsRaisedAtAwait) {
  // The throw happens on the worker thread; Await rethrows it on the test's own thread.
  auto a = NewAwaitable([](std::span<const Value>) -> std::vector<Value> { throw govalue::GoPanic(Value::String("x")); });
  EXPECT_THROW(a.Await(), govalue::GoPanic);
}

TEST(ParallelProcess, KeepsTaskOrder) {
  EXPECT_TRUE(ParallelProcess({}).empty());
  std::vector<Task> tasks;
  // Each task returns its argument twice, so slot i must hold i whatever order the threads finish
  // in.
  for (int i = 0; i < 5; ++i)
    tasks.push_back({"T" + std::to_string(i), [](std::span<const Value> a) { return std::vector<Value>{a[0], a[0]}; },
                     {Value::Int(i)}});
  auto r = ParallelProcess(tasks);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(r[size_t(i)].ID, "T" + std::to_string(i));
    EXPECT_EQ(r[size_t(i)].Results.size(), 2u);
    EXPECT_EQ(r[size_t(i)].Results[0].toInt(), i);
  }
}

Value intSlice(int n) {
  const govalue::Type* st = govalue::sliceOf(govalue::types::Int());
  auto* so = govalue::SliceObj::make(govalue::types::Int(), n, n);
  for (int i = 0; i < n; ++i) so->at(i)->i = i * 10;
  return Value::ofObject(st, so);
}

TEST(ParallelForEach, ChunksPositionsPerWorker) {
  std::mutex mu;
  // Keyed by thread id, one entry per worker: ids cannot repeat, as the threads are joined only
  // after all have started.
  std::map<std::thread::id, std::vector<int64_t>> seen;
  int64_t four[] = {4};
  auto out = ParallelForEach(intSlice(10), [&](std::span<const Value> a) {
    std::lock_guard lock(mu);
    seen[std::this_thread::get_id()].push_back(a[0].toInt());
    return std::vector<Value>{Value::Int(a[1].toInt() + 1)};
  }, four);
  ASSERT_EQ(out.size(), 10u);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(out[size_t(i)].toInt(), i * 10 + 1);
  std::set<std::vector<int64_t>> chunks;
  for (auto& [id, v] : seen) chunks.insert(v);
  // Chunk size is (10 + 4 - 1) / 4 = 3, so the last worker gets only position 9. A set is compared
  // because the order of thread ids is unspecified.
  EXPECT_EQ(chunks, (std::set<std::vector<int64_t>>{{0, 1, 2}, {3, 4, 5}, {6, 7, 8}, {9}}));
}

TEST(ParallelForEach, ZeroWorkersUsesProcessorsAndBadInputsFail) {
  int64_t zero[] = {0};
  // A count of 0 selects the processor count; whatever that is, position 2 must return its
  // element, 2 * 10.
  auto out = ParallelForEach(intSlice(3), [](std::span<const Value> a) { return std::vector<Value>{a[1]}; }, zero);
  EXPECT_EQ(out[2].toInt(), 20);
  try {
    // The type check comes before any call, so this lambda's empty result never matters.
    ParallelForEach(Value::String("x"), [](std::span<const Value>) { return std::vector<Value>{}; });
    FAIL();
  } catch (const govalue::GoPanic& p) {
    EXPECT_STREQ(p.what(), "ParallelForEach: data must be a slice or map");
  }
  int64_t two[] = {1, 2};
  try {
    ParallelForEach(intSlice(1), [](std::span<const Value>) { return std::vector<Value>{}; }, two);
    FAIL();
  } catch (const govalue::GoPanic& p) {
    EXPECT_STREQ(p.what(), "ParallelForEach: only one goroutine count can be specified");
  }
}

TEST(ParallelForEach, FailingWorkerLeavesItsChunkEmpty) {
  int64_t two[] = {2};
  testing::internal::CaptureStdout();
  auto out = ParallelForEach(intSlice(4), [](std::span<const Value> a) -> std::vector<Value> {
    // Chunks are (4 + 2 - 1) / 2 = 2 long. Position 0 panics, which ends the first worker before
    // position 1 is called, while the second still stores 20 and 30.
    if (a[0].toInt() == 0) throw govalue::GoPanic(Value::String("bad"));
    return {a[1]};
  }, two);
  std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(printed, "Recovered from panic: bad\n");
  EXPECT_TRUE(out[0].isNil());
  EXPECT_TRUE(out[1].isNil());
  EXPECT_EQ(out[3].toInt(), 30);
}

}  // namespace

namespace {

TEST(FromValue, CallsGoFunctionValues) {
  const govalue::Type* sig = govalue::funcOf({govalue::types::Int()}, {govalue::types::Int()}, false);
  Value f = Value::ofObject(sig, new govalue::NativeFunc(sig, [](std::span<const Value> a) {
    return std::vector<Value>{Value::Int(a[0].toInt() + 1)};
  }));
  // The native function turns 41 into 42 on the worker thread, and its plain integer result is not
  // taken for an error.
  auto [r, err] = NewAwaitable(FromValue(f), {Value::Int(41)}).Await();
  EXPECT_EQ(r[0].toInt(), 42);
  EXPECT_TRUE(err.isNil());
  // Building the callable from nil succeeds; calling it is what throws.
  EXPECT_THROW(FromValue(Value())(std::span<const Value>()), govalue::GoPanic);
}

}  // namespace
