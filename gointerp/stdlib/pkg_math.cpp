// This file implements package math: natives that compute Go's results bit for bit.
#include <bit>
#include <cmath>
#include <cstring>

#include "gointerp/stdlib/gomath_functions.h"
#include "gointerp/stdlib/packages_list.h"

namespace gointerp::stdlib {

namespace {

using F = double (*)(double);

// Functions from one double to one double go through the table. The rest are registered one by
// one, because they take more arguments, return several results or use other types.
void natives(bind::Registry& r) {
  struct Unary {
    const char* name;
    F f;
  };
  // Rounding, absolute value and square root are exact, so the processor's give Go's results.
  static const Unary unary[] = {
      {"Abs", [](double x) { return std::fabs(x); }},
      {"Acos", gomath::acos},
      {"Acosh", gomath::acosh},
      {"Asin", gomath::asin},
      {"Asinh", gomath::asinh},
      {"Atan", gomath::atan},
      {"Atanh", gomath::atanh},
      {"Cbrt", gomath::cbrt},
      {"Ceil", [](double x) { return std::ceil(x); }},
      {"Cos", gomath::cos},
      {"Cosh", gomath::cosh},
      {"Erf", gomath::erf},
      {"Erfc", gomath::erfc},
      {"Erfcinv", gomath::erfcinv},
      {"Erfinv", gomath::erfinv},
      {"Exp", gomath::exp},
      {"Exp2", gomath::exp2},
      {"Expm1", gomath::expm1},
      {"Floor", [](double x) { return std::floor(x); }},
      {"Gamma", gomath::gamma},
      {"J0", gomath::j0},
      {"J1", gomath::j1},
      {"Log", gomath::log},
      {"Log10", gomath::log10},
      {"Log1p", gomath::log1p},
      {"Log2", gomath::log2},
      {"Logb", gomath::logb},
      {"Round", [](double x) { return std::round(x); }},
      {"RoundToEven", [](double x) { return std::nearbyint(x); }},
      {"Sin", gomath::sin},
      {"Sinh", gomath::sinh},
      {"Sqrt", gomath::sqrt},
      {"Tan", gomath::tan},
      {"Tanh", gomath::tanh},
      {"Trunc", [](double x) { return std::trunc(x); }},
      {"Y0", gomath::y0},
      {"Y1", gomath::y1},
  };
  // Each u.f is a plain function pointer, which is why the lambdas in the table must not capture
  // anything.
  for (const Unary& u : unary) r.fn(u.name, u.f);
  r.fn("Atan2", gomath::atan2);
  // Only the sign bit of s counts, so a negative zero works too: Copysign(3, -0.0) is -3.
  r.fn("Copysign", [](double f, double s) { return std::copysign(f, s); });
  r.fn("Dim", gomath::dim);
  // Rounds once, after the addition; x * y + z written out could round twice and differ in the
  // last bit.
  r.fn("FMA", [](double x, double y, double z) { return std::fma(x, y, z); });
  // The argument arrives as a double and is narrowed to float before its bits are read, then
  // zero-extended: 1.0 gives 0x3F800000.
  r.fn("Float32bits", [](double f) { return uint64_t(std::bit_cast<uint32_t>(float(f))); });
  // Only the low 32 bits of b are used, and widening the float to double is exact: 0x3FC00000
  // gives 1.5.
  r.fn("Float32frombits", [](uint64_t b) { return double(std::bit_cast<float>(uint32_t(b))); });
  r.fn("Float64bits", [](double f) { return std::bit_cast<uint64_t>(f); });
  r.fn("Float64frombits", [](uint64_t b) { return std::bit_cast<double>(b); });
  r.fn("Frexp", [](double f) {
    auto [fr, e] = gomath::frexp(f);
    return std::tuple<double, int64_t>{fr, e};
  });
  r.fn("Hypot", gomath::hypot);
  r.fn("Ilogb", gomath::ilogb);
  // Zero counts as positive, so Inf(0) is positive infinity.
  r.fn("Inf", [](int64_t sign) { return sign >= 0 ? HUGE_VAL : -HUGE_VAL; });
  // A sign of 0 satisfies both halves, so either infinity matches; 1 accepts only the positive one
  // and -1 only the negative one. NaN compares unequal to both and gives false.
  r.fn("IsInf", [](double f, int64_t sign) { return (sign >= 0 && f == HUGE_VAL) || (sign <= 0 && f == -HUGE_VAL); });
  r.fn("IsNaN", [](double f) { return std::isnan(f); });
  r.fn("Jn", gomath::jn);
  r.fn("Ldexp", gomath::ldexp);
  r.fn("Lgamma", [](double x) {
    auto [v, sign] = gomath::lgamma(x);
    return std::tuple<double, int64_t>{v, sign};
  });
  r.fn("Max", gomath::max);
  r.fn("Min", gomath::min);
  r.fn("Mod", gomath::mod);
  r.fn("Modf", [](double f) {
    auto [ip, fr] = gomath::modf(f);
    return std::tuple<double, double>{ip, fr};
  });
  // Built from its bits because the usual C++ quiet NaN ends in 0, not 1, and Float64bits would
  // show the difference.
  r.fn("NaN", [] { return std::bit_cast<double>(uint64_t(0x7FF8000000000001)); });  // Go's NaN bits
  r.fn("Nextafter", gomath::nextafter);
  r.fn("Pow", gomath::pow);
  r.fn("Pow10", gomath::pow10);
  r.fn("Remainder", gomath::remainder);
  // Reads the sign bit instead of comparing with zero, so negative zero gives true, where x < 0
  // would be false.
  r.fn("Signbit", [](double x) { return std::signbit(x) != 0; });
  r.fn("Sincos", [](double x) {
    auto [s, c] = gomath::sincos(x);
    return std::tuple<double, double>{s, c};
  });
  r.fn("Yn", gomath::yn);
}

}  // namespace

PackageSource mathPackage() { return embeddedPackage("math", natives); }

}  // namespace gointerp::stdlib
