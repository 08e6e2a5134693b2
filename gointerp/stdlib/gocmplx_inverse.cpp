// Package math/cmplx's inverse circular and hyperbolic functions, as Go computes them.
#include <cmath>

#include "gointerp/stdlib/gocmplx_functions.h"
#include "gointerp/stdlib/gocmplx_reduce.h"
#include "gointerp/stdlib/gomath_bits.h"
#include "gointerp/stdlib/gomath_functions.h"

namespace gointerp::stdlib::gocmplx {

namespace gm = gomath;

namespace {
using gomath::detail::kNaN;
constexpr double kPi = 3.14159265358979323846264338327950288;
}  // namespace

// The algorithms below are Go's (package math/cmplx), operation for operation.

Complex asin(Complex x) {
  double re = x.real(), im = x.imag();
  // Inside [-1, 1] on either axis the real functions answer directly, and the zero part keeps its
  // sign.
  if (im == 0 && std::fabs(re) <= 1) return {gm::asin(re), im};
  if (re == 0 && std::fabs(im) <= 1) return {re, gm::asinh(im)};
  if (std::isnan(im)) {
    if (re == 0) return {re, kNaN};
    if (std::isinf(re)) return {kNaN, re};
    return nan();
  }
  if (std::isinf(im)) {
    if (std::isnan(re)) return x;
    if (std::isinf(re)) return {std::copysign(kPi / 4, re), im};
    return {std::copysign(0.0, re), im};
  }
  // NaN and infinite imaginary parts were handled above, so im is finite here and lends only its
  // sign.
  if (std::isinf(re)) return {std::copysign(kPi / 2, re), std::copysign(re, im)};
  // From here on asin(x) = -i * log(i*x + sqrt(1 - x*x)), with the complex sqrt and log of this
  // namespace.
  Complex ct{-im, re};  // i * x
  Complex xx = multiply(x, x);
  Complex x1{1 - xx.real(), -xx.imag()};  // 1 - x*x
  Complex x2 = sqrt(x1);
  Complex w = log(add(ct, x2));
  return {w.imag(), -w.real()};  // -i * w
}

Complex asinh(Complex x) {
  double re = x.real(), im = x.imag();
  if (im == 0 && std::fabs(re) <= 1) return {gm::asinh(re), im};
  if (re == 0 && std::fabs(im) <= 1) return {re, gm::asin(im)};
  if (std::isinf(re)) {
    if (std::isinf(im)) return {re, std::copysign(kPi / 4, im)};
    if (std::isnan(im)) return x;
    return {re, std::copysign(0.0, im)};
  }
  if (std::isnan(re)) {
    if (im == 0) return x;
    if (std::isinf(im)) return {im, re};
    return nan();
  }
  if (std::isinf(im)) return {std::copysign(im, re), std::copysign(kPi / 2, im)};
  // General case: asinh(x) = log(x + sqrt(1 + x*x)).
  Complex xx = multiply(x, x);
  Complex x1{1 + xx.real(), xx.imag()};  // 1 + x*x
  return log(add(x, sqrt(x1)));
}

Complex acos(Complex x) {
  // Special values are settled by asin; this only subtracts from Pi/2.
  Complex w = asin(x);
  return {kPi / 2 - w.real(), -w.imag()};
}

Complex acosh(Complex x) {
  if (x.real() == 0 && x.imag() == 0) return {0, std::copysign(kPi / 2, x.imag())};
  Complex w = acos(x);
  // Picks the factor i or -i that makes the real part non-negative. For 2+0i, acos gives about 0 -
  // 1.317i, so this line returns 1.317 + 0i.
  if (w.imag() <= 0) return {-w.imag(), w.real()};  // i * w
  return {w.imag(), -w.real()};                      // -i * w
}

Complex atan(Complex x) {
  double re = x.real(), im = x.imag();
  if (im == 0) return {gm::atan(re), im};
  if (re == 0 && std::fabs(im) <= 1) return {re, gm::atanh(im)};
  // Must come before the NaN test below, since an infinite part still gives a defined result
  // beside a NaN.
  if (std::isinf(im) || std::isinf(re)) {
    if (std::isnan(re)) return {kNaN, std::copysign(0.0, im)};
    return {std::copysign(kPi / 2, re), std::copysign(0.0, im)};
  }
  if (std::isnan(re) || std::isnan(im)) return nan();
  double x2 = re * re;
  double a = 1 - x2 - im * im;
  if (a == 0) return nan();
  // The real part is half the angle of (1 - |x|², 2*re). For 1+2i, a is -4 and t is 0.5 * atan2(2,
  // -4), about 1.339.
  double t = 0.5 * gm::atan2(2 * re, a);
  double w = reducePi(t);
  t = im - 1;
  double b = x2 + t * t;
  if (b == 0) return nan();
  t = im + 1;
  // Ratio of the squared distances from x to -i and to i; b is zero at i itself. For 1+2i it is 10
  // / 2 = 5, giving an imaginary part of 0.25 * log(5), about 0.402.
  double c = (x2 + t * t) / b;
  return {w, 0.25 * gm::log(c)};
}

Complex atanh(Complex x) {
  Complex z{-x.imag(), x.real()};  // z = i * x
  z = atan(z);
  return {z.imag(), -z.real()};  // z = -i * z
}

}  // namespace gointerp::stdlib::gocmplx
