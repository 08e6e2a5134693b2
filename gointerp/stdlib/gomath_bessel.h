// Constants shared by the ports of Go's Bessel functions.
#pragma once

#include "gointerp/stdlib/gomath_bits.h"

namespace gointerp::stdlib::gomath::detail {

constexpr double kInvSqrtPi = fromBits(0x3fe20dd750429b6d);
constexpr double kTwoOverPi = fromBits(0x3fe45f306dc9c883);
constexpr double kTwo129 = 0x1p129;
constexpr double kTwo302 = 0x1p302;

// The coefficients of one term of the asymptotic expansion for x >= 2: numerator and
// denominator tables for x >= 8, >= 4.5454, >= 2.8571 and below (Go's *R8/*S8 ... *R2/*S2).
struct AsymptoticTerm {
  const double* r[4];
  const double* s[4];
  int sTerms;  // 5 or 6 denominator coefficients
};

// r(z) / s(z) with z = 1/x², Horner from the innermost coefficient as Go writes it out.
inline double asymptoticRatio(const AsymptoticTerm& t, double x) {
  const int range = x >= 8 ? 0 : x >= 4.5454 ? 1 : x >= 2.8571 ? 2 : 3;
  const double* p = t.r[range];
  const double* q = t.s[range];
  const double z = 1 / (x * x);
  double r = p[5];
  for (int i = 4; i >= 0; --i) r = p[i] + z * r;
  double s = q[t.sTerms - 1];
  for (int i = t.sTerms - 2; i >= 0; --i) s = q[i] + z * s;
  s = 1 + z * s;
  return r / s;
}

}  // namespace gointerp::stdlib::gomath::detail
