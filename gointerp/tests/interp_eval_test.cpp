// Tests of the embedding API: whole programs, notebook fragments, results, errors, exits and cancellation.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "govalue/context.h"
#include "govalue/errors.h"
#include "gointerp/interp/interpreter.h"

namespace gointerp {
namespace {

// Drives the embedding API with Go source held in strings and checks the returned EvalResult:
// error text, exit code, trailing value and its type. The fixture's interpreter hands script
// output to two writers, which append to strings under one mutex. Declarations persist from one
// eval call to the next on that interpreter, so the order of calls inside a test matters. The
// error cases build a new Interpreter each time, and the cancellation test passes its own context
// instead of Background.
class Eval : public ::testing::Test {
 protected:
  Eval()
      : interp_(InterpreterOptions{[this](std::string_view s) { append(out_, s); },
                                   [this](std::string_view s) { append(err_, s); }}) {}
  void append(std::string& dst, std::string_view s) {
    std::lock_guard<std::mutex> l(mu_);
    dst += s;
  }
  EvalResult eval(std::string_view text) { return interp_.Eval(govalue::context::Background(), text); }

  // The mutex and strings must stay declared before interp_: members are destroyed in reverse
  // order, and the interpreter's writers use all three through the captured this.
  std::mutex mu_;
  std::string out_, err_;
  Interpreter interp_;
};

TEST_F(Eval, WholeProgramRunsMain) {
  EvalResult r = eval(R"(package main

func fib(n int) int {
	if n < 2 {
		return n
	}
	return fib(n-1) + fib(n-2)
}

func main() { println(fib(20), "done") }
)");
  ASSERT_TRUE(r.ok()) << r.errorText();
  // The builtin println goes to the error writer, with a space between operands and a newline at
  // the end.
  EXPECT_EQ(err_, "6765 done\n");
}

TEST_F(Eval, FragmentsKeepDeclarationsAndReturnTrailingValue) {
  ASSERT_TRUE(eval("x := 40\nfunc add(a, b int) int { return a + b }").ok());
  // x and add come from the previous fragment: y becomes 40 + 2 = 42, and the final expression y *
  // 1 supplies both value and type.
  EvalResult r = eval("y := add(x, 2)\ny * 1");
  ASSERT_TRUE(r.ok()) << r.errorText();
  ASSERT_NE(r.type, nullptr);
  EXPECT_EQ(r.type->string(), "int");
  EXPECT_EQ(r.value.toInt(), 42);
  // Re-declaration replaces the earlier function for later callers.
  ASSERT_TRUE(eval("func add(a, b int) int { return a * b }").ok());
  // x is still 40, so the replaced add multiplies: 40 * 2 = 80.
  r = eval("add(x, 2)");
  ASSERT_TRUE(r.ok()) << r.errorText();
  EXPECT_EQ(r.value.toInt(), 80);
  const govalue::Type* t = nullptr;
  // y keeps the 42 computed before add was replaced; redeclaring a function does not recompute
  // variables.
  govalue::Value v = interp_.Variable("y", &t);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->string(), "int");
  EXPECT_EQ(v.toInt(), 42);
}

// Small bodies are compiled into their callers; a later declaration still reaches every
// caller compiled before it, in the same fragment as the callee or in another one.
TEST_F(Eval, RedeclarationReachesCallersThatInlinedTheBody) {
  ASSERT_TRUE(eval(R"(
type P struct{ x, y int }
func (p P) Moved(d int) P { return P{p.x + d, p.y} }
func scale(v int) int { return v * 2 }
func early(v int) int { return scale(v) + P{v, 0}.Moved(1).x }
)").ok());
  // late is compiled in a different fragment from scale, while early shares one with it.
  ASSERT_TRUE(eval("func late(v int) int { return scale(v) }").ok());
  // scale(3) is 6 and Moved(1).x is 3 + 1 = 4, so early gives 10 and the sum is 10*100 + 6 = 1006.
  EvalResult r = eval("early(3)*100 + late(3)");
  ASSERT_TRUE(r.ok()) << r.errorText();
  EXPECT_EQ(r.value.toInt(), 1006);
  ASSERT_TRUE(eval("func scale(v int) int { return v * 10 }\nfunc (p P) Moved(d int) P { return P{p.x - d, p.y} }").ok());
  // Now scale(3) is 30 and Moved(1).x is 3 - 1 = 2, so early gives 32 and the sum is 3230. A stale
  // body in either caller would change the number.
  r = eval("early(3)*100 + late(3)");
  ASSERT_TRUE(r.ok()) << r.errorText();
  EXPECT_EQ(r.value.toInt(), 3230);
}

TEST_F(Eval, FunctionLiteralsAreStatementsNotDeclarations) {
  struct Case {
    const char* text;
    const char* type;  // of the trailing value
  };
  const Case cases[] = {
      {"func() {}", "func()"},
      {"z := 1\nfunc(n int) int { return n + z }", "func(int) int"},
      {"func(n int) (int, bool) { return n, true }", "func(int) (int, bool)"},
      {"func() int { return 5 }()", "int"},
      {"type T int\nfunc (t T) Twice() T { return t * 2 }\nT(4).Twice()", "main.T"},
  };
  // The cases share the fixture's interpreter, so z and T stay declared for the cases after them.
  for (const Case& c : cases) {
    EvalResult r = eval(c.text);
    ASSERT_TRUE(r.ok()) << c.text << ": " << r.errorText();
    ASSERT_NE(r.type, nullptr) << c.text;
    EXPECT_EQ(r.type->string(), c.type) << c.text;
  }
}

TEST_F(Eval, UseMakesNativeFunctionsImportable) {
  const govalue::Type* sig = govalue::funcOf({govalue::types::Int()}, {govalue::types::Int()}, false);
  auto* fn = new govalue::NativeFunc(sig, [](std::span<const govalue::Value> a) {
    return std::vector<govalue::Value>{govalue::Value::Int(a[0].toInt() * 2)};
  });
  // The key joins the import path and the function name: the script imports example.com/mylib and
  // calls mylib.Double.
  interp_.Use({{"example.com/mylib/Double", govalue::Value::ofObject(sig, fn)}});
  EvalResult r = eval("import \"example.com/mylib\"\nmylib.Double(21)");
  ASSERT_TRUE(r.ok()) << r.errorText();
  EXPECT_EQ(r.value.toInt(), 42);
}

struct ErrorCase {
  const char* name;
  const char* text;
  const char* wantPrefix;
  // -1 when the source is rejected before it runs, 2 for a panic or deadlock, otherwise the code
  // given to os.Exit.
  int exitCode;
};

TEST_F(Eval, ErrorsComeBackAsValues) {
  const ErrorCase cases[] = {
      {"syntax", "package main\nfunc main() {", "main.go:", -1},
      {"type", "package main\nfunc main() { var s string = 1; _ = s }", "main.go:", -1},
      {"unknown import", "package main\nimport \"no/such/pkg\"\nfunc main() { pkg.X() }", "main.go:", -1},
      {"panic", "package main\nfunc main() { var a []int; _ = a[3] }",
       "panic: runtime error: index out of range [3] with length 0", 2},
      // Values other than numbers, texts, errors and Stringers print as type and address.
      {"panic with a slice", "package main\nfunc main() { panic([]int{1}) }", "panic: ([]int) 0x", 2},
      {"deadlock", "package main\nfunc main() { c := make(chan int); <-c }",
       "fatal error: all goroutines are asleep - deadlock!", 2},
      {"files built in", "package main\nimport \"embed\"\n\n//go:embed data.txt\nvar f embed.FS\nfunc main() {}",
       "main.go:4:1: go:embed is not supported in scripts", -1},
      {"os.Exit ends the evaluation only", "package main\nimport \"os\"\nfunc main() { defer println(1); os.Exit(3) }",
       "exit status 3", 3},
  };
  for (const ErrorCase& c : cases) {
    // A new interpreter per case keeps one case's declarations and failure from affecting the
    // next.
    Interpreter fresh;
    EvalResult r = fresh.Eval(govalue::context::Background(), c.text);
    ASSERT_FALSE(r.ok()) << c.name;
    // Searching backwards from position 0 can match only at the start, so a result of 0 means the
    // text begins with the prefix.
    EXPECT_EQ(r.errorText().rfind(c.wantPrefix, 0), 0u) << c.name << ": " << r.errorText();
    EXPECT_EQ(r.exitCode, c.exitCode) << c.name;
  }
}

TEST_F(Eval, CancelFromAnotherThreadReturnsPromptlyAndLeavesInterpreterUsable) {
  // The first body spins in main itself; the second blocks main while another goroutine spins,
  // which keeps it from ending as a deadlock.
  for (const char* body : {"for { }", "c := make(chan int); go func() { for { } }(); <-c"}) {
    auto [ctx, cancel] = govalue::context::WithCancel(govalue::context::Background());
    std::thread t([cancel = cancel] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      cancel();
    });
    auto start = std::chrono::steady_clock::now();
    EvalResult r = interp_.Eval(ctx, std::string("package main\nfunc main() { ") + body + " }");
    auto took = std::chrono::steady_clock::now() - start;
    // Join before the assertions: a failing ASSERT returns from the test, and destroying a
    // joinable std::thread terminates the process.
    t.join();
    ASSERT_FALSE(r.ok()) << body;
    EXPECT_TRUE(govalue::errors::Is(r.err, govalue::context::Canceled())) << r.errorText();
    EXPECT_LT(took, std::chrono::seconds(60)) << body;  // it would never end; generous for a loaded machine
    // The same interpreter must accept new work after the cancelled run.
    EvalResult again = eval("1 + 2");
    ASSERT_TRUE(again.ok()) << again.errorText();
    EXPECT_EQ(again.value.toInt(), 3);
  }
}

}  // namespace
}  // namespace gointerp
