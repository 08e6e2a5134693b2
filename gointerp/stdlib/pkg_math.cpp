// This file implements package math over the C library, with Go's special cases where they differ.
#include <bit>
#include <cmath>
#include <cstring>

#include "gointerp/stdlib/packages_list.h"

namespace gointerp::stdlib {

namespace {

constexpr std::string_view kSource = R"(package math

const (
	E       = 2.71828182845904523536028747135266249775724709369995957496696763
	Pi      = 3.14159265358979323846264338327950288419716939937510582097494459
	Phi     = 1.61803398874989484820458683436563811772030917980576286213544862
	Sqrt2   = 1.41421356237309504880168872420969807856967187537694807317667974
	SqrtE   = 1.64872127070012814684865078831848753187517602327924880779911236
	SqrtPi  = 1.77245385090551602729816748334114518279754945612238712821380779
	SqrtPhi = 1.27201964951406896425242246173749149171560804184009624861664038
	Ln2     = 0.693147180559945309417232121458176568075500134360255254120680009
	Log2E   = 1 / Ln2
	Ln10    = 2.30258509299404568401799145468436420760110148862877297603332790
	Log10E  = 1 / Ln10
)

const (
	MaxFloat32             = 0x1p127 * (1 + (1 - 0x1p-23))
	SmallestNonzeroFloat32 = 0x1p-126 * 0x1p-23
	MaxFloat64             = 0x1p1023 * (1 + (1 - 0x1p-52))
	SmallestNonzeroFloat64 = 0x1p-1022 * 0x1p-52
)

const (
	intSize = 64

	MaxInt    = 1<<(intSize-1) - 1
	MinInt    = -1 << (intSize - 1)
	MaxInt8   = 1<<7 - 1
	MinInt8   = -1 << 7
	MaxInt16  = 1<<15 - 1
	MinInt16  = -1 << 15
	MaxInt32  = 1<<31 - 1
	MinInt32  = -1 << 31
	MaxInt64  = 1<<63 - 1
	MinInt64  = -1 << 63
	MaxUint   = 1<<intSize - 1
	MaxUint8  = 1<<8 - 1
	MaxUint16 = 1<<16 - 1
	MaxUint32 = 1<<32 - 1
	MaxUint64 = 1<<64 - 1
)

func Abs(x float64) float64
func Acos(x float64) float64
func Acosh(x float64) float64
func Asin(x float64) float64
func Asinh(x float64) float64
func Atan(x float64) float64
func Atan2(y, x float64) float64
func Atanh(x float64) float64
func Cbrt(x float64) float64
func Ceil(x float64) float64
func Copysign(f, sign float64) float64
func Cos(x float64) float64
func Cosh(x float64) float64
func Dim(x, y float64) float64
func Erf(x float64) float64
func Erfc(x float64) float64
func Exp(x float64) float64
func Exp2(x float64) float64
func Expm1(x float64) float64
func FMA(x, y, z float64) float64
func Float32bits(f float32) uint32
func Float32frombits(b uint32) float32
func Float64bits(f float64) uint64
func Float64frombits(b uint64) float64
func Floor(x float64) float64
func Frexp(f float64) (frac float64, exp int)
func Gamma(x float64) float64
func Hypot(p, q float64) float64
func Ilogb(x float64) int
func Inf(sign int) float64
func IsInf(f float64, sign int) bool
func IsNaN(f float64) (is bool)
func Ldexp(frac float64, exp int) float64
func Lgamma(x float64) (lgamma float64, sign int)
func Log(x float64) float64
func Log10(x float64) float64
func Log1p(x float64) float64
func Log2(x float64) float64
func Logb(x float64) float64
func Max(x, y float64) float64
func Min(x, y float64) float64
func Mod(x, y float64) float64
func Modf(f float64) (int float64, frac float64)
func NaN() float64
func Nextafter(x, y float64) (r float64)
func Pow(x, y float64) float64
func Pow10(n int) float64
func Remainder(x, y float64) float64
func Round(x float64) float64
func RoundToEven(x float64) float64
func Signbit(x float64) bool
func Sin(x float64) float64
func Sincos(x float64) (sin, cos float64)
func Sinh(x float64) float64
func Sqrt(x float64) float64
func Tan(x float64) float64
func Tanh(x float64) float64
func Trunc(x float64) float64
)";

using F = double (*)(double);

double goMax(double x, double y) {
  if (std::isinf(x) && x > 0) return x;
  if (std::isinf(y) && y > 0) return y;
  if (std::isnan(x) || std::isnan(y)) return NAN;
  if (x == 0 && x == y) return std::signbit(x) ? y : x;
  return x > y ? x : y;
}

double goMin(double x, double y) {
  if (std::isinf(x) && x < 0) return x;
  if (std::isinf(y) && y < 0) return y;
  if (std::isnan(x) || std::isnan(y)) return NAN;
  if (x == 0 && x == y) return std::signbit(x) ? x : y;
  return x < y ? x : y;
}

// The C library's cube root may miss exact cubes by one unit in the last place.
double cbrt(double x) {
  double r = std::cbrt(x);
  double n = std::nearbyint(r);
  return n * n * n == x ? n : r;
}

double goPow(double x, double y) {
  // Go: Pow(-1, ±Inf) = 1 and Pow(x, ±0) = 1 as C; Pow(1, y) = 1 even for NaN y, as C.
  return std::pow(x, y);
}

void natives(bind::Registry& r) {
  struct Unary {
    const char* name;
    F f;
  };
  static const Unary unary[] = {
      {"Abs", [](double x) { return std::fabs(x); }},    {"Acos", [](double x) { return std::acos(x); }},
      {"Acosh", [](double x) { return std::acosh(x); }}, {"Asin", [](double x) { return std::asin(x); }},
      {"Asinh", [](double x) { return std::asinh(x); }}, {"Atan", [](double x) { return std::atan(x); }},
      {"Atanh", [](double x) { return std::atanh(x); }}, {"Cbrt", cbrt},
      {"Ceil", [](double x) { return std::ceil(x); }},   {"Cos", [](double x) { return std::cos(x); }},
      {"Cosh", [](double x) { return std::cosh(x); }},   {"Erf", [](double x) { return std::erf(x); }},
      {"Erfc", [](double x) { return std::erfc(x); }},   {"Exp", [](double x) { return std::exp(x); }},
      {"Exp2", [](double x) { return std::exp2(x); }},   {"Expm1", [](double x) { return std::expm1(x); }},
      {"Floor", [](double x) { return std::floor(x); }}, {"Gamma", [](double x) { return std::tgamma(x); }},
      {"Log", [](double x) { return std::log(x); }},     {"Log10", [](double x) { return std::log10(x); }},
      {"Log1p", [](double x) { return std::log1p(x); }}, {"Log2", [](double x) { return std::log2(x); }},
      {"Logb", [](double x) { return std::logb(x); }},   {"Round", [](double x) { return std::round(x); }},
      {"RoundToEven", [](double x) { return std::nearbyint(x); }},
      {"Sin", [](double x) { return std::sin(x); }},     {"Sinh", [](double x) { return std::sinh(x); }},
      {"Sqrt", [](double x) { return std::sqrt(x); }},   {"Tan", [](double x) { return std::tan(x); }},
      {"Tanh", [](double x) { return std::tanh(x); }},   {"Trunc", [](double x) { return std::trunc(x); }},
  };
  for (const Unary& u : unary) r.fn(u.name, u.f);
  r.fn("Atan2", [](double y, double x) { return std::atan2(y, x); });
  r.fn("Copysign", [](double f, double s) { return std::copysign(f, s); });
  r.fn("Dim", [](double x, double y) {
    double v = x - y;
    return v <= 0 ? 0.0 : v;
  });
  r.fn("FMA", [](double x, double y, double z) { return std::fma(x, y, z); });
  r.fn("Float32bits", [](double f) { return uint64_t(std::bit_cast<uint32_t>(float(f))); });
  r.fn("Float32frombits", [](uint64_t b) { return double(std::bit_cast<float>(uint32_t(b))); });
  r.fn("Float64bits", [](double f) { return std::bit_cast<uint64_t>(f); });
  r.fn("Float64frombits", [](uint64_t b) { return std::bit_cast<double>(b); });
  r.fn("Frexp", [](double f) {
    int e = 0;
    double fr = std::frexp(f, &e);
    return std::tuple<double, int64_t>{fr, e};
  });
  r.fn("Hypot", [](double p, double q) { return std::hypot(p, q); });
  r.fn("Ilogb", [](double x) { return int64_t(std::ilogb(x)); });
  r.fn("Inf", [](int64_t sign) { return sign >= 0 ? HUGE_VAL : -HUGE_VAL; });
  r.fn("IsInf", [](double f, int64_t sign) {
    return (sign >= 0 && f == HUGE_VAL) || (sign <= 0 && f == -HUGE_VAL);
  });
  r.fn("IsNaN", [](double f) { return std::isnan(f); });
  r.fn("Ldexp", [](double fr, int64_t e) { return std::ldexp(fr, int(std::clamp<int64_t>(e, -100000, 100000))); });
  r.fn("Lgamma", [](double x) {
    int sign = 1;
    double v = lgamma_r(x, &sign);
    return std::tuple<double, int64_t>{v, sign};
  });
  r.fn("Max", goMax);
  r.fn("Min", goMin);
  r.fn("Mod", [](double x, double y) { return std::fmod(x, y); });
  r.fn("Modf", [](double f) {
    double ip = 0;
    double fr = std::modf(f, &ip);
    return std::tuple<double, double>{ip, fr};
  });
  r.fn("NaN", [] { return double(NAN); });
  r.fn("Nextafter", [](double x, double y) { return std::nextafter(x, y); });
  r.fn("Pow", goPow);
  r.fn("Pow10", [](int64_t n) {
    if (n < -323) return 0.0;
    if (n > 308) return double(HUGE_VAL);
    return std::pow(10.0, double(n));
  });
  r.fn("Remainder", [](double x, double y) { return std::remainder(x, y); });
  r.fn("Signbit", [](double x) { return std::signbit(x) != 0; });
  r.fn("Sincos", [](double x) { return std::tuple<double, double>{std::sin(x), std::cos(x)}; });
}

}  // namespace

PackageSource mathPackage() { return {"math", kSource, natives}; }

}  // namespace gointerp::stdlib
