// Package math/cmplx's circular and hyperbolic sine, cosine, tangent and cotangent, as Go computes them.
#include <cmath>

#include "gointerp/stdlib/gocmplx_functions.h"
#include "gointerp/stdlib/gocmplx_reduce.h"
#include "gointerp/stdlib/gomath_bits.h"
#include "gointerp/stdlib/gomath_functions.h"

namespace gointerp::stdlib::gocmplx {

namespace gm = gomath;

namespace {

using gomath::detail::kInf;
using gomath::detail::kNaN;

// The algorithms below are Go's (package math/cmplx), operation for operation.

std::pair<double, double> sinhcosh(double x) {
  // Near zero the two exponentials below nearly cancel in the sine, so the real functions are
  // called instead.
  if (std::fabs(x) <= 0.5) return {gm::sinh(x), gm::cosh(x)};
  double e = gm::exp(x);
  // Taken before e is halved; one exponential thus serves both results.
  double ei = 0.5 / e;
  e *= 0.5;
  return {e - ei, e + ei};
}

// Taylor series of cosh(2y) - cos(2x), for when the two nearly cancel.
double tanSeries(Complex z) {
  constexpr double kMachineEpsilon = 1.0 / 0x1p53;
  double x = std::fabs(2 * z.real());
  double y = std::fabs(2 * z.imag());
  // Reducing by Pi rather than 2*Pi serves both callers. In tan the sum nearly cancels when 2*re
  // is near an odd multiple of Pi, where the cosine flips sign and the sum becomes this
  // difference; in cot 2*re is then near an even multiple.
  x = reducePi(x);
  x = x * x;
  y = y * y;
  // Each pass adds two terms, (y² + x²)/2! and then (y⁴ - x⁴)/4! in the first; f holds the running
  // factorial and x2 and y2 the powers.
  double x2 = 1, y2 = 1, f = 1, rn = 0, d = 0;
  for (;;) {
    rn++;
    f *= rn;
    rn++;
    f *= rn;
    x2 *= x;
    y2 *= y;
    double t = y2 + x2;
    t /= f;
    d += t;

    rn++;
    f *= rn;
    rn++;
    f *= rn;
    x2 *= x;
    y2 *= y;
    t = y2 - x2;
    t /= f;
    d += t;
    // Written as a negated test so that a NaN ratio also ends the loop: for z = 0, t / d is 0 / 0
    // and the sum returned is 0.
    if (!(std::fabs(t / d) > kMachineEpsilon)) break;
  }
  return d;
}

}  // namespace

Complex sin(Complex x) {
  double re = x.real(), im = x.imag();
  if (im == 0 && (std::isinf(re) || std::isnan(re))) return {kNaN, im};
  if (std::isinf(im)) {
    // At re = 0 the product sin(0) * Inf would be NaN, so the input is returned as it stands.
    if (re == 0) return x;
    if (std::isinf(re) || std::isnan(re)) return {kNaN, im};
  } else if (re == 0 && std::isnan(im)) {
    return x;
  }
  auto [s, c] = gm::sincos(re);
  auto [sh, ch] = sinhcosh(im);
  // sin(a+bi) = sin(a)cosh(b) + i*cos(a)sinh(b); the other three functions combine the same four
  // factors.
  return {s * ch, c * sh};
}

Complex sinh(Complex x) {
  double re = x.real(), im = x.imag();
  if (re == 0 && (std::isinf(im) || std::isnan(im))) return {re, kNaN};
  if (std::isinf(re)) {
    if (im == 0) return x;
    if (std::isinf(im) || std::isnan(im)) return {re, kNaN};
  } else if (im == 0 && std::isnan(re)) {
    return {kNaN, im};
  }
  auto [s, c] = gm::sincos(im);
  auto [sh, ch] = sinhcosh(re);
  return {c * sh, s * ch};
}

Complex cos(Complex x) {
  double re = x.real(), im = x.imag();
  // The product of two zeros only works out the sign of the zero imaginary part.
  if (im == 0 && (std::isinf(re) || std::isnan(re))) return {kNaN, -im * std::copysign(0.0, re)};
  if (std::isinf(im)) {
    if (re == 0) return {kInf, -re * std::copysign(0.0, im)};
    if (std::isinf(re) || std::isnan(re)) return {kInf, kNaN};
  } else if (re == 0 && std::isnan(im)) {
    return {kNaN, 0};
  }
  auto [s, c] = gm::sincos(re);
  auto [sh, ch] = sinhcosh(im);
  return {c * ch, -s * sh};
}

Complex cosh(Complex x) {
  double re = x.real(), im = x.imag();
  if (re == 0 && (std::isinf(im) || std::isnan(im))) return {kNaN, re * std::copysign(0.0, im)};
  if (std::isinf(re)) {
    if (im == 0) return {kInf, im * std::copysign(0.0, re)};
    if (std::isinf(im) || std::isnan(im)) return {kInf, kNaN};
  } else if (im == 0 && std::isnan(re)) {
    return {kNaN, im};
  }
  auto [s, c] = gm::sincos(im);
  auto [sh, ch] = sinhcosh(re);
  return {c * ch, s * sh};
}

Complex tan(Complex x) {
  double re = x.real(), im = x.imag();
  if (std::isinf(im)) {
    if (std::isinf(re) || std::isnan(re)) return {std::copysign(0.0, re), std::copysign(1.0, im)};
    // Far from the real axis tan tends to i or -i; the real part is a zero with the sign of
    // sin(2*re).
    return {std::copysign(0.0, gm::sin(2 * re)), std::copysign(1.0, im)};
  }
  if (re == 0 && std::isnan(im)) return x;
  double d = gm::cos(2 * re) + gm::cosh(2 * im);
  // A small d has lost digits to cancellation, so the series computes it afresh.
  if (std::fabs(d) < 0.25) d = tanSeries(x);
  // A pole, or a point too close to tell from one; dividing would mix infinities and NaNs.
  if (d == 0) return inf();
  return {gm::sin(2 * re) / d, gm::sinh(2 * im) / d};
}

Complex tanh(Complex x) {
  double re = x.real(), im = x.imag();
  if (std::isinf(re)) {
    // The sine of an infinite angle would be NaN, so the zero takes its sign from im itself.
    if (std::isinf(im) || std::isnan(im)) return {std::copysign(1.0, re), std::copysign(0.0, im)};
    return {std::copysign(1.0, re), std::copysign(0.0, gm::sin(2 * im))};
  }
  if (im == 0 && std::isnan(re)) return x;
  double d = gm::cosh(2 * re) + gm::cos(2 * im);
  if (d == 0) return inf();
  return {gm::sinh(2 * re) / d, gm::sin(2 * im) / d};
}

Complex cot(Complex x) {
  double d = gm::cosh(2 * x.imag()) - gm::cos(2 * x.real());
  // At x = 0 both the difference and the series are 0, which leads to the infinite result below.
  if (std::fabs(d) < 0.25) d = tanSeries(x);
  if (d == 0) return inf();
  return {gm::sin(2 * x.real()) / d, -gm::sinh(2 * x.imag()) / d};
}

}  // namespace gointerp::stdlib::gocmplx
