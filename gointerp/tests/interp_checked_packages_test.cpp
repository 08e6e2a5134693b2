// Tests of interpreters that take the standard packages as an earlier interpreter checked
// them: each still has its own package variables and types, also when several import at once.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "govalue/context.h"
#include "gointerp/interp/interpreter.h"

namespace gointerp {
namespace {

struct Output {
  std::string text;
  std::string error;
};

Output run(std::string_view src) {
  std::string out;
  Interpreter in(InterpreterOptions{[&](std::string_view s) { out += s; }, [&](std::string_view s) { out += s; }});
  EvalResult r = in.Eval(govalue::context::Background(), src);
  return {out, r.errorText()};
}

// Package variables changed by one run, generic types instantiated with the run's own types,
// and methods of the packages' types called through interfaces.
constexpr std::string_view kProgram = R"(package main

import (
	"bytes"
	"encoding/json"
	"fmt"
	"io"
	"net/http"
	"sync/atomic"
	"time"
)

type T struct{ N int }

func main() {
	fmt.Println(http.DefaultClient.Timeout, http.DefaultClient.Timeout == 0)
	http.DefaultClient.Timeout = 5 * time.Second
	var p atomic.Pointer[T]
	p.Store(&T{N: 7})
	var q atomic.Pointer[int]
	n := 8
	q.Store(&n)
	fmt.Printf("%T %d %T %d\n", p, p.Load().N, q, *q.Load())
	var w io.Writer = &bytes.Buffer{}
	b, _ := json.Marshal(T{N: 9})
	w.Write(b)
	fmt.Println(w.(fmt.Stringer).String())
}
)";

constexpr std::string_view kExpected =
    "0s true\n"
    "atomic.Pointer[main.T] 7 atomic.Pointer[int] 8\n"
    "{\"N\":9}\n";

TEST(CheckedPackages, LaterInterpretersStartFromTheirOwnPackageState) {
  for (int i = 0; i < 4; ++i) {
    Output o = run(kProgram);
    EXPECT_EQ(o.error, "") << "run " << i;
    EXPECT_EQ(o.text, kExpected) << "run " << i;
  }
}

TEST(CheckedPackages, ASeededGlobalSourceStaysWithItsRun) {
  auto draws = [](std::string_view seed, int n) {
    return "package main\nimport (\"fmt\"; \"math/rand\")\nfunc main() { " + std::string(seed) +
           "for i := 0; i < " + std::to_string(n) + "; i++ { fmt.Print(rand.Int63(), \" \") } }\n";
  };
  Output first = run(draws("rand.Seed(1); ", 4));
  Output again = run(draws("rand.Seed(1); ", 8));
  Output unseeded = run(draws("", 4));
  EXPECT_EQ(first.error, "");
  EXPECT_EQ(again.text.substr(0, first.text.size()), first.text);
  // Unseeded, the global source starts from a random seed, not where a seeded run left it.
  EXPECT_EQ(again.text.find(unseeded.text), std::string::npos);
}

TEST(CheckedPackages, ATypeDeclaredAgainIsTheNewRunsOwn) {
  // The same type name with another shape in each run: its instances do not carry over.
  for (int i = 0; i < 3; ++i) {
    std::string field = i % 2 ? "S string" : "N int";
    Output o = run("package main\nimport (\"fmt\"; \"sync/atomic\")\ntype T struct{ " + field +
                   " }\nfunc main() { var p atomic.Pointer[T]; p.Store(&T{}); fmt.Printf(\"%+v\\n\", *p.Load()) }\n");
    EXPECT_EQ(o.error, "");
    EXPECT_EQ(o.text, i % 2 ? "{S:}\n" : "{N:0}\n");
  }
}

TEST(CheckedPackages, EachRunStartsFromFreshPackageState) {
  // Each program reads package state, then changes it: a run that saw an earlier run's
  // changes would print otherwise or panic on a second registration.
  struct Case {
    std::string_view name, body, expected;
  };
  const Case cases[] = {
      {"handlers of the default mux", R"(import (
	"fmt"
	"net/http"
	"net/http/httptest"
)

func main() {
	_, pattern := http.DefaultServeMux.Handler(httptest.NewRequest("GET", "/ping", nil))
	fmt.Printf("%q\n", pattern)
	http.HandleFunc("/ping", func(http.ResponseWriter, *http.Request) {})
}
)",
       "\"\"\n"},
      {"flags of the command line", R"(import (
	"flag"
	"fmt"
)

func main() {
	fmt.Println(flag.Lookup("n") == nil, flag.NFlag())
	n := flag.Int("n", 1, "")
	flag.CommandLine.Parse([]string{"-n", "5"})
	fmt.Println(*n, flag.NFlag())
}
)",
       "true 0\n5 1\n"},
      {"variables of a package", R"(import (
	"encoding/json"
	"fmt"
	"io"
	"strings"
)

func main() {
	fmt.Println(io.EOF.Error(), strings.NewReader("").Len())
	io.EOF = fmt.Errorf("changed")
	var v any
	fmt.Println(json.Unmarshal([]byte("1"), &v), v)
}
)",
       "EOF 0\n<nil> 1\n"},
  };
  for (const Case& c : cases) {
    for (int i = 0; i < 3; ++i) {
      Output o = run("package main\n\n" + std::string(c.body));
      EXPECT_EQ(o.error, "") << c.name << ", run " << i;
      EXPECT_EQ(o.text, c.expected) << c.name << ", run " << i;
    }
  }
}

TEST(CheckedPackages, InterpretersImportingAtOnceEachGetWorkingPackages) {
  // From a cold start: the first programs compile the packages of the process-wide types
  // (time.Time) at the same time; in later rounds some threads take checked packages while
  // the others check their own.
  constexpr int kThreads = 4, kRounds = 3;
  std::vector<std::string> failures(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &failures] {
      for (int i = 0; i < kRounds; ++i) {
        Output o = run(kProgram);
        if (!o.error.empty() || o.text != kExpected) failures[size_t(t)] += o.error + o.text;
      }
    });
  }
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[size_t(t)], "") << "thread " << t;
}

}  // namespace
}  // namespace gointerp
