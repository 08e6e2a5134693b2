// Go's Pow and Pow10: powers by repeated squaring of the fraction, and by table.
#include "gointerp/stdlib/gomath_bits.h"
#include "gointerp/stdlib/gomath_functions.h"

namespace gointerp::stdlib::gomath {

using namespace detail;

namespace {

// Raises numbers to powers by keeping a fraction and a binary exponent apart until ldexp joins
// them. pow settles special values first, takes the fractional part of y through exp and log, and
// the whole part by squaring; modf serves both that split and the odd-integer test that decides
// signs. pow10 reads tables instead.
bool isOddInt(double x) {
  auto [xi, xf] = modf(x);
  return xf == 0 && (toInt(xi) & 1) == 1;
}

constexpr double kPow10[] = {
    1e00, 1e01, 1e02, 1e03, 1e04, 1e05, 1e06, 1e07, 1e08, 1e09, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
    1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22, 1e23, 1e24, 1e25, 1e26, 1e27, 1e28, 1e29, 1e30, 1e31,
};
constexpr double kPow10Pos32[] = {1e00, 1e32, 1e64, 1e96, 1e128, 1e160, 1e192, 1e224, 1e256, 1e288};
constexpr double kPow10Neg32[] = {1e-00, 1e-32, 1e-64, 1e-96, 1e-128, 1e-160, 1e-192, 1e-224, 1e-256, 1e-288, 1e-320};

}  // namespace

// Go's pow algorithm.
double pow(double x, double y) {
  if (y == 0 || x == 1) return 1;
  if (y == 1) return x;
  if (isNaN(x) || isNaN(y)) return kNaN;
  if (x == 0) {
    if (y < 0) return isOddInt(y) ? copysign(kInf, x) : kInf;
    if (y > 0) return isOddInt(y) ? x : 0;
  } else if (isInf(y, 0)) {
    if (x == -1) return 1;
    if ((abs(x) < 1) == isInf(y, 1)) return 0;
    return kInf;
  } else if (isInf(x, 0)) {
    // The reciprocal is -0, so the zero branch above settles the sign: pow(-Inf, 3) becomes
    // pow(-0, -3), which is -Inf.
    if (isInf(x, -1)) return pow(1 / x, -y);
    if (y < 0) return 0;
    if (y > 0) return kInf;
  } else if (y == 0.5) {
    return sqrt(x);
  } else if (y == -0.5) {
    return 1 / sqrt(x);
  }

  auto [yi, yf] = modf(abs(y));
  if (yf != 0 && x < 0) return kNaN;
  // Such a y does not fit the int64_t loop counter.
  if (yi >= 9223372036854775808.0) {
    if (x == -1) return 1;
    if ((abs(x) < 1) == (y > 0)) return 0;
    return kInf;
  }

  double a1 = 1.0;
  int64_t ae = 0;
  if (yf != 0) {
    if (yf > 0.5) {
      // Keeps yf within one half of zero: 2.75 becomes 3 and -0.25.
      yf--;
      yi++;
    }
    a1 = exp(yf * log(x));
  }

  auto [x1, xe] = frexp(x);
  for (int64_t i = int64_t(yi); i != 0; i >>= 1) {
    if (xe < -(1 << 12) || (1 << 12) < xe) {
      // The result is already out of range, so ldexp will saturate; stopping also keeps xe from
      // overflowing.
      ae += xe;
      break;
    }
    if ((i & 1) == 1) {
      a1 *= x1;
      ae += xe;
    }
    x1 *= x1;
    xe <<= 1;
    // Holds x1 in [0.5, 1). For 3^5, a1 goes 0.75, 0.474609375 and ae 2, 9, giving 243.
    if (x1 < .5) {
      x1 += x1;
      xe--;
    }
  }

  if (y < 0) {
    a1 = 1 / a1;
    ae = -ae;
  }
  return ldexp(a1, ae);
}

double pow10(int64_t n) {
  if (0 <= n && n <= 308) return kPow10Pos32[n / 32] * kPow10[n % 32];
  // For -323 this is 1e-320 / 1e3.
  if (-323 <= n && n <= 0) return kPow10Neg32[-n / 32] / kPow10[-n % 32];
  return n > 0 ? kInf : 0;
}

}  // namespace gointerp::stdlib::gomath
