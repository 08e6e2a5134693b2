// Package math gives Go's results bit for bit: a table produced by Go, checked value by value.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "gointerp/stdlib/gomath_functions.h"
#include "gointerp/tests/stdlib_harness.h"

namespace gointerp::stdlib {
namespace {

namespace gm = gomath;

// A float64 (as its bits) or an int, as one column of the table holds.
union Value {
  double f;
  int64_t i;
};

struct Function {
  std::string_view in;   // one letter per argument: f float64, i int
  std::string_view out;  // one letter per result
  std::function<void(const Value*, Value*)> call;
};

const std::map<std::string, Function, std::less<>>& functions() {
  using V = const Value*;
  using R = Value*;
  auto unary = [](double (*f)(double)) { return Function{"f", "f", [f](V a, R r) { r[0].f = f(a[0].f); }}; };
  auto binary = [](double (*f)(double, double)) {
    return Function{"ff", "f", [f](V a, R r) { r[0].f = f(a[0].f, a[1].f); }};
  };
  static const std::map<std::string, Function, std::less<>> table = {
      {"Log", unary(gm::log)},
      {"Log10", unary(gm::log10)},
      {"Log2", unary(gm::log2)},
      {"Log1p", unary(gm::log1p)},
      {"Exp", unary(gm::exp)},
      {"Exp2", unary(gm::exp2)},
      {"Expm1", unary(gm::expm1)},
      {"Sqrt", unary(gm::sqrt)},
      {"Cbrt", unary(gm::cbrt)},
      {"Sin", unary(gm::sin)},
      {"Cos", unary(gm::cos)},
      {"Tan", unary(gm::tan)},
      {"Asin", unary(gm::asin)},
      {"Acos", unary(gm::acos)},
      {"Atan", unary(gm::atan)},
      {"Sinh", unary(gm::sinh)},
      {"Cosh", unary(gm::cosh)},
      {"Tanh", unary(gm::tanh)},
      {"Asinh", unary(gm::asinh)},
      {"Acosh", unary(gm::acosh)},
      {"Atanh", unary(gm::atanh)},
      {"Gamma", unary(gm::gamma)},
      {"Erf", unary(gm::erf)},
      {"Erfc", unary(gm::erfc)},
      {"Erfinv", unary(gm::erfinv)},
      {"Erfcinv", unary(gm::erfcinv)},
      {"J0", unary(gm::j0)},
      {"J1", unary(gm::j1)},
      {"Y0", unary(gm::y0)},
      {"Y1", unary(gm::y1)},
      {"Logb", unary(gm::logb)},
      {"Floor", unary([](double x) { return std::floor(x); })},
      {"Ceil", unary([](double x) { return std::ceil(x); })},
      {"Trunc", unary([](double x) { return std::trunc(x); })},
      {"Round", unary([](double x) { return std::round(x); })},
      {"RoundToEven", unary([](double x) { return std::nearbyint(x); })},
      {"Abs", unary([](double x) { return std::fabs(x); })},
      {"Pow", binary(gm::pow)},
      {"Hypot", binary(gm::hypot)},
      {"Atan2", binary(gm::atan2)},
      {"Mod", binary(gm::mod)},
      {"Remainder", binary(gm::remainder)},
      {"Nextafter", binary(gm::nextafter)},
      {"Copysign", binary([](double x, double y) { return std::copysign(x, y); })},
      {"Dim", binary(gm::dim)},
      {"Max", binary(gm::max)},
      {"Min", binary(gm::min)},
      {"Sincos", {"f", "ff", [](V a, R r) { std::tie(r[0].f, r[1].f) = gm::sincos(a[0].f); }}},
      {"Frexp", {"f", "fi", [](V a, R r) { std::tie(r[0].f, r[1].i) = gm::frexp(a[0].f); }}},
      {"Modf", {"f", "ff", [](V a, R r) { std::tie(r[0].f, r[1].f) = gm::modf(a[0].f); }}},
      {"Lgamma", {"f", "fi", [](V a, R r) { std::tie(r[0].f, r[1].i) = gm::lgamma(a[0].f); }}},
      {"Ilogb", {"f", "i", [](V a, R r) { r[0].i = gm::ilogb(a[0].f); }}},
      {"Ldexp", {"fi", "f", [](V a, R r) { r[0].f = gm::ldexp(a[0].f, a[1].i); }}},
      {"Pow10", {"i", "f", [](V a, R r) { r[0].f = gm::pow10(a[0].i); }}},
      {"Jn", {"if", "f", [](V a, R r) { r[0].f = gm::jn(a[0].i, a[1].f); }}},
      {"Yn", {"if", "f", [](V a, R r) { r[0].f = gm::yn(a[0].i, a[1].f); }}},
      {"FMA", {"fff", "f", [](V a, R r) { r[0].f = std::fma(a[0].f, a[1].f, a[2].f); }}},
  };
  return table;
}

Value parse(char kind, const std::string& token) {
  Value v{};
  if (kind == 'f') {
    v.f = std::bit_cast<double>(std::stoull(token, nullptr, 16));
  } else {
    v.i = std::stoll(token);
  }
  return v;
}

std::string show(char kind, Value v) {
  std::ostringstream s;
  if (kind == 'f') {
    s << std::hexfloat << v.f << " (" << std::hex << std::bit_cast<uint64_t>(v.f) << ")";
  } else {
    s << v.i;
  }
  return s.str();
}

// Equal bits, except that any NaN equals any NaN.
bool same(char kind, Value a, Value b) {
  if (kind == 'i') return a.i == b.i;
  if (std::isnan(a.f) && std::isnan(b.f)) return true;
  return std::bit_cast<uint64_t>(a.f) == std::bit_cast<uint64_t>(b.f);
}

struct Mismatches {
  int checked = 0;
  int differing = 0;
  std::string examples;
};

// Checks every line of a table produced by Go, counting differences per function.
std::map<std::string, Mismatches> check(const std::string& file) {
  std::ifstream in(std::string(BRIMVALE_SOURCE_DIR) + "/gointerp/tests/data/math_golden/" + file);
  EXPECT_TRUE(in) << file;
  std::map<std::string, Mismatches> result;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream tokens(line);
    std::string name;
    tokens >> name;
    auto found = functions().find(name);
    if (found == functions().end()) {
      ADD_FAILURE() << "unknown function in table: " << line;
      continue;
    }
    const Function& fn = found->second;
    Value args[3]{}, want[2]{}, got[2]{};
    std::string token;
    for (size_t i = 0; i < fn.in.size(); ++i) tokens >> token, args[i] = parse(fn.in[i], token);
    for (size_t i = 0; i < fn.out.size(); ++i) tokens >> token, want[i] = parse(fn.out[i], token);
    fn.call(args, got);
    Mismatches& m = result[name];
    ++m.checked;
    for (size_t i = 0; i < fn.out.size(); ++i) {
      if (same(fn.out[i], got[i], want[i])) continue;
      if (++m.differing <= 5) {
        m.examples += "\n  " + line + "\n    result " + std::to_string(i) + ": got " + show(fn.out[i], got[i]) +
                      ", Go gives " + show(fn.out[i], want[i]);
      }
      break;
    }
  }
  return result;
}

bool processorHasFma() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx") && __builtin_cpu_supports("fma");
}

// The table was produced on a processor with fused multiply-adds, where Go's Exp uses them.
TEST(MathExact, EveryFunctionMatchesGoBitForBit) {
  if (!processorHasFma()) GTEST_SKIP() << "the table holds Go's results on a processor with FMA";
  auto result = check("golden.txt");
  EXPECT_GE(result.size(), 50u);
  for (const auto& [name, m] : result) {
    EXPECT_EQ(m.differing, 0) << name << ": " << m.differing << " of " << m.checked << " differ" << m.examples;
  }
}

// Go's Exp without FMA, against Go run with FMA switched off (GODEBUG=cpu.fma=off).
TEST(MathExact, ExpWithoutFmaMatchesGo) {
  std::ifstream in(std::string(BRIMVALE_SOURCE_DIR) + "/gointerp/tests/data/math_golden/exp_nofma.txt");
  ASSERT_TRUE(in);
  int checked = 0, differing = 0;
  std::string name, x, want;
  while (in >> name >> x >> want) {
    ++checked;
    double arg = std::bit_cast<double>(std::stoull(x, nullptr, 16));
    double w = std::bit_cast<double>(std::stoull(want, nullptr, 16));
    double got = gm::expWithoutFma(arg);
    if (!(std::isnan(got) && std::isnan(w)) && std::bit_cast<uint64_t>(got) != std::bit_cast<uint64_t>(w)) {
      if (++differing <= 5) ADD_FAILURE() << "Exp(" << x << "): got " << std::hexfloat << got << ", Go gives " << w;
    }
  }
  EXPECT_GT(checked, 1000);
  EXPECT_EQ(differing, 0);
}

std::string readData(const std::string& file) {
  std::ifstream in(std::string(BRIMVALE_SOURCE_DIR) + "/gointerp/tests/data/math_golden/" + file);
  EXPECT_TRUE(in) << file;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Every function of the interpreter's package math, called from a script, prints Go's bits:
// the natives are wired to the right functions, arguments and results included.
TEST(MathExact, ScriptCallingEveryFunctionPrintsWhatGoPrints) {
  if (!processorHasFma()) GTEST_SKIP() << "the expected output is Go's on a processor with FMA";
  testing::Run run = testing::runGo(readData("script.go"));
  ASSERT_EQ(run.compileError, "");
  ASSERT_EQ(run.panic, "");
  EXPECT_EQ(run.out, readData("script.out"));
}

}  // namespace
}  // namespace gointerp::stdlib
