// Go's Asin, Acos, Atan and Atan2: all through its reduced arctangent.
#include "gointerp/stdlib/gomath_bits.h"
#include "gointerp/stdlib/gomath_functions.h"

namespace gointerp::stdlib::gomath {

using namespace detail;

namespace {

// Reduces arcsine, arccosine and both arctangents to one rational approximation on a small range.
// asin turns its argument into a tangent with sqrt and calls satan, acos subtracts asin from Pi /
// 2, and atan2 settles zeros and infinities before passing y / x to atan. satan folds larger
// arguments back and calls xatan.
constexpr double kPi = fromBits(0x400921fb54442d18);
constexpr double kPi2 = fromBits(0x3ff921fb54442d18);
constexpr double kPi4 = fromBits(0x3fe921fb54442d18);
constexpr double k3Pi4 = fromBits(0x4002d97c7f3321d2);

// Go's xatan: the arctangent on [0, 0.66].
double xatan(double x) {
  constexpr double P0 = -8.750608600031904122785e-01, P1 = -1.615753718733365076637e+01;
  constexpr double P2 = -7.500855792314704667340e+01, P3 = -1.228866684490136173410e+02;
  constexpr double P4 = -6.485021904942025371773e+01;
  constexpr double Q0 = +2.485846490142306297962e+01, Q1 = +1.650270098316988542046e+02;
  constexpr double Q2 = +4.328810604912902668951e+02, Q3 = +4.853903996359136964868e+02;
  constexpr double Q4 = +1.945506571482613964425e+02;
  double z = x * x;
  z = z * ((((P0 * z + P1) * z + P2) * z + P3) * z + P4) / (((((z + Q0) * z + Q1) * z + Q2) * z + Q3) * z + Q4);
  // Adding x last keeps the large term exact and confines the rounding to the small correction.
  return x * z + x;
}

// Go's satan: the arctangent of a non-negative argument, reduced to [0, 0.66].
double satan(double x) {
  constexpr double Morebits = 6.123233995736765886130e-17;
  constexpr double HalfMorebits = fromBits(0x3c81a62633145c07);
  constexpr double Tan3pio8 = 2.41421356237309504880;
  if (x <= 0.66) return xatan(x);
  // Uses atan(x) = Pi / 2 - atan(1 / x); Morebits adds back what kPi2 lost in rounding.
  if (x > Tan3pio8) return kPi2 - xatan(1 / x) + Morebits;
  // The quotient runs from about -0.2 to 0.41, so xatan also receives negative values, which its
  // odd form handles.
  return kPi4 + xatan((x - 1) / (x + 1)) + HalfMorebits;
}

}  // namespace

double asin(double x) {
  if (x == 0) return x;
  bool sign = false;
  if (x < 0) {
    x = -x;
    sign = true;
  }
  if (x > 1) return kNaN;
  double temp = sqrt(1 - x * x);
  // Switching at 0.7 keeps the ratio near 1 or below and avoids dividing by zero at x = 1.
  temp = x > 0.7 ? kPi2 - satan(temp / x) : satan(x / temp);
  return sign ? -temp : temp;
}

double acos(double x) { return kPi2 - asin(x); }

double atan(double x) {
  if (x == 0) return x;
  if (x > 0) return satan(x);
  return -satan(-x);
}

double atan2(double y, double x) {
  if (isNaN(y) || isNaN(x)) return kNaN;
  if (y == 0) {
    // The comparison treats -0 as 0, so signbit is needed to send a negative zero to the Pi case.
    if (x >= 0 && !signbit(x)) return copysign(0, y);
    return copysign(kPi, y);
  }
  if (x == 0) return copysign(kPi2, y);
  if (isInf(x, 0)) {
    if (isInf(x, 1)) return isInf(y, 0) ? copysign(kPi4, y) : copysign(0, y);
    return isInf(y, 0) ? copysign(k3Pi4, y) : copysign(kPi, y);
  }
  if (isInf(y, 0)) return copysign(kPi2, y);
  double q = atan(y / x);
  // atan covers the right half plane, so a negative x needs a half turn: atan2(1, -1) goes from
  // -Pi / 4 to 3 Pi / 4.
  if (x < 0) return q <= 0 ? q + kPi : q - kPi;
  return q;
}

}  // namespace gointerp::stdlib::gomath
