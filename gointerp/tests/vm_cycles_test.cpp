// Tests that reference cycles of script data are reclaimed, and that data still in use is not.
#include <gtest/gtest.h>
#include <malloc.h>

#include <chrono>
#include <string>
#include <thread>

#include "govalue/context.h"
#include "govalue/cycle_collector.h"
#include "govalue/slot_lock.h"
#include "gointerp/interp/interpreter.h"

namespace gointerp {
namespace {

EvalResult evalIn(Interpreter& interp, std::string_view text) {
  return interp.Eval(govalue::context::Background(), text);
}

InterpreterOptions quiet() { return InterpreterOptions{[](std::string_view) {}, [](std::string_view) {}}; }

// Bytes the allocator has handed out and not had back.
size_t allocatedBytes() {
  struct mallinfo2 mi = mallinfo2();
  return mi.uordblks + mi.hblkhd;
}

// Waits until the goroutine threads of earlier runs have ended (they end on their own).
void waitForLoneThread() {
  for (int i = 0; i < 2000 && govalue::scriptThreads() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(govalue::scriptThreads(), 0);
}

constexpr const char* kListProgram = R"(
type Node struct {
	V          int
	Prev, Next *Node
}

func build(n int) *Node {
	head := &Node{}
	cur := head
	for i := 1; i < n; i++ {
		nx := &Node{V: i, Prev: cur}
		cur.Next = nx
		cur = nx
	}
	return head
}

func churn(n, rounds int) int {
	total := 0
	for r := 0; r < rounds; r++ {
		total += build(n).Next.V
	}
	return total
}
)";

// Without the collector each round's list would stay: twenty million nodes.
TEST(CycleCollector, DoublyLinkedListBuiltAndDroppedTwentyTimesKeepsMemoryFlat) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  constexpr int kNodes = 100'000;  // the same shape, at a size the sanitizers run in time
#else
  constexpr int kNodes = 1'000'000;
#endif
  Interpreter interp(quiet());
  ASSERT_TRUE(evalIn(interp, kListProgram).ok());
  const size_t trackedBefore = govalue::gc::stats().tracked;
  const size_t bytesBefore = allocatedBytes();
  govalue::gc::resetPeak();
  EvalResult r = evalIn(interp, "churn(" + std::to_string(kNodes) + ", 20)");
  ASSERT_TRUE(r.ok()) << r.errorText();
  EXPECT_EQ(r.value.toInt(), 20);
  const govalue::gc::Stats after = govalue::gc::stats();
  // Two lists alive while the next is built (the last one until its register is
  // reused) and at most twice that much garbage; without collection: 20 lists.
  EXPECT_LT(after.peakTracked, trackedBefore + 7 * size_t(kNodes)) << "tracked objects grew with the rounds";
  EXPECT_LT(after.tracked, trackedBefore + 1000);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  // A node takes some 60 bytes: a lost round would show as tens of megabytes.
  EXPECT_LT(allocatedBytes(), bytesBefore + (16u << 20)) << "the allocator holds more than before the run";
#endif
}

struct CycleShape {
  const char* name;
  const char* program;  // makes 1000 cycles of one shape and drops them
};

const CycleShape kShapes[] = {
    {"TreeWithParentPointers", R"(
type T struct { Parent *T; Kids []*T }
for i := 0; i < 1000; i++ {
	root := &T{}
	for k := 0; k < 3; k++ { root.Kids = append(root.Kids, &T{Parent: root}) }
}
)"},
    {"RecursiveClosure", R"(
for i := 0; i < 1000; i++ {
	var f func(int) int
	f = func(n int) int { if n == 0 { return 0 }; return f(n-1) }
	f(3)
}
)"},
    {"MapHoldingItself", R"(
for i := 0; i < 1000; i++ {
	m := map[string]any{}
	m["self"] = m
}
)"},
    {"SliceHoldingItself", R"(
for i := 0; i < 1000; i++ {
	s := []any{nil, i}
	s[0] = s
}
)"},
    {"FieldPointerAndSelf", R"(
type C struct { X int; P *int; Self *C }
for i := 0; i < 1000; i++ {
	c := &C{X: i}
	c.P = &c.X
	c.Self = c
}
)"},
    {"ThroughInterfaceField", R"(
type Box struct { V any }
for i := 0; i < 1000; i++ {
	a, b := &Box{}, &Box{}
	a.V, b.V = b, a
}
)"},
    {"ClosureCapturingItsOwner", R"(
type H struct { F func() int; N int }
for i := 0; i < 1000; i++ {
	h := &H{N: i}
	h.F = func() int { return h.N }
}
)"},
};

class CycleShapes : public ::testing::TestWithParam<CycleShape> {};

// The run's end reclaims what its cycles left.
TEST_P(CycleShapes, AreReclaimedWhenTheRunEnds) {
  Interpreter interp(quiet());
  ASSERT_TRUE(evalIn(interp, "0").ok());
  const size_t before = govalue::gc::stats().tracked;
  EvalResult r = evalIn(interp, GetParam().program);
  ASSERT_TRUE(r.ok()) << r.errorText();
  EXPECT_LT(govalue::gc::stats().tracked, before + 100);
}

INSTANTIATE_TEST_SUITE_P(Shapes, CycleShapes, ::testing::ValuesIn(kShapes),
                         [](const auto& info) { return std::string(info.param.name); });

// Cycles the program still reaches (from globals across evaluations, from registers
// within one) keep their values through collections in the middle of a run.
TEST(CycleCollector, KeepsCyclesStillInUse) {
  Interpreter interp(quiet());
  ASSERT_TRUE(evalIn(interp, std::string(kListProgram) + R"(
type Ring struct { V int; Next *Ring; Tags map[string]any }

func ring(n int) *Ring {
	h := &Ring{Tags: map[string]any{}}
	cur := h
	for i := 1; i < n; i++ {
		cur.Next = &Ring{V: i, Tags: map[string]any{"prev": cur}}
		cur = cur.Next
	}
	cur.Next = h
	h.Tags["last"] = cur
	return h
}

func sum(h *Ring) int {
	s := 0
	for r := h; ; r = r.Next {
		s += r.V
		if r.Next == h { return s }
	}
}

var kept = ring(1000)
)").ok());
  EvalResult r = evalIn(interp, R"(
local := ring(500)
churn(100000, 5)
sum(kept)*1000000 + sum(local)
)");
  ASSERT_TRUE(r.ok()) << r.errorText();
  EXPECT_EQ(r.value.toInt(), 499500LL * 1000000 + 124750);
  EXPECT_GT(govalue::gc::stats().collections, 0u);
  EvalResult again = evalIn(interp, "sum(kept) + kept.Tags[\"last\"].(*Ring).V + kept.Next.Tags[\"prev\"].(*Ring).V");
  ASSERT_TRUE(again.ok()) << again.errorText();
  EXPECT_EQ(again.value.toInt(), 499500 + 999 + 0);
}

// While goroutines run, slots are shared and nothing is collected; once they have
// ended, plain slot access comes back and the next run reclaims what they left.
TEST(CycleCollector, GoroutinesLeaveSharedModeAndTheirCyclesWhenTheyEnd) {
  Interpreter interp(quiet());
  waitForLoneThread();
  ASSERT_TRUE(evalIn(interp, "0").ok());
  const size_t before = govalue::gc::stats().tracked;
  EvalResult r = evalIn(interp, R"(
import "sync"
type P struct { Other *P }
var wg sync.WaitGroup
for g := 0; g < 4; g++ {
	wg.Add(1)
	go func() {
		defer wg.Done()
		for i := 0; i < 20000; i++ {
			a, b := &P{}, &P{}
			a.Other, b.Other = b, a
		}
	}()
}
wg.Wait()
)");
  ASSERT_TRUE(r.ok()) << r.errorText();
  waitForLoneThread();
  EXPECT_FALSE(govalue::slotsShared());
  ASSERT_TRUE(evalIn(interp, "0").ok());
  EXPECT_LT(govalue::gc::stats().tracked, before + 100);
}

}  // namespace
}  // namespace gointerp
