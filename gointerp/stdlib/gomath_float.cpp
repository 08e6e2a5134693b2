// Go's functions on a float's parts and pairs: Frexp, Ldexp, Modf, Mod, Remainder, Nextafter, Max, Min, Cbrt, Hypot...
#include <cmath>

#include "gointerp/stdlib/gomath_bits.h"
#include "gointerp/stdlib/gomath_functions.h"

namespace gointerp::stdlib::gomath {

using namespace detail;

// Splits doubles into exponent and fraction through their bit patterns, and builds remainders,
// neighbours, extremes and roots on top. frexp and ldexp run normalize first and add the exponent
// it hands back, so a subnormal goes through the same bit steps as a normal value. mod is built on
// that pair, and remainder on mod. No state is shared. Zeros, infinities and NaN leave frexp and
// ldexp early because their exponent fields do not describe a scaled fraction.
std::pair<double, int64_t> frexp(double f) {
  if (f == 0 || isInf(f, 0) || isNaN(f)) return {f, 0};
  auto [y, e] = normalize(f);
  uint64_t x = bitsOf(y);
  e += int64_t((x >> kShift) & kMask) - kBias + 1;
  x &= ~(kMask << kShift);
  // An exponent field of kBias - 1 puts the fraction in [0.5, 1), which is why e got the extra 1:
  // 8 becomes 0.5 and 4.
  x |= uint64_t(-1 + kBias) << kShift;
  return {fromBits(x), e};
}

// Go's ldexp: subnormal results are scaled from a normal one, so they round as Go's do.
double ldexp(double frac, int64_t exp) {
  if (frac == 0 || isInf(frac, 0) || isNaN(frac)) return frac;
  auto [y, e] = normalize(frac);
  exp += e;
  uint64_t x = bitsOf(y);
  exp += int64_t((x >> kShift) & kMask) - kBias;
  // An exponent of exactly -1075 goes on, since such a value may still round up to the smallest
  // subnormal.
  if (exp < -1075) return copysign(0, y);
  if (exp > 1023) return y < 0 ? -kInf : kInf;
  double m = 1;
  if (exp < -1022) {
    // Builds a normal number 2^53 too large and lets the final multiplication round once. For
    // ldexp(1, -1074), exp becomes -1021 and m brings the result back to 2^-1074.
    exp += 53;
    m = 1.0 / double(uint64_t(1) << 53);
  }
  x &= ~(kMask << kShift);
  x |= uint64_t(exp + kBias) << kShift;
  return m * fromBits(x);
}

std::pair<double, double> modf(double f) {
  if (f < 1) {
    if (f < 0) {
      // Working on -f gives both parts the sign of f: -3.25 yields -3 and -0.25.
      auto [i, fr] = modf(-f);
      return {-i, -fr};
    }
    if (f == 0) return {f, f};
    return {0.0, f};
  }
  uint64_t x = bitsOf(f);
  uint64_t e = ((x >> kShift) & kMask) - kBias;
  // Clears the bits below the binary point. For 3.25, e is 1, so the low 51 bits go and 3 remains.
  // From e = 52 up there are no fraction bits, and the shift would be out of range.
  if (e < 64 - 12) x &= ~((uint64_t(1) << (64 - 12 - e)) - 1);
  double i = fromBits(x);
  return {i, f - i};
}

// Go's mod: repeated subtraction of scaled y, exact at every step.
double mod(double x, double y) {
  if (y == 0 || isInf(x, 0) || isNaN(x) || isNaN(y)) return kNaN;
  y = abs(y);
  auto [yfr, yexp] = frexp(y);
  double r = x < 0 ? -x : x;
  while (r >= y) {
    auto [rfr, rexp] = frexp(r);
    // Keeps the scaled y from exceeding r. For mod(7, 2), 4 is subtracted, then 2, leaving 1.
    if (rfr < yfr) rexp = rexp - 1;
    r = r - ldexp(y, rexp - yexp);
  }
  return x < 0 ? -r : r;
}

double remainder(double x, double y) {
  constexpr double Tiny = 4.45014771701440276618e-308;
  constexpr double HalfMax = kMaxFloat64 / 2;
  if (isNaN(x) || isNaN(y) || isInf(x, 0) || y == 0) return kNaN;
  if (isInf(y, 0)) return x;
  bool sign = false;
  if (x < 0) {
    x = -x;
    sign = true;
  }
  if (y < 0) y = -y;
  if (x == y) return sign ? -0.0 : 0.0;
  // Reducing by 2y rather than y keeps the parity of the quotient, which ties need. Above HalfMax
  // the doubling would overflow.
  if (y <= HalfMax) x = mod(x, y + y);
  if (y < Tiny) {
    // Halving so small a y could drop its last bit, so x is doubled instead.
    if (x + x > y) {
      x -= y;
      if (x + x >= y) x -= y;
    }
  } else {
    double yHalf = 0.5 * y;
    if (x > yHalf) {
      x -= y;
      // Using > above and >= here sends ties to the even quotient: remainder(1, 2) stays 1, while
      // remainder(3, 2) goes 3, 1, -1.
      if (x >= yHalf) x -= y;
    }
  }
  return sign ? -x : x;
}

double nextafter(double x, double y) {
  if (isNaN(x) || isNaN(y)) return kNaN;
  if (x == y) return x;
  if (x == 0) return copysign(fromBits(1), y);
  // Adding one to the bits raises the magnitude whatever the sign, so this is the step away from
  // zero; the largest finite value steps to infinity.
  if ((y > x) == (x > 0)) return fromBits(bitsOf(x) + 1);
  return fromBits(bitsOf(x) - 1);
}

namespace {
// The caller must have excluded zero, infinities and NaN.
int64_t ilogbFinite(double x) {
  auto [y, e] = normalize(x);
  return int64_t((bitsOf(y) >> kShift) & kMask) - kBias + e;
}
}  // namespace

int64_t ilogb(double x) {
  if (x == 0) return INT32_MIN;
  if (isNaN(x) || isInf(x, 0)) return INT32_MAX;
  return ilogbFinite(x);
}

double logb(double x) {
  if (x == 0) return -kInf;
  if (isInf(x, 0)) return kInf;
  if (isNaN(x)) return x;
  return double(ilogbFinite(x));
}

// Go's Max and Min: infinities win over NaN, and zeros are ordered by sign.
double max(double x, double y) {
  if (isInf(x, 1) || isInf(y, 1)) return kInf;
  if (isNaN(x) || isNaN(y)) return kNaN;
  if (x == 0 && x == y) return signbit(x) ? y : x;
  return x > y ? x : y;
}

double min(double x, double y) {
  if (isInf(x, -1) || isInf(y, -1)) return -kInf;
  if (isNaN(x) || isNaN(y)) return kNaN;
  if (x == 0 && x == y) return signbit(x) ? x : y;
  return x < y ? x : y;
}

double dim(double x, double y) {
  double v = x - y;
  // NaN fails the comparison and is returned, so dim of two equal infinities is NaN.
  return v <= 0 ? 0 : v;
}

// Go's cbrt algorithm.
double cbrt(double x) {
  constexpr uint64_t B1 = 715094163;
  constexpr uint64_t B2 = 696219795;
  constexpr double C = 5.42857142857142815906e-01;
  constexpr double D = -7.05306122448979611050e-01;
  constexpr double E = 1.41428571428571436819e+00;
  constexpr double F = 1.60714285714285720630e+00;
  constexpr double G = 3.57142857142857150787e-01;
  constexpr double SmallestNormal = 2.22507385850720138309e-308;
  if (x == 0 || isNaN(x) || isInf(x, 0)) return x;
  bool sign = false;
  if (x < 0) {
    x = -x;
    sign = true;
  }
  // Dividing the bits by three roughly divides the exponent by three; B1 restores the share of the
  // bias lost that way.
  double t = fromBits(bitsOf(x) / 3 + (B1 << 32));
  if (x < SmallestNormal) {
    // A subnormal has no usable exponent field, so x is scaled by 2^54 first. B2 is lower than B1
    // by 18 exponent steps, undoing the cube root of that scale.
    t = double(uint64_t(1) << 54);
    t *= x;
    t = fromBits(bitsOf(t) / 3 + (B2 << 32));
  }
  double r = t * t / x;
  double s = C + r * t;
  t *= G + F / (s + E + D / s);
  // Drops the low 30 bits and rounds up, leaving t short enough for t * t to be exact in the
  // Newton step below.
  t = fromBits((bitsOf(t) & (uint64_t(0xFFFFFFFFC) << 28)) + (uint64_t(1) << 30));
  s = t * t;
  r = x / s;
  double w = t + t;
  r = (r - t) / (w + r);
  t = t + t * r;
  return sign ? -t : t;
}

// Go's amd64 assembly hypot: max * sqrt(1 + (min/max)**2).
double hypot(double p, double q) {
  uint64_t pb = bitsOf(p) & ~kSignMask;
  uint64_t qb = bitsOf(q) & ~kSignMask;
  constexpr uint64_t kInfBits = 0x7FF0000000000000;
  if (pb >= kInfBits || qb >= kInfBits) {
    // Infinity is tested before NaN, so hypot(Inf, NaN) is infinite.
    if (pb == kInfBits || qb == kInfBits) return kInf;
    return kNaN;
  }
  // Two zeros would otherwise divide 0 by 0.
  if ((pb | qb) == 0) return 0;
  double a = fromBits(pb), b = fromBits(qb);
  double big = a > b ? a : b;
  double small = a > b ? b : a;
  // The ratio is at most 1, so squaring cannot overflow: 3e200 and 4e200 give 0.75, then 1.25 *
  // 4e200 = 5e200.
  double r = small / big;
  return big * std::sqrt(r * r + 1.0);
}

// Go compiles Sqrt to the processor's correctly rounded square root.
double sqrt(double x) { return std::sqrt(x); }

}  // namespace gointerp::stdlib::gomath
