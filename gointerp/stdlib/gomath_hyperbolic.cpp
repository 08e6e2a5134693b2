// Go's hyperbolic functions and their inverses, over its Exp, Log and Log1p.
#include "gointerp/stdlib/gomath_bits.h"
#include "gointerp/stdlib/gomath_functions.h"

namespace gointerp::stdlib::gomath {

using namespace detail;

namespace {
// Builds hyperbolic functions from exp, and their inverses from log, log1p and sqrt. The odd
// functions mostly strip the sign, compute on |x| and put it back. Each picks a formula by size: a
// direct one where it is accurate, a short one where small terms vanish in rounding, and a
// rational or log1p form near the point where the direct one would cancel.
constexpr double kLn2 = fromBits(0x3fe62e42fefa39ef);
// This is 2^-28; a smaller x has a square below 2^-56, so asinh and atanh can return x itself.
constexpr double kNearZero = 1.0 / double(1 << 28);
// Above 2^28 the 1 beside x * x is lost in rounding, so the inverse is log(2x). Adding kLn2 to
// log(x) also avoids overflow in 2 * x.
constexpr double kLarge = double(1 << 28);
}  // namespace

double sinh(double x) {
  constexpr double P0 = -0.6307673640497716991184787251e+6, P1 = -0.8991272022039509355398013511e+5;
  constexpr double P2 = -0.2894211355989563807284660366e+4, P3 = -0.2630563213397497062819489e+2;
  constexpr double Q0 = -0.6307673640497716991212077277e+6, Q1 = 0.1521517378790019070696485176e+5;
  constexpr double Q2 = -0.173678953558233699533450911e+3;
  bool sign = false;
  if (x < 0) {
    x = -x;
    sign = true;
  }
  double temp = 0;
  if (x > 21) {
    // Here e^-x is less than one part in 10^18 of e^x and drops out.
    temp = exp(x) * 0.5;
  } else if (x > 0.5) {
    double ex = exp(x);
    temp = (ex - 1 / ex) * 0.5;
  } else {
    // The two exponentials would nearly cancel for small x; this ratio of polynomials in x squared
    // does not.
    double sq = x * x;
    temp = (((P3 * sq + P2) * sq + P1) * sq + P0) * x;
    temp = temp / (((sq + Q2) * sq + Q1) * sq + Q0);
  }
  return sign ? -temp : temp;
}

double cosh(double x) {
  x = abs(x);
  if (x > 21) return exp(x) * 0.5;
  double ex = exp(x);
  // Both terms are positive, so no separate form is needed near zero.
  return (ex + 1 / ex) * 0.5;
}

double tanh(double x) {
  constexpr double P[] = {-9.64399179425052238628e-1, -9.92877231001918586564e1, -1.61468768441708447952e3};
  constexpr double Q[] = {1.12811678491632931402e2, 2.23548839060100448583e3, 4.84406305325125486048e3};
  constexpr double HalfMaxLog = fromBits(0x404601e678fc457b);
  double z = abs(x);
  if (z > HalfMaxLog) return x < 0 ? -1 : 1;
  if (z >= 0.625) {
    double s = exp(2 * z);
    // Equals (s - 1) / (s + 1) with s = e^(2z).
    z = 1 - 2 / (s + 1);
    return x < 0 ? -z : z;
  }
  if (x == 0) return x;
  double s = x * x;
  return x + x * s * ((P[0] * s + P[1]) * s + P[2]) / (((s + Q[0]) * s + Q[1]) * s + Q[2]);
}

double asinh(double x) {
  if (isNaN(x) || isInf(x, 0)) return x;
  bool sign = false;
  if (x < 0) {
    x = -x;
    sign = true;
  }
  double temp = 0;
  if (x > kLarge) {
    temp = log(x) + kLn2;
  } else if (x > 2) {
    // Same as log(x + sqrt(x * x + 1)), with the root rewritten as x plus a small reciprocal.
    temp = log(2 * x + 1 / (sqrt(x * x + 1) + x));
  } else if (x < kNearZero) {
    temp = x;
  } else {
    temp = log1p(x + x * x / (1 + sqrt(1 + x * x)));
  }
  return sign ? -temp : temp;
}

double acosh(double x) {
  if (x < 1 || isNaN(x)) return kNaN;
  if (x == 1) return 0;
  if (x >= kLarge) return log(x) + kLn2;
  if (x > 2) return log(2 * x - 1 / (x + sqrt(x * x - 1)));
  double t = x - 1;
  // With t = x - 1, the root is sqrt(x * x - 1); log1p keeps the digits of a small t.
  return log1p(t + sqrt(2 * t + t * t));
}

double atanh(double x) {
  if (x < -1 || x > 1 || isNaN(x)) return kNaN;
  if (x == 1) return kInf;
  if (x == -1) return -kInf;
  bool sign = false;
  if (x < 0) {
    x = -x;
    sign = true;
  }
  double temp = 0;
  if (x < kNearZero) {
    temp = x;
  } else if (x < 0.5) {
    temp = x + x;
    // Algebraically the same 2x / (1 - x) as in the branch below, split so that the leading 2x
    // stays exact.
    temp = 0.5 * log1p(temp + temp * x / (1 - x));
  } else {
    temp = 0.5 * log1p((x + x) / (1 - x));
  }
  return sign ? -temp : temp;
}

}  // namespace gointerp::stdlib::gomath
