// Tests of the standard packages through the embedding API: output writers, exits, notebook fragments.
#include <gtest/gtest.h>

#include <mutex>

#include "govalue/context.h"
#include "gointerp/interp/interpreter.h"

namespace gointerp {
namespace {

// Evaluates Go text through the embedding API and checks the printed output, exit codes, errors
// and result values. The interpreter hands its output to two callbacks, which append to out_ and
// err_ under one mutex; tests read them back through read(), which takes the same lock. Within a
// test, successive eval() calls go to one interpreter, so imports and variables carry over, while
// gtest builds a new fixture for each test. The last test manages its interpreters itself to cover
// their destruction.
class StdlibEval : public ::testing::Test {
 protected:
  StdlibEval()
      : interp_(InterpreterOptions{[this](std::string_view s) { append(out_, s); },
                                   [this](std::string_view s) { append(err_, s); }}) {}
  void append(std::string& dst, std::string_view s) {
    std::lock_guard<std::mutex> l(mu_);
    dst += s;
  }
  // Goroutines that outlive the evaluation may still write: reads take the lock too.
  std::string read(const std::string& src) {
    std::lock_guard<std::mutex> l(mu_);
    // The copy is made before the lock is released, so the caller can compare it while goroutines
    // go on writing.
    return src;
  }
  EvalResult eval(std::string_view text) { return interp_.Eval(govalue::context::Background(), text); }

  std::mutex mu_;
  std::string out_, err_;
  // Declared last so that it is destroyed first: its callbacks use the mutex and strings above.
  Interpreter interp_;
};

TEST_F(StdlibEval, PrintingReachesTheEmbeddersWriters) {
  EvalResult r = eval(R"(package main

import (
	"fmt"
	"log"
)

func main() {
	fmt.Printf("%d-%s\n", 7, "x")
	log.SetFlags(0)
	log.Print("warn")
	go fmt.Println("from a goroutine")
}
)");
  ASSERT_TRUE(r.ok()) << r.errorText();
  // SetFlags(0) drops the date and time prefix, which makes the log line predictable.
  EXPECT_EQ(read(err_), "warn\n");
  // Only the first four characters are compared, since main does not wait for the goroutine and
  // its line may or may not be there yet.
  EXPECT_EQ(read(out_).substr(0, 4), "7-x\n");
}

TEST_F(StdlibEval, ExitAndFatalEndTheEvaluationNotTheProcess) {
  // os.Exit skips deferred calls, so "deferred" must not appear; log.Fatalf writes its message and
  // then exits with code 1.
  struct Case {
    const char* body;
    int code;
    const char* err;
  } cases[] = {
      {"defer fmt.Println(\"deferred\")\n\tos.Exit(4)", 4, ""},
      {"log.SetFlags(0)\n\tlog.Fatalf(\"bad %d\", 1)", 1, "bad 1\n"},
  };
  for (const Case& c : cases) {
    {
      // Cases share the fixture's buffers, so output of the previous one is removed first, under
      // the lock the callbacks use.
      std::lock_guard<std::mutex> l(mu_);
      out_.clear();
      err_.clear();
    }
    Interpreter in(InterpreterOptions{[this](std::string_view s) { append(out_, s); },
                                      [this](std::string_view s) { append(err_, s); }});
    // The blank variables use all three imports, so a body that needs just one or two of them
    // still compiles.
    std::string src = std::string("package main\n\nimport (\n\t\"fmt\"\n\t\"log\"\n\t\"os\"\n)\n\nvar _ = fmt.Sprint\nvar _ = log.Print\n"
                                  "var _ = os.Getpid\n\nfunc main() {\n\t") +
                      c.body + "\n}\n";
    EvalResult r = in.Eval(govalue::context::Background(), src);
    EXPECT_EQ(r.exitCode, c.code) << c.body;
    EXPECT_EQ(read(out_), "") << c.body;
    EXPECT_EQ(read(err_), c.err) << c.body;
    // The interpreter stays usable.
    EvalResult again = in.Eval(govalue::context::Background(), "1 + 1");
    EXPECT_TRUE(again.ok()) << again.errorText();
  }
}

TEST_F(StdlibEval, ImportsPersistAcrossFragments) {
  ASSERT_TRUE(eval("import \"strings\"").ok());
  EvalResult r = eval("strings.ToUpper(\"abc\") + strings.Repeat(\"!\", 2)");
  ASSERT_TRUE(r.ok()) << r.errorText();
  EXPECT_EQ(r.value.str(), "ABC!!");
  ASSERT_TRUE(eval("import \"sort\"\nxs := []int{3, 1, 2}\nsort.Ints(xs)").ok());
  // Puts the order into one number: sorted 1, 2, 3 gives 100 + 20 + 3 = 123, and another order
  // gives another number.
  r = eval("xs[0]*100 + xs[1]*10 + xs[2]");
  ASSERT_TRUE(r.ok()) << r.errorText();
  EXPECT_EQ(r.value.toInt(), 123);
}

TEST_F(StdlibEval, UnknownImportNamesThePath) {
  EvalResult r = eval("import \"no/such/thing\"\nx := 1");
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.errorText().find("no/such/thing"), std::string::npos) << r.errorText();
}

}  // namespace
}  // namespace gointerp

namespace gointerp {
namespace {

TEST(StdlibEvalLifetime, TimeMethodsOutliveTheFirstInterpreter) {
  // Methods of time.Time belong to a process-wide type; they must work after the
  // interpreter that installed them is gone.
  const char* program = R"(package main

import (
	"fmt"
	"time"
)

type yearer interface{ Year() int }

func main() {
	t := time.Date(2021, 5, 6, 0, 0, 0, 0, time.FixedZone("Z", 0))
	var y yearer = t
	month := t.Month
	fmt.Println(y.Year(), time.Duration(90)*time.Minute, month(), t.Location())
}
)";
  // The interpreter of a round is destroyed at its end, so the second and third rounds run after
  // the first one is gone.
  for (int round = 0; round < 3; ++round) {
    std::string out;
    std::mutex mu;
    auto in = std::make_unique<Interpreter>(InterpreterOptions{[&](std::string_view s) {
      std::lock_guard<std::mutex> l(mu);
      out += s;
    }});
    EvalResult r = in->Eval(govalue::context::Background(), program);
    ASSERT_TRUE(r.ok()) << r.errorText();
    // Covers a call through an interface, a method value called later and methods on plain
    // results; 90 minutes print as 1h30m0s.
    EXPECT_EQ(out, "2021 1h30m0s May Z\n");
  }
}

}  // namespace
}  // namespace gointerp
