// Package math/cmplx's modulus, phase, square root, exponential, logarithms and power, as Go computes them.
#include <cmath>

#include "gointerp/stdlib/gocmplx_functions.h"
#include "gointerp/stdlib/gomath_bits.h"
#include "gointerp/stdlib/gomath_functions.h"

namespace gointerp::stdlib::gocmplx {

namespace gm = gomath;

namespace {
using gomath::detail::kInf;
using gomath::detail::kNaN;
// Factor that turns a natural logarithm into a base 10 one; log10 applies it to both parts.
constexpr double kLog10E = 0x1.bcb7b1526e50ep-2;
}  // namespace

// The algorithms below are Go's (package math/cmplx), operation for operation.

double abs(Complex x) { return gm::hypot(x.real(), x.imag()); }
double phase(Complex x) { return gm::atan2(x.imag(), x.real()); }
std::pair<double, double> polar(Complex x) { return {abs(x), phase(x)}; }

Complex rect(double r, double theta) {
  auto [s, c] = gm::sincos(theta);
  return {r * c, r * s};
}

Complex conj(Complex x) { return {x.real(), -x.imag()}; }
Complex inf() { return {kInf, kInf}; }
Complex nan() { return {kNaN, kNaN}; }

bool isInf(Complex x) { return std::isinf(x.real()) || std::isinf(x.imag()); }

bool isNaN(Complex x) {
  // An infinite part outweighs a NaN one: (Inf, NaN) counts as infinite, not as NaN.
  if (isInf(x)) return false;
  return std::isnan(x.real()) || std::isnan(x.imag());
}

Complex sqrt(Complex x) {
  // On the real axis the sign of a zero imaginary part picks the side of the branch cut: -4 with
  // +0 gives 2i, with -0 gives -2i.
  if (x.imag() == 0) {
    if (x.real() == 0) return {0, x.imag()};
    if (x.real() < 0) return {0, std::copysign(gm::sqrt(-x.real()), x.imag())};
    return {gm::sqrt(x.real()), x.imag()};
  }
  if (std::isinf(x.imag())) return {kInf, x.imag()};
  if (x.real() == 0) {
    if (x.imag() < 0) {
      double r = gm::sqrt(-0.5 * x.imag());
      return {r, -r};
    }
    double r = gm::sqrt(0.5 * x.imag());
    return {r, r};
  }
  double a = x.real();
  double b = x.imag();
  double scale;
  // Rescale to avoid internal overflow or loss of precision.
  if (std::fabs(a) > 4 || std::fabs(b) > 4) {
    // A quarter of the input has half the root, hence the scale of 2; below, a factor of 2^54 is
    // undone by 2^-27.
    a *= 0.25;
    b *= 0.25;
    scale = 2;
  } else {
    a *= 0x1p54;
    b *= 0x1p54;
    scale = 0x1p-27;
  }
  double r = gm::hypot(a, b);
  double t;
  // Each branch adds two non-negative halves, so nothing cancels, and gets the other part by
  // division. For 3+4i, scaling aside, r is 5, t is sqrt(2.5 + 1.5) = 2 and the imaginary part is
  // 2 / 2 = 1.
  if (a > 0) {
    t = gm::sqrt(0.5 * r + 0.5 * a);
    r = scale * std::fabs((0.5 * b) / t);
    t *= scale;
  } else {
    r = gm::sqrt(0.5 * r - 0.5 * a);
    t = scale * std::fabs((0.5 * b) / r);
    r *= scale;
  }
  if (b < 0) return {t, -r};
  return {t, r};
}

Complex exp(Complex x) {
  double re = x.real(), im = x.imag();
  if (std::isinf(re)) {
    // Returned early because Inf times sin(0) would make the imaginary part NaN.
    if (re > 0 && im == 0) return x;
    if (std::isinf(im) || std::isnan(im)) {
      if (re < 0) return {0, std::copysign(0.0, im)};
      return {kInf, kNaN};
    }
  } else if (std::isnan(re)) {
    if (im == 0) return {kNaN, im};
  }
  double r = gm::exp(re);
  auto [s, c] = gm::sincos(im);
  return {r * c, r * s};
}

Complex log(Complex x) { return {gm::log(abs(x)), phase(x)}; }

Complex log10(Complex x) {
  Complex z = log(x);
  return {kLog10E * z.real(), kLog10E * z.imag()};
}

bool powReachesPanic(Complex x, Complex y) {
  // With isNaN(y) false, a NaN real part means that the imaginary part is infinite.
  return x.real() == 0 && x.imag() == 0 && !isNaN(y) && std::isnan(y.real());
}

Complex pow(Complex x, Complex y) {
  if (x.real() == 0 && x.imag() == 0) {  // also true for negative zeros
    if (isNaN(y)) return nan();
    double r = y.real(), i = y.imag();
    if (r == 0) return {1, 0};
    if (r < 0) {
      if (i == 0) return {kInf, 0};
      return inf();
    }
    if (r > 0) return {0, 0};
    return nan();  // Go panics here; see powReachesPanic
  }
  double modulus = abs(x);
  if (modulus == 0) return {0, 0};
  double r = gm::pow(modulus, y.real());
  double arg = phase(x);
  double theta = y.real() * arg;
  // An imaginary exponent scales the modulus by the angle and turns the angle by the log of the
  // modulus. For i to the power i, the modulus is 1 and arg is Pi/2, so the result is exp(-Pi/2),
  // about 0.208.
  if (y.imag() != 0) {
    r *= gm::exp(-y.imag() * arg);
    theta += y.imag() * gm::log(modulus);
  }
  auto [s, c] = gm::sincos(theta);
  return {r * c, r * s};
}

}  // namespace gointerp::stdlib::gocmplx
