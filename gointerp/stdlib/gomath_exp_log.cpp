// Go's exponentials and logarithms: Exp and Log as its amd64 assembly runs them, the rest as its Go code.
#include <immintrin.h>

#include <cmath>

#include "gointerp/stdlib/gomath_bits.h"
#include "gointerp/stdlib/gomath_functions.h"

namespace gointerp::stdlib::gomath {

using namespace detail;

namespace {

// Computes exponentials and logarithms by splitting off a power of two, approximating the function
// on the small remainder and putting the exponent back, in places by editing the bits. exp chooses
// between expWithFma and expWithoutFma; both filter arguments through expSpecial and finish in
// expScale. exp2 finishes in expmulti, and log also serves log10 and log2. Reductions use ln 2 as
// a high and a low part: the product of k and the high part stays exact, and the low part supplies
// the missing digits.
constexpr double kLn2Hi = 6.93147180369123816490e-01;
constexpr double kLn2Lo = 1.90821492927058770002e-10;

// The constants of Go's amd64 exponential.
constexpr double kLog2E = 1.4426950408889634073599246810018920;
// This pair also adds up to ln 2 but is split at another bit than kLn2Hi and kLn2Lo, so halves of
// the two pairs must not be mixed.
constexpr double kLn2U = 0.69314718055966295651160180568695068359375;
constexpr double kLn2L = 0.28235290563031577122588448175013436025525412068e-12;
constexpr double kExpOverflow = 7.09782712893384e+02;
// kT1 to kT8 are 1/1! to 1/8!, the Taylor coefficients of (e**r - 1) / r.
constexpr double kT1 = 1.0, kT2 = 0.5;
constexpr double kT3 = 1.6666666666666666667e-1, kT4 = 4.1666666666666666667e-2;
constexpr double kT5 = 8.3333333333333333333e-3, kT6 = 1.3888888888888888889e-3;
constexpr double kT7 = 1.9841269841269841270e-4, kT8 = 2.4801587301587301587e-5;

// Rounds to the nearest int32 as CVTSD2SL does; out of range gives the minimum.
inline int32_t roundToInt32(double x) { return _mm_cvtsd_si32(_mm_set_sd(x)); }

// Scales fr by 2**k as the assembly's tail does (k unbiased).
inline double expScale(double fr, int32_t k) {
  int32_t biased = k + 0x3FF;
  if (biased <= 0) {
    if (biased < -52) return 0;
    // A subnormal scale cannot be encoded as one normal factor, so it is applied in two. For k =
    // -1030, biased is -7: fr takes 2**-8 here and 2**-1022 below. The first product is exact, so
    // rounding happens once.
    fr *= fromBits(uint64_t(uint32_t(biased + 0x3FE)) << 52);
    biased = 1;
  } else if (biased >= 0x7FF) {
    return kInf;
  }
  return fr * fromBits(uint64_t(uint32_t(biased)) << 52);
}

// Non-finite x and overflow, shared by both paths; returns false when x needs computing.
inline bool expSpecial(double x, double& result) {
  uint64_t b = bitsOf(x);
  // With the sign masked off, one comparison catches infinities and NaN. Negative infinity gives
  // 0; positive infinity and NaN come back unchanged.
  if ((b & ~kSignMask) >= 0x7FF0000000000000) {
    result = b == 0xFFF0000000000000 ? 0.0 : x;
    return true;
  }
  if (x > kExpOverflow) {
    result = kInf;
    return true;
  }
  return false;
}

// The target attribute lets this compile without FMA build flags, so it must run only on
// processors that have AVX and FMA. Callers filter non-finite x first.
__attribute__((target("avx,fma"))) double expFused(double x, int32_t k) {
  double kd = double(k);
  double r = __builtin_fma(-kd, kLn2U, x);
  r = __builtin_fma(-kd, kLn2L, r);
  r *= 0.0625;
  double p = kT8;
  p = __builtin_fma(p, r, kT7);
  p = __builtin_fma(p, r, kT6);
  p = __builtin_fma(p, r, kT5);
  p = __builtin_fma(p, r, kT4);
  p = __builtin_fma(p, r, kT3);
  p = __builtin_fma(p, r, kT2);
  p = __builtin_fma(p, r, kT1);
  r *= p;
  // If r is e**t - 1, then r * (r + 2) is e**(2t) - 1. Three doublings here and a fourth below
  // undo the division by 16; leaving out the 1 until the end preserves the low bits of r.
  for (int i = 0; i < 3; ++i) r *= r + 2.0;
  r = __builtin_fma(r, r + 2.0, 1.0);
  return expScale(r, k);
}

// Go decides once at startup whether Exp uses fused multiply-adds; so do we, on first use, so
// that callers from other static initializers see the same choice.
bool useFma() {
  static const bool fma = [] {
    // Needed before the query below when this runs ahead of the library's constructors, as it can
    // from a static initializer.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx") && __builtin_cpu_supports("fma");
  }();
  return fma;
}

// expmulti returns e**r * 2**k where r = hi - lo and |r| <= ln(2)/2.
double expmulti(double hi, double lo, int64_t k) {
  constexpr double P1 = 1.66666666666666657415e-01;
  constexpr double P2 = -2.77777777770155933842e-03;
  constexpr double P3 = 6.61375632143793436117e-05;
  constexpr double P4 = -1.65339022054652515390e-06;
  constexpr double P5 = 4.13813679705723846039e-08;
  double r = hi - lo;
  double t = r * r;
  double c = r - t * (P1 + t * (P2 + t * (P3 + t * (P4 + t * P5))));
  // Equals 1 + r + r * c / (2 - c), but hi and lo enter separately so that the rounding in r = hi
  // - lo is not carried into the sum.
  double y = 1 - ((lo - (r * c) / (2 - c)) - hi);
  return ldexp(y, k);
}

}  // namespace

// Go's amd64 assembly exponential, without fused multiply-adds.
double expWithoutFma(double x) {
  double special = 0;
  if (expSpecial(x, special)) return special;
  // For x = 10 the product is 14.43, so k = 14, the remainder is 0.2959, and a sixteenth of it is
  // 0.0185. For x = -1e10 the conversion yields the int32 minimum, and expScale returns 0 whatever
  // fr has become.
  int32_t k = roundToInt32(kLog2E * x);
  double kd = double(k);
  double r = x - kd * kLn2U;
  r = r - kd * kLn2L;
  r *= 0.0625;
  double p = kT8 * r + kT7;
  p = p * r + kT6;
  p = p * r + kT5;
  p = p * r + kT4;
  p = p * r + kT3;
  p = p * r + kT2;
  p = p * r + kT1;
  r *= p;
  for (int i = 0; i < 4; ++i) r *= 2.0 + r;
  return expScale(r + 1.0, k);
}

// Go's amd64 assembly exponential on processors with fused multiply-adds.
double expWithFma(double x) {
  double special = 0;
  if (expSpecial(x, special)) return special;
  return expFused(x, roundToInt32(kLog2E * x));
}

double exp(double x) { return useFma() ? expWithFma(x) : expWithoutFma(x); }

// Go's exp2 algorithm.
double exp2(double x) {
  constexpr double Overflow = 1.0239999999999999e+03;
  constexpr double Underflow = -1.0740e+03;
  if (isNaN(x) || isInf(x, 1)) return x;
  if (isInf(x, -1)) return 0;
  if (x > Overflow) return kInf;
  if (x < Underflow) return 0;
  int64_t k = 0;
  if (x > 0) {
    // The conversion truncates toward zero, so adding or subtracting 0.5 rounds to nearest and
    // keeps |t| within 0.5, as expmulti's bound requires. For 3.7, k is 4 and t is -0.3.
    k = int64_t(x + 0.5);
  } else if (x < 0) {
    k = int64_t(x - 0.5);
  }
  double t = x - double(k);
  double hi = t * kLn2Hi;
  double lo = -t * kLn2Lo;
  return expmulti(hi, lo, k);
}

// Go's expm1 algorithm.
double expm1(double x) {
  constexpr double Othreshold = 7.09782712893383973096e+02;
  constexpr double Ln2X56 = 3.88162421113569373274e+01;
  constexpr double Ln2HalfX3 = 1.03972077083991796413e+00;
  constexpr double Ln2Half = 3.46573590279972654709e-01;
  constexpr double InvLn2 = 1.44269504088896338700e+00;
  constexpr double Tiny = 1.0 / double(uint64_t(1) << 54);
  constexpr double Q1 = -3.33333333333331316428e-02;
  constexpr double Q2 = 1.58730158725481460165e-03;
  constexpr double Q3 = -7.93650757867487942473e-05;
  constexpr double Q4 = 4.00821782732936239552e-06;
  constexpr double Q5 = -2.01099218183624371326e-07;

  if (isInf(x, 1) || isNaN(x)) return x;
  if (isInf(x, -1)) return -1;
  double absx = x;
  bool sign = false;
  if (x < 0) {
    absx = -absx;
    sign = true;
  }
  if (absx >= Ln2X56) {
    // Below -56 * ln 2, e**x is too small to move the result off -1.
    if (sign) return -1;
    if (absx >= Othreshold) return kInf;
  }
  double c = 0;
  int64_t k = 0;
  if (absx > Ln2Half) {
    double hi = 0, lo = 0;
    // Under 1.5 * ln 2 the nearest multiple is plus or minus one, so no multiplication is needed.
    if (absx < Ln2HalfX3) {
      if (!sign) {
        hi = x - kLn2Hi;
        lo = kLn2Lo;
        k = 1;
      } else {
        hi = x + kLn2Hi;
        lo = -kLn2Lo;
        k = -1;
      }
    } else {
      k = !sign ? int64_t(InvLn2 * x + 0.5) : int64_t(InvLn2 * x - 0.5);
      double t = double(k);
      hi = x - t * kLn2Hi;
      lo = t * kLn2Lo;
    }
    x = hi - lo;
    // Captures the rounding error of x = hi - lo, which is folded into e further down.
    c = (hi - x) - lo;
  } else if (absx < Tiny) {
    return x;
  } else {
    k = 0;
  }
  double hfx = 0.5 * x;
  double hxs = x * hfx;
  double r1 = 1 + hxs * (Q1 + hxs * (Q2 + hxs * (Q3 + hxs * (Q4 + hxs * Q5))));
  double t = 3 - r1 * hfx;
  double e = hxs * ((r1 - t) / (6.0 - x * t));
  if (k == 0) return x - (x * e - hxs);
  e = (x * (e - c) - c);
  e -= hxs;
  if (k == -1) return 0.5 * (x - e) - 0.5;
  if (k == 1) {
    if (x < -0.25) return -2 * (e - (x + 0.5));
    return 1 + 2 * (x - e);
  }
  if (k <= -2 || k > 56) {
    double y = 1 - (e - x);
    // Adding k to the exponent field multiplies by 2**k. A negative k works through unsigned
    // wraparound, and y is close enough to 1 for the field to stay in range.
    y = fromBits(bitsOf(y) + (uint64_t(k) << 52));
    return y - 1;
  }
  if (k < 20) {
    // Builds 1 - 2**-k, which subtracts the 1 before scaling. For k = 3, 2**53 >> 3 is 2**50, and
    // the bits 0x3fec000000000000 are 0.875.
    double t1 = fromBits(0x3ff0000000000000 - (uint64_t(0x20000000000000) >> unsigned(k)));
    double y = t1 - (e - x);
    return fromBits(bitsOf(y) + (uint64_t(k) << 52));
  }
  t = fromBits(uint64_t(0x3ff - k) << 52);
  double y = x - (e + t);
  y++;
  return fromBits(bitsOf(y) + (uint64_t(k) << 52));
}

// Go's amd64 assembly logarithm: the exponent is taken from the bits as they are, subnormals included.
double log(double x) {
  constexpr double HSqrt2 = 7.07106781186547524401e-01;
  constexpr double L1 = 6.666666666666735130e-01, L2 = 3.999999999940941908e-01;
  constexpr double L3 = 2.857142874366239149e-01, L4 = 2.222219843214978396e-01;
  constexpr double L5 = 1.818357216161805012e-01, L6 = 1.531383769920937332e-01;
  constexpr double L7 = 1.479819860511658591e-01;
  uint64_t b = bitsOf(x);
  // Zero is tested before the sign bit, so -0.0 gives -Inf and not NaN.
  if ((b & ~kSignMask) == 0) return -kInf;
  if (int64_t(b) < 0) return kNaN;
  if (b >= 0x7FF0000000000000) return x;
  double f1 = fromBits((b & kFracMask) | 0x3FE0000000000000);
  double k = double(int32_t((b >> 52) & 0x7FF) - 0x3FE);
  // Moves f1 from [0.5, 1) to about [0.707, 1.414] without a branch, so f stays small. For x = 10,
  // f1 = 0.625 doubles to 1.25 and k drops from 4 to 3: 3 * ln 2 + log(1.25) = 2.3026.
  double step = f1 <= HSqrt2 ? 1.0 : 0.0;
  k -= step;
  f1 *= step + 1.0;
  double f = f1 - 1.0;
  double s = f / (2.0 + f);
  double s2 = s * s;
  double s4 = s2 * s2;
  double t1 = s2 * (L1 + s4 * (L3 + s4 * (L5 + s4 * L7)));
  double t2 = s4 * (L2 + s4 * (L4 + s4 * L6));
  double R = t1 + t2;
  double hfsq = 0.5 * f * f;
  return k * kLn2Hi - ((hfsq - (s * (hfsq + R) + k * kLn2Lo)) - f);
}

double log10(double x) {
  constexpr double InvLn10 = fromBits(0x3fdbcb7b1526e50e);
  return log(x) * InvLn10;
}

// Go's log2 algorithm: exact for powers of two.
double log2(double x) {
  constexpr double InvLn2 = fromBits(0x3ff71547652b82fe);
  auto [frac, e] = frexp(x);
  // A power of two has the fraction 0.5, so 8 = 0.5 * 2**4 returns exactly 3 without going through
  // a rounded logarithm.
  if (frac == 0.5) return double(e - 1);
  return log(frac) * InvLn2 + double(e);
}

// Go's log1p algorithm.
double log1p(double x) {
  constexpr double Sqrt2M1 = 4.142135623730950488017e-01;
  constexpr double Sqrt2HalfM1 = -2.928932188134524755992e-01;
  constexpr double Small = 1.0 / double(1 << 29);
  constexpr double Tiny = 1.0 / double(uint64_t(1) << 54);
  constexpr double Two53 = double(uint64_t(1) << 53);
  constexpr double Lp1 = 6.666666666666735130e-01, Lp2 = 3.999999999940941908e-01;
  constexpr double Lp3 = 2.857142874366239149e-01, Lp4 = 2.222219843214978396e-01;
  constexpr double Lp5 = 1.818357216161805012e-01, Lp6 = 1.531383769920937332e-01;
  constexpr double Lp7 = 1.479819860511658591e-01;

  if (x < -1 || isNaN(x)) return kNaN;
  if (x == -1) return -kInf;
  if (isInf(x, 1)) return kInf;
  double absx = abs(x);
  double f = 0;
  uint64_t iu = 0;
  // A nonzero k means the argument still needs reducing. It becomes 0 when 1 + x already lies
  // between sqrt(1/2) and sqrt(2); iu = 1 then just keeps the iu == 0 path from being taken.
  int64_t k = 1;
  if (absx < Sqrt2M1) {
    if (absx < Small) {
      if (absx < Tiny) return x;
      return x - x * x * 0.5;
    }
    if (x > Sqrt2HalfM1) {
      k = 0;
      f = x;
      iu = 1;
    }
  }
  double c = 0;
  if (k != 0) {
    double u = 0;
    if (absx < Two53) {
      u = 1.0 + x;
      iu = bitsOf(u);
      k = int64_t((iu >> 52) - 1023);
      // Recovers what 1.0 + x rounded away, with the order of subtraction chosen by size. Dividing
      // by u turns it into a correction to log(u).
      c = k > 0 ? 1.0 - (u - x) : x - (u - 1.0);
      c /= u;
    } else {
      u = x;
      iu = bitsOf(u);
      k = int64_t((iu >> 52) - 1023);
      c = 0;
    }
    iu &= 0x000fffffffffffff;
    // The constant is the fraction field of sqrt(2). From there up, u is halved and k raised,
    // which keeps u between about 0.707 and 1.414.
    if (iu < 0x0006a09e667f3bcd) {
      u = fromBits(iu | 0x3ff0000000000000);
    } else {
      k++;
      u = fromBits(iu | 0x3fe0000000000000);
      iu = (0x0010000000000000 - iu) >> 2;
    }
    f = u - 1.0;
  }
  double hfsq = 0.5 * f * f;
  double kd = double(k);
  // iu is 0 when u is 1 or within three last-place steps below it, so f is zero or tiny and a
  // short series is enough.
  if (iu == 0) {
    if (f == 0) {
      if (k == 0) return 0;
      c += kd * kLn2Lo;
      return kd * kLn2Hi + c;
    }
    double R = hfsq * (1.0 - 0.66666666666666666 * f);
    if (k == 0) return f - R;
    return kd * kLn2Hi - ((R - (kd * kLn2Lo + c)) - f);
  }
  double s = f / (2.0 + f);
  double z = s * s;
  double R = z * (Lp1 + z * (Lp2 + z * (Lp3 + z * (Lp4 + z * (Lp5 + z * (Lp6 + z * Lp7))))));
  if (k == 0) return f - (hfsq - s * (hfsq + R));
  // Sums as log does, with the correction c added to the low part of k * ln 2 so that it meets
  // terms of similar size.
  return kd * kLn2Hi - ((hfsq - (s * (hfsq + R) + (kd * kLn2Lo + c))) - f);
}

}  // namespace gointerp::stdlib::gomath
