// Package math/cmplx gives Go's results bit for bit: a table produced by Go, checked value by value.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "gointerp/stdlib/gocmplx_functions.h"
#include "gointerp/tests/stdlib_harness.h"

namespace gointerp::stdlib {
namespace {

namespace gc = gocmplx;
using gc::Complex;

// A function of the table: its inputs and results as float64s, complex128s being two of them,
// bools being 0 or 1.
struct Function {
  // At most 4 inputs and 2 results fit, because the table test passes fixed arrays of those sizes
  // to call.
  int inputs;
  int results;
  // Reads the inputs through the first pointer and writes the results through the second; neither
  // length is checked.
  std::function<void(const double*, double*)> call;
};

const std::map<std::string, Function, std::less<>>& functions() {
  using In = const double*;
  using Out = double*;
  // These adapters capture the function pointer by value, so the lambdas stored in the table stay
  // valid after functions() has returned.
  auto unary = [](Complex (*f)(Complex)) {
    return Function{2, 2, [f](In a, Out r) {
                      Complex z = f({a[0], a[1]});
                      r[0] = z.real(), r[1] = z.imag();
                    }};
  };
  auto real = [](double (*f)(Complex)) {
    return Function{2, 1, [f](In a, Out r) { r[0] = f({a[0], a[1]}); }};
  };
  auto predicate = [](bool (*f)(Complex)) {
    return Function{2, 1, [f](In a, Out r) { r[0] = f({a[0], a[1]}) ? 1 : 0; }};
  };
  // Built once, on the first call, and returned by reference, so iterators from separate calls to
  // functions() can be compared.
  static const std::map<std::string, Function, std::less<>> table = {
      {"Sqrt", unary(gc::sqrt)},   {"Exp", unary(gc::exp)},     {"Log", unary(gc::log)},
      {"Log10", unary(gc::log10)}, {"Sin", unary(gc::sin)},     {"Cos", unary(gc::cos)},
      {"Tan", unary(gc::tan)},     {"Cot", unary(gc::cot)},     {"Sinh", unary(gc::sinh)},
      {"Cosh", unary(gc::cosh)},   {"Tanh", unary(gc::tanh)},   {"Asin", unary(gc::asin)},
      {"Acos", unary(gc::acos)},   {"Atan", unary(gc::atan)},   {"Asinh", unary(gc::asinh)},
      {"Acosh", unary(gc::acosh)}, {"Atanh", unary(gc::atanh)}, {"Conj", unary(gc::conj)},
      {"Abs", real(gc::abs)},      {"Phase", real(gc::phase)},  {"IsInf", predicate(gc::isInf)},
      {"IsNaN", predicate(gc::isNaN)},
      {"Polar", {2, 2, [](In a, Out r) { std::tie(r[0], r[1]) = gc::polar({a[0], a[1]}); }}},
      {"Rect", {2, 2, [](In a, Out r) {
                  Complex z = gc::rect(a[0], a[1]);
                  r[0] = z.real(), r[1] = z.imag();
                }}},
      {"Pow", {4, 2, [](In a, Out r) {
                 Complex z = gc::pow({a[0], a[1]}, {a[2], a[3]});
                 r[0] = z.real(), r[1] = z.imag();
               }}},
  };
  return table;
}

// Names the functions whose results the table writes as 0 or 1 instead of as float64 bits.
bool isPredicate(std::string_view name) { return name == "IsInf" || name == "IsNaN"; }

double parse(bool predicate, const std::string& token) {
  if (predicate) return token == "1" ? 1 : 0;
  // The token is the hexadecimal bit pattern of a float64: 3ff0000000000000 gives 1.0. A token
  // that does not start with a hex number makes stoull throw.
  return std::bit_cast<double>(std::stoull(token, nullptr, 16));
}

// Gives the exact value and its raw bits, so values that differ only in the last bit look
// different in a failure message; 1.0 shows as 0x1p+0 (3ff0000000000000).
std::string show(double x) {
  std::ostringstream s;
  s << std::hexfloat << x << " (" << std::hex << std::bit_cast<uint64_t>(x) << ")";
  return s.str();
}

// Equal bits, except that any NaN equals any NaN.
bool same(double a, double b) {
  if (std::isnan(a) && std::isnan(b)) return true;
  // Comparing bits tells 0.0 from -0.0, which the == operator would treat as equal.
  return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

std::string dataPath(const std::string& file) {
  return std::string(BRIMVALE_SOURCE_DIR) + "/gointerp/tests/data/cmplx_golden/" + file;
}

std::string readData(const std::string& file) {
  std::ifstream in(dataPath(file));
  // ASSERT_TRUE cannot be used in a function that returns a value, so a file that fails to open
  // records a failure and the caller goes on with an empty string.
  EXPECT_TRUE(in) << file;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Mismatches {
  int checked = 0;
  // Counts table lines, not single results: a line with both parts wrong adds one.
  int differing = 0;
  std::string examples;
};

TEST(CmplxExact, EveryFunctionMatchesGoBitForBit) {
  std::ifstream in(dataPath("golden.txt"));
  ASSERT_TRUE(in);
  std::map<std::string, Mismatches> result;
  // Each line holds a name, its inputs and then Go's results, separated by whitespace; a Pow line
  // has 1 + 4 + 2 = 7 tokens.
  for (std::string line; std::getline(in, line);) {
    std::istringstream tokens(line);
    std::string name, token;
    tokens >> name;
    auto found = functions().find(name);
    if (found == functions().end()) {
      ADD_FAILURE() << "unknown function in table: " << line;
      continue;
    }
    const Function& fn = found->second;
    double args[4]{}, want[2]{}, got[2]{};
    // Inputs are bit patterns even for IsInf and IsNaN, so the predicate form applies only to
    // results.
    for (int i = 0; i < fn.inputs; ++i) tokens >> token, args[i] = parse(false, token);
    for (int i = 0; i < fn.results; ++i) tokens >> token, want[i] = parse(isPredicate(name), token);
    fn.call(args, got);
    Mismatches& m = result[name];
    ++m.checked;
    for (int i = 0; i < fn.results; ++i) {
      if (same(got[i], want[i])) continue;
      // Every differing line is counted, but only the first five per function are quoted, which
      // keeps the message short.
      if (++m.differing <= 5) {
        m.examples += "\n  " + line + "\n    result " + std::to_string(i) + ": got " + show(got[i]) +
                      ", Go gives " + show(want[i]);
      }
      break;
    }
  }
  // Unknown names never get an entry in result, so equal sizes mean that each function had at
  // least one line in the table.
  EXPECT_EQ(result.size(), functions().size());
  for (const auto& [name, m] : result) {
    EXPECT_EQ(m.differing, 0) << name << ": " << m.differing << " of " << m.checked << " differ" << m.examples;
  }
}

// Every function of the interpreter's package math/cmplx, called from a script, prints Go's
// bits: the natives are wired to the right functions, arguments and results included.
TEST(CmplxExact, ScriptCallingEveryFunctionPrintsWhatGoPrints) {
  testing::Run run = testing::runGo(readData("script.go"));
  ASSERT_EQ(run.compileError, "");
  ASSERT_EQ(run.panic, "");
  // The whole output is compared as one string, so a missing or extra line fails as well.
  EXPECT_EQ(run.out, readData("script.out"));
}

// Go's Pow reaches a panic when zero is raised to a power whose real part is NaN and whose
// imaginary part is infinite.
TEST(CmplxExact, PowOfZeroToNaNInfinityPanicsAsInGo) {
  testing::Run run = testing::runGo(R"(package main

import (
	"math"
	"math/cmplx"
)

func main() {
	println(cmplx.Pow(0, complex(math.NaN(), math.Inf(1))))
}
)");
  // Checked first so that a script that does not compile is reported as such, not as a missing
  // panic.
  ASSERT_EQ(run.compileError, "");
  EXPECT_EQ(run.panic, "panic: not reached");
}

}  // namespace
}  // namespace gointerp::stdlib
