// Tests that an interpreter's memory goes with it: reference cycles through closures, timers, late callers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "govalue/context.h"
#include "govalue/errors.h"
#include "govalue/func.h"
#include "govalue/methods.h"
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
    ASSERT_TRUE(r.ok()) << r.errorText();
    t.token.reset();
  }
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
}

}  // namespace
}  // namespace gointerp
