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

std::string dataPath(const std::string& file) {
  return std::string(BRIMVALE_SOURCE_DIR) + "/gointerp/tests/data/math_golden/" + file;
}

// A line's function and arguments, which identify it.
std::string callOf(const std::string& line) {
  std::istringstream tokens(line);
  std::string name, token;
  tokens >> name;
  auto found = functions().find(name);
  if (found == functions().end()) return line;
  std::string key = name;
  for (size_t i = 0; i < found->second.in.size() && tokens >> token; ++i) key += " " + token;
  return key;
}

// Checks every line of a table produced by Go, counting differences per function; a line of
// `replacements` with the same call takes the place of the table's.
std::map<std::string, Mismatches> check(const std::string& file, const std::string& replacementsFile = "") {
  std::map<std::string, std::string> replacements;
  if (!replacementsFile.empty()) {
    std::ifstream r(dataPath(replacementsFile));
    EXPECT_TRUE(r) << replacementsFile;
    for (std::string line; std::getline(r, line);) replacements[callOf(line)] = line;
  }
  std::ifstream in(dataPath(file));
  EXPECT_TRUE(in) << file;
  std::map<std::string, Mismatches> result;
  std::string line;
  while (std::getline(in, line)) {
    if (auto replaced = replacements.find(callOf(line)); replaced != replacements.end()) line = replaced->second;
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

// Go's Exp uses fused multiply-adds where the processor has them, and so do Go's results that
// depend on it; golden_nofma.txt holds the results Go gives without them where they differ.
TEST(MathExact, EveryFunctionMatchesGoBitForBit) {
  auto result = check("golden.txt", processorHasFma() ? "" : "golden_nofma.txt");
  EXPECT_GE(result.size(), 50u);
  for (const auto& [name, m] : result) {
    EXPECT_EQ(m.differing, 0) << name << ": " << m.differing << " of " << m.checked << " differ" << m.examples;
  }
}

// Both ways Go's Exp runs, whichever processor runs the tests (Go run with GODEBUG=cpu.fma=off
// gives the second table).
TEST(MathExact, ExpWithAndWithoutFmaMatchGo) {
  std::vector<std::pair<std::string, double (*)(double)>> paths = {{"exp_nofma.txt", gm::expWithoutFma}};
  if (processorHasFma()) paths.emplace_back("golden.txt", gm::expWithFma);
  for (const auto& [file, exp] : paths) {
    std::ifstream in(dataPath(file));
    ASSERT_TRUE(in) << file;
    int checked = 0, differing = 0;
    for (std::string line; std::getline(in, line);) {
      if (!line.starts_with("Exp ")) continue;
      std::istringstream tokens(line.substr(4));
      std::string x, want;
      tokens >> x >> want;
      ++checked;
      Value got{.f = exp(parse('f', x).f)};
      if (!same('f', got, parse('f', want)) && ++differing <= 5) {
        ADD_FAILURE() << file << ": Exp(" << x << ") gives " << show('f', got) << ", Go " << want;
      }
    }
    EXPECT_GT(checked, 1000) << file;
    EXPECT_EQ(differing, 0) << file;
  }
}

std::string readData(const std::string& file) {
  std::ifstream in(dataPath(file));
  EXPECT_TRUE(in) << file;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Every function of the interpreter's package math, called from a script, prints Go's bits:
// the natives are wired to the right functions, arguments and results included.
TEST(MathExact, ScriptCallingEveryFunctionPrintsWhatGoPrints) {
  testing::Run run = testing::runGo(readData("script.go"));
  ASSERT_EQ(run.compileError, "");
  ASSERT_EQ(run.panic, "");
  EXPECT_EQ(run.out, readData(processorHasFma() ? "script.out" : "script_nofma.out"));
}

}  // namespace
}  // namespace gointerp::stdlib
