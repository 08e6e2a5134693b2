// Tests that an interpreter's memory goes with it: reference cycles through closures, timers, late callers.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "govalue/context.h"
#include "govalue/errors.h"
#include "govalue/func.h"
#include "govalue/fmt.h"
#include "govalue/methods.h"
#include "govalue/time_value.h"
#include "gointerp/interp/interpreter.h"

namespace gointerp {
namespace {

// The writers hold a token: while anything keeps the interpreter's runtime alive,
// the token has more than one owner.
struct Tracked {
  std::shared_ptr<int> token = std::make_shared<int>(0);
  std::string out;
  std::unique_ptr<Interpreter> interp;
  Tracked() {
    auto t = token;
    interp = std::make_unique<Interpreter>(InterpreterOptions{
        [this, t](std::string_view s) { out += s; }, [this, t](std::string_view s) { out += s; }});
  }
  EvalResult eval(std::string_view text) { return interp->Eval(govalue::context::Background(), text); }
};

struct CycleCase {
  const char* name;
  const char* text;
};

class InterpLifetime : public ::testing::TestWithParam<CycleCase> {};

TEST_P(InterpLifetime, CyclesThroughClosuresDoNotOutliveTheInterpreter) {
  std::weak_ptr<int> alive;
  {
    Tracked t;
    alive = t.token;
    EvalResult r = t.eval(GetParam().text);
    ASSERT_TRUE(r.ok() || r.exitCode == 3) << r.errorText();
    t.token.reset();
  }
  // Threads that ran goroutines let go of the runtime as they end, just after.
  for (int i = 0; i < 200 && !alive.expired(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(alive.expired()) << "the interpreter's runtime is still referenced";
}

const CycleCase kCycles[] = {
    {"LocalVarThenAssign", R"(package main
func main() {
	var fib func(int) int
	fib = func(n int) int {
		if n < 2 {
			return n
		}
		return fib(n-1) + fib(n-2)
	}
	println(fib(10))
})"},
    {"ShortDeclThenAssign", R"(package main
func main() {
	fib := func(int) int { return 0 }
	fib = func(n int) int {
		if n < 2 {
			return n
		}
		return fib(n-1) + fib(n-2)
	}
	println(fib(10))
})"},
    {"PackageVariable", R"(package main
var fib func(int) int
func main() {
	fib = func(n int) int {
		if n < 2 {
			return n
		}
		return fib(n-1) + fib(n-2)
	}
	println(fib(10))
})"},
    {"NotebookFragment", R"(var walk func(n int) int
walk = func(n int) int {
	if n == 0 {
		return 0
	}
	return 1 + walk(n-1)
}
walk(5))"},
    {"MethodsOfDeclaredTypes", R"(package main
import "fmt"
type celsius float64
func (c celsius) String() string { return fmt.Sprintf("%.1fC", float64(c)) }
func main() { fmt.Println(celsius(21.5)) })"},
    {"ThroughRecordPointer", R"(package main
type node struct {
	f    func() int
	next *node
}
func main() {
	n := &node{next: &node{}}
	n.f = func() int { return len(n.next.name()) }
	println(n.f())
}
func (n *node) name() string { return "x" })"},
    {"ThroughSliceAndInterface", R"(package main
func main() {
	var hs []any
	hs = append(hs, func() int { return len(hs) })
	println(hs[0].(func() int)())
})"},
    {"ThroughChannelBuffer", R"(package main
func main() {
	ch := make(chan func(), 1)
	ch <- func() { _ = ch }
	println(len(ch))
})"},
    {"PerIterationLoopVariable", R"(package main
func main() {
	for i := 0; i < 3; i++ {
		var again func(int) int
		again = func(k int) int {
			if k == 0 {
				return i
			}
			return again(k - 1)
		}
		println(again(2))
	}
})"},
    // A notebook's goroutine outlives its text: closing stops it before the program goes.
    {"NotebookGoroutineStillRunning", R"(import "time"
var ticks int
go func() {
	for {
		ticks++
		time.Sleep(time.Millisecond)
	}
}())"},
    // The run ends before the deferred cancel: the context, its timer and the
    // timer's function refer to each other.
    {"DeadlineContextOfAnExitedRun", R"(package main
import (
	"context"
	"os"
	"time"
)
func main() {
	ctx, cancel := context.WithTimeout(context.Background(), time.Hour)
	defer cancel()
	_ = ctx
	os.Exit(3)
})"},
    {"DeadlineContextNeverCancelled", R"(package main
import (
	"context"
	"time"
)
var keep context.Context
func main() {
	ctx, _ := context.WithDeadline(context.Background(), time.Now().Add(time.Hour))
	keep = ctx
})"},
};

INSTANTIATE_TEST_SUITE_P(Cycles, InterpLifetime, ::testing::ValuesIn(kCycles),
                         [](const auto& info) { return std::string(info.param.name); });

// A closure the library kept runs while its interpreter lives, from any thread,
// and panics with a plain error once the interpreter is gone.
TEST(InterpLifetimeCallback, ClosureKeptByTheLibraryFailsSafelyAfterTheInterpreter) {
  govalue::Ref<govalue::FuncObj> kept;
  const govalue::Type* fnType = govalue::funcOf({}, {govalue::types::Int()}, false);
  const govalue::Type* sig = govalue::funcOf({fnType}, {}, false);
  auto* keep = new govalue::NativeFunc(sig, [&](std::span<const govalue::Value> a) {
    kept = govalue::Ref<govalue::FuncObj>(static_cast<govalue::FuncObj*>(a[0].object()));
    return std::vector<govalue::Value>{};
  });
  {
    Tracked t;
    t.interp->Use({{"example.com/hold/Keep", govalue::Value::ofObject(sig, keep)}});
    EvalResult r = t.eval(R"(import "example.com/hold"
var total []int
var count func() int
count = func() int { total = append(total, 1); return len(total) }
hold.Keep(count))");
    ASSERT_TRUE(r.ok()) << r.errorText();
    ASSERT_TRUE(kept);
    std::vector<govalue::Value> res;
    std::thread([&] { res = kept->call({}); }).join();
    ASSERT_EQ(res.size(), 1u);
    EXPECT_EQ(res[0].toInt(), 1);
  }
  // From another thread and from this one.
  for (int i = 0; i < 2; ++i) {
    govalue::Value panicked;
    auto callIt = [&] {
      try {
        kept->call({});
      } catch (const govalue::GoPanic& p) {
        panicked = p.value();
      }
    };
    if (i == 0) std::thread(callIt).join();
    else callIt();
    ASSERT_TRUE(govalue::errors::isError(panicked)) << "a call after the interpreter was closed returned";
    EXPECT_TRUE(govalue::errors::Is(panicked, panicked));
  }
  // Handed to another interpreter's script as a function value, it panics there too.
  const govalue::Type* getSig = govalue::funcOf({}, {fnType}, false);
  auto* get = new govalue::NativeFunc(getSig, [&](std::span<const govalue::Value>) {
    return std::vector<govalue::Value>{govalue::Value::ofObject(fnType, kept.get())};
  });
  Tracked other;
  other.interp->Use({{"example.com/hold/Get", govalue::Value::ofObject(getSig, get)}});
  EvalResult r = other.eval(R"(package main
import "example.com/hold"
func main() {
	defer func() { println("recovered:", recover() != nil) }()
	f := hold.Get()
	func() {
		defer func() { println("direct call recovered:", recover() != nil) }()
		f()
	}()
	defer f()
})");
  ASSERT_TRUE(r.ok()) << r.errorText();
  EXPECT_EQ(other.out, "direct call recovered: true\nrecovered: true\n");
}

// A value of a type the first interpreter declared keeps its methods; called from a
// second interpreter after the first is gone, they panic instead of running.
TEST(InterpLifetimeCallback, MethodsOfAClosedInterpreterRefuseToRun) {
  govalue::Value kept;
  const govalue::Type* anyT = govalue::types::Any();
  const govalue::Type* keepSig = govalue::funcOf({anyT}, {}, false);
  const govalue::Type* getSig = govalue::funcOf({}, {anyT}, false);
  auto* keep = new govalue::NativeFunc(keepSig, [&](std::span<const govalue::Value> a) {
    kept = a[0];
    return std::vector<govalue::Value>{};
  });
  auto* get = new govalue::NativeFunc(getSig, [&](std::span<const govalue::Value>) {
    return std::vector<govalue::Value>{kept};
  });
  {
    Tracked first;
    first.interp->Use({{"example.com/hold/Keep", govalue::Value::ofObject(keepSig, keep)}});
    EvalResult r = first.eval(R"(package main
import (
	"example.com/hold"
	"strconv"
)
type label int
func (l label) Name() string { return "label " + strconv.Itoa(int(l)) }
func main() { hold.Keep(label(1)) })");
    ASSERT_TRUE(r.ok()) << r.errorText();
  }
  Tracked second;
  second.interp->Use({{"example.com/hold/Get", govalue::Value::ofObject(getSig, get)}});
  EvalResult r = second.eval(R"(package main
import "example.com/hold"
type namer interface{ Name() string }
func main() {
	for i := 0; i < 2; i++ {
		func() {
			defer func() { println("recovered:", recover() != nil) }()
			println(hold.Get().(namer).Name())
		}()
	}
})");
  ASSERT_TRUE(r.ok()) << r.errorText();
  EXPECT_EQ(second.out, "recovered: true\nrecovered: true\n");
}

// The standard types are shared by every interpreter: once the last one that imported their
// package is closed, C++ code (a library's warning log) still formats their values.
TEST(InterpLifetimeCallback, StandardValuesFormatAfterEveryInterpreterClosed) {
  {
    Tracked t;
    EvalResult r = t.eval(R"(package main
import (
	"fmt"
	"time"
)
func main() {
	var s fmt.Stringer = 90 * time.Second
	fmt.Println(s.String(), time.March, time.Date(2024, 3, 1, 8, 30, 0, 0, time.UTC).Weekday())
})");
    ASSERT_TRUE(r.ok()) << r.errorText();
    EXPECT_EQ(t.out, "1m30s March Friday\n");
  }
  namespace gotime = govalue::gotime;
  gotime::Time when = gotime::Date(2024, gotime::Month(3), 1, 8, 30, 0, 0, gotime::UTC());
  std::vector<govalue::Value> values{govalue::timeValue(when), govalue::durationValue(gotime::Duration(90'000'000'000)),
                                     govalue::Value::ofInt(govalue::monthType(), 3),
                                     govalue::Value::ofInt(govalue::weekdayType(), 5)};
  const std::string want = "2024-03-01 08:30:00 +0000 UTC 1m30s March Friday";
  EXPECT_EQ(govalue::fmt::Sprintf("%v %v %v %v", values), want);
  std::string fromAnotherThread;
  std::thread([&] { fromAnotherThread = govalue::fmt::Sprintf("%v %v %v %v", values); }).join();
  EXPECT_EQ(fromAnotherThread, want);
}

// A run that ends before the deferred cancel of a context with a deadline must
// not leave the context and its timer holding each other while the interpreter lives on.
TEST(InterpLifetimeContext, StoppedRunReleasesItsDeadlineContext) {
  auto token = std::make_shared<int>(0);
  const govalue::Type* probeType = govalue::funcOf({}, {}, false);
  const govalue::Type* newSig = govalue::funcOf({}, {probeType}, false);
  auto* newProbe = new govalue::NativeFunc(newSig, [token, probeType](std::span<const govalue::Value>) {
    auto* probe = new govalue::NativeFunc(probeType, [token](std::span<const govalue::Value>) {
      return std::vector<govalue::Value>{};
    });
    return std::vector<govalue::Value>{govalue::Value::ofObject(probeType, probe)};
  });
  Tracked t;
  t.interp->Use({{"example.com/probe/New", govalue::Value::ofObject(newSig, newProbe)}});
  const long baseline = token.use_count();
  const char* runs[] = {
      // os.Exit: deferred calls do not run.
      R"(import ("context"; "os"; "time"; "example.com/probe")
func work() {
	ctx, cancel := context.WithTimeout(context.WithValue(context.Background(), 1, probe.New()), time.Hour)
	defer cancel()
	_ = ctx
	os.Exit(3)
}
work())",
      // Never cancelled, and main returns.
      R"(package main
import ("context"; "time"; "example.com/probe")
func main() {
	ctx, _ := context.WithDeadline(context.WithValue(context.Background(), 1, probe.New()), time.Now().Add(time.Hour))
	_ = ctx
})",
  };
  for (const char* text : runs) {
    t.eval(text);
    // The timer's goroutine notices the stop within a few milliseconds.
    for (int i = 0; i < 200 && token.use_count() > baseline; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(token.use_count(), baseline) << text;
  }
}

}  // namespace
}  // namespace gointerp
