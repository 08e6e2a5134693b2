// Tests of the importer: packages added by the embedder, failures that say why, one package per program.
#include <gtest/gtest.h>

#include <numeric>
#include <thread>

#include "gointerp/tests/stdlib_harness.h"

namespace gointerp::stdlib {
namespace {

// Checks how imported packages get into a program: from Go source mixed with C++ functions, from a
// map of ready values, or from the standard set. Packages are added through the Program's importer
// before run(), because type checking resolves the imports. Other tests look at failed imports, at
// package identity within and between programs, and at two programs printing at the same time.
constexpr std::string_view kStats = R"(package stats

import "fmt"

// Mean is native; Describe is Go.
func Mean(xs []float64) float64

type Summary struct {
	N    int
	Mean float64
}

func (s Summary) String() string { return fmt.Sprintf("n=%d mean=%.2f", s.N, s.Mean) }

func Describe(xs []float64) Summary { return Summary{len(xs), Mean(xs)} }

const Version = "1.0"
)";

TEST(StdlibImporter, EmbedderPackagesMixNativesAndGo) {
  testing::Program p;
  // Mean has no body in kStats, so the function registered here under that name supplies it, both
  // for the script and for Describe inside the package.
  p.importer().addPackage(PackageSource{"example/stats", kStats, [](bind::Registry& r) {
                                          r.fn("Mean", [](const govalue::Value& xs) {
                                            std::vector<govalue::Value> v = bind::elementsOf(xs);
                                            double sum = 0;
                                            for (const govalue::Value& x : v) sum += x.toFloat();
                                            // A nil slice has no elements; without this case 0.0 /
                                            // 0 would give NaN, while the script expects
                                            // stats.Mean(nil) to print 0.
                                            return v.empty() ? 0.0 : sum / double(v.size());
                                          });
                                        }});
  testing::Run r = p.run(R"(package main

import (
	"example/stats"
	"fmt"
)

func main() {
	s := stats.Describe([]float64{1, 2, 4.5})
	fmt.Println(s, stats.Mean(nil), stats.Version)
}
)");
  ASSERT_EQ(r.compileError, "");
  // (1 + 2 + 4.5) / 3 is 2.5, which Summary's String method prints as 2.50.
  EXPECT_EQ(r.out, "n=3 mean=2.50 0 1.0\n");
}

TEST(StdlibImporter, BrokenDeclarationsReportWhy) {
  testing::Program p;
  p.importer().addPackage(PackageSource{"example/broken", "package broken\n\nfunc F() int { return \"x\" }\n", {}});
  EXPECT_EQ(p.importer().Import("example/broken"), nullptr);
  EXPECT_NE(p.importer().failure("example/broken").find("cannot use \"x\""), std::string::npos)
      << p.importer().failure("example/broken");
  // A path nobody added also imports as null but leaves no failure text, which tells it apart from
  // a package that exists and does not check.
  EXPECT_EQ(p.importer().Import("no/such"), nullptr);
  EXPECT_EQ(p.importer().failure("no/such"), "");
}

TEST(StdlibImporter, ImportsAreSharedWithinAProgram) {
  testing::Program p;
  auto a = p.importer().Import("strings");
  auto b = p.importer().Import("strings");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a.get(), b.get());
  // Another program gets its own package (its methods run on its own runtime).
  testing::Program q;
  // Both programs and the first package are still alive here, so different addresses really mean
  // different packages.
  EXPECT_NE(q.importer().Import("strings").get(), a.get());
}

// A function with neither a Go body nor a registered native must be reported before main runs, by
// its package path and name.
TEST(StdlibImporter, MissingNativeIsACompileErrorNamingIt) {
  testing::Program p;
  p.importer().addPackage(PackageSource{"example/partial", "package partial\n\nfunc Missing() int\n", {}});
  testing::Run r = p.run("package main\n\nimport \"example/partial\"\n\nfunc main() { println(partial.Missing()) }\n");
  EXPECT_NE(r.compileError.find("example/partial/Missing"), std::string::npos) << r.compileError;
}

}  // namespace
}  // namespace gointerp::stdlib

namespace gointerp::stdlib {
namespace {

TEST(StdlibImporter, SymbolsBecomeImportablePackages) {
  namespace ty = govalue::types;
  const govalue::Type* addSig = govalue::funcOf({ty::Int(), ty::Int()}, {ty::Int()}, false);
  // The final true makes the signature variadic: the last parameter is a slice, and the script's
  // "a", "b", "c" reach the C++ function as one vector of three.
  const govalue::Type* joinSig =
      govalue::funcOf({ty::String(), govalue::sliceOf(ty::String())}, {ty::String(), ty::Error()}, true);
  // Each key is the import path, a slash and the exported name, so example/calc/Add becomes Add in
  // package example/calc.
  std::map<std::string, govalue::Value> symbols = {
      {"example/calc/Add", bind::fn([](int64_t a, int64_t b) { return a + b; })(addSig)},
      {"example/calc/Join", bind::fn([](std::string_view sep, std::vector<std::string> parts) {
                              std::string out;
                              // The separator goes before each part but the first: "a", then "-b",
                              // then "-c".
                              for (size_t i = 0; i < parts.size(); ++i) out += (i ? std::string(sep) : "") + parts[i];
                              // The tuple carries Go's two results; the default Value is the nil
                              // error, printed as <nil>.
                              return std::tuple<std::string, govalue::Value>{out, govalue::Value()};
                            })(joinSig)},
      {"example/calc/Answer", govalue::Value::Int(42)},
      {"example/calc/Greeting", govalue::Value::String("hi \"there\"")},
      {"example/calc/Ratio", govalue::Value::Float64(0.25)},
  };
  testing::Program p;
  EXPECT_TRUE(p.importer().addSymbols(symbols).empty());
  // Declaring doubled as a constant compiles only if Answer arrives as a Go constant and not as a
  // variable; 42 * 2 gives 84.
  testing::Run r = p.run(R"(package main

import (
	"example/calc"
	"fmt"
)

const doubled = calc.Answer * 2

func main() {
	s, err := calc.Join("-", "a", "b", "c")
	fmt.Println(calc.Add(2, 3), s, err, doubled, calc.Greeting, calc.Ratio)
}
)");
  ASSERT_EQ(r.compileError, "");
  EXPECT_EQ(r.out, "5 a-b-c <nil> 84 hi \"there\" 0.25\n");
}

}  // namespace
}  // namespace gointerp::stdlib

namespace gointerp::stdlib {
namespace {

TEST(StdlibImporter, ProgramsRunningAtOnceKeepTheirOutputApart) {
  // Each program prints from several goroutines; every line must reach its own program.
  auto source = [](const std::string& tag) {
    // The tag is pasted into a Go string literal, so it must need no escaping. Waiting on the
    // group keeps main from returning before the goroutines have printed.
    return "package main\n\nimport (\n\t\"fmt\"\n\t\"sync\"\n)\n\nfunc main() {\n\tvar wg sync.WaitGroup\n"
           "\tfor i := 0; i < 4; i++ {\n\t\twg.Add(1)\n\t\tgo func() {\n\t\t\tdefer wg.Done()\n"
           "\t\t\tfor j := 0; j < 50; j++ {\n\t\t\t\tfmt.Println(\"" +
           tag + "\")\n\t\t\t}\n\t\t}()\n\t}\n\twg.Wait()\n}\n";
  };
  // Each thread writes its own Run, and both are read only after the joins.
  testing::Run ra, rb;
  std::thread a([&] { ra = testing::runGo(source("a")); });
  std::thread b([&] { rb = testing::runGo(source("b")); });
  a.join();
  b.join();
  ASSERT_EQ(ra.compileError, "");
  ASSERT_EQ(rb.compileError, "");
  std::string wantA, wantB;
  // Four goroutines print 50 lines each, 200 in all. A program's lines are identical, so the order
  // of its goroutines does not matter, but a lost, split or foreign line does.
  for (int i = 0; i < 200; ++i) {
    wantA += "a\n";
    wantB += "b\n";
  }
  EXPECT_EQ(ra.out, wantA);
  EXPECT_EQ(rb.out, wantB);
}

}  // namespace
}  // namespace gointerp::stdlib
