// Go's Gamma and Lgamma: Stirling's formula and rational approximations, as Go computes them.
#include <cmath>

#include "gointerp/stdlib/gomath_bits.h"
#include "gointerp/stdlib/gomath_functions.h"

namespace gointerp::stdlib::gomath {

using namespace detail;

namespace {

// Computes the gamma function and the logarithm of its absolute value, the latter paired with a
// sign. gamma moves small arguments into [2, 3) by the recurrence and evaluates a ratio of
// polynomials there; beyond 33 in magnitude it uses stirling, with the reflection formula for
// negative x. lgamma works on |x| by intervals, each with its own coefficients, and corrects for a
// negative argument at the end through sinPi. The tables are read-only, and their order matters:
// the kGam tables run from the highest power down, the kLgam tables from the lowest up.
constexpr double kPi = fromBits(0x400921fb54442d18);

// Numerator for gamma, evaluated at x - 2 once x lies between 2 and 3; kGamQ is the matching
// denominator.
constexpr double kGamP[] = {1.60119522476751861407e-04, 1.19135147006586384913e-03, 1.04213797561761569935e-02,
                            4.76367800457137231464e-02, 2.07448227648435975150e-01, 4.94214826801497100753e-01,
                            9.99999999999999996796e-01};
constexpr double kGamQ[] = {-2.31581873324120129819e-05, 5.39605580493303397842e-04, -4.45641913851797240494e-03,
                            1.18139785222060435552e-02,  3.58236398605498653373e-02, -2.34591795718243348568e-01,
                            7.14304917030273074085e-02,  1.00000000000000000320e+00};
// Correction series in 1 / x for stirling.
constexpr double kGamS[] = {7.87311395793093628397e-04, -2.29549961613378126380e-04, -2.68132617805781232825e-03,
                            3.47222221605458667310e-03, 8.33333333333482257126e-02};

// Go's stirling: Gamma(x) as the product of the two results, for x > 33.
std::pair<double, double> stirling(double x) {
  // The product is infinite here, which the reflection branch of gamma turns into a zero.
  if (x > 200) return {kInf, 1};
  constexpr double SqrtTwoPi = 2.506628274631000502417;
  constexpr double MaxStirling = 143.01608;
  double w = 1 / x;
  w = 1 + w * ((((kGamS[0] * w + kGamS[1]) * w + kGamS[2]) * w + kGamS[3]) * w + kGamS[4]);
  double y1 = exp(x);
  double y2 = 1.0;
  if (x > MaxStirling) {
    // x^(x - 0.5) would overflow in this range, so its square root v is used twice: once as y1 and
    // once, divided by e^x, in y2. The caller decides how to combine the halves.
    double v = pow(x, 0.5 * x - 0.25);
    y2 = v / y1;
    y1 = v;
  } else {
    y1 = pow(x, x - 0.5) / y1;
  }
  return {y1, SqrtTwoPi * w * y2};
}

bool isNegInt(double x) {
  // The fraction of negative infinity comes out as NaN, so it does not count as an integer and
  // callers test for it separately.
  if (x < 0) return modf(x).second == 0;
  return false;
}

constexpr double kLgamA[] = {7.72156649015328655494e-02, 3.22467033424113591611e-01, 6.73523010531292681824e-02,
                             2.05808084325167332806e-02, 7.38555086081402883957e-03, 2.89051383673415629091e-03,
                             1.19270763183362067845e-03, 5.10069792153511336608e-04, 2.20862790713908385557e-04,
                             1.08011567247583939954e-04, 2.52144565451257326939e-05, 4.48640949618915160150e-05};
constexpr double kLgamR[] = {1.0,
                             1.39200533467621045958e+00,
                             7.21935547567138069525e-01,
                             1.71933865632803078993e-01,
                             1.86459191715652901344e-02,
                             7.77942496381893596434e-04,
                             7.32668430744625636189e-06};
constexpr double kLgamS[] = {-7.72156649015328655494e-02, 2.14982415960608852501e-01, 3.25778796408930981787e-01,
                             1.46350472652464452805e-01,  2.66422703033638609560e-02, 1.84028451407337715652e-03,
                             3.19475326584100867617e-05};
constexpr double kLgamT[] = {4.83836122723810047042e-01,  -1.47587722994593911752e-01, 6.46249402391333854778e-02,
                             -3.27885410759859649565e-02, 1.79706750811820387126e-02,  -1.03142241298341437450e-02,
                             6.10053870246291332635e-03,  -3.68452016781138256760e-03, 2.25964780900612472250e-03,
                             -1.40346469989232843813e-03, 8.81081882437654011382e-04,  -5.38595305356740546715e-04,
                             3.15632070903625950361e-04,  -3.12754168375120860518e-04, 3.35529192635519073543e-04};
constexpr double kLgamU[] = {-7.72156649015328655494e-02, 6.32827064025093366517e-01, 1.45492250137234768737e+00,
                             9.77717527963372745603e-01,  2.28963728064692451092e-01, 1.33810918536787660377e-02};
constexpr double kLgamV[] = {1.0,
                             2.45597793713041134822e+00,
                             2.12848976379893395361e+00,
                             7.69285150456672783825e-01,
                             1.04222645593369134254e-01,
                             3.21709242282423911810e-03};
constexpr double kLgamW[] = {4.18938533204672725052e-01, 8.33333333333329678849e-02,  -2.77777777728775536470e-03,
                             7.93650558643019558500e-04, -5.95187557450339963135e-04, 8.36339918996282139126e-04,
                             -1.63092934096575273989e-03};

// Go's sinPi: sin(Pi x) for x > 0, exact at the integers.
double sinPi(double x) {
  constexpr double Two52 = double(uint64_t(1) << 52);
  constexpr double Two53 = double(uint64_t(1) << 53);
  // The value returned is the sine with its sign flipped, here and at the end. lgamma relies on
  // this when it reads the sign of gamma from it.
  if (x < 0.25) return -sin(kPi * x);
  double z = std::floor(x);
  int64_t n = 0;
  if (z != x) {
    x = mod(x, 2);
    // After the reduction x is in [0, 2) and n is its quarter, 0 to 7. For 2.75, x becomes 0.75
    // and n is 3, giving sin(Pi * 0.25).
    n = int64_t(x * 4);
  } else {
    if (x >= Two53) {
      // Doubles this large are even integers, where the sine is zero.
      x = 0;
      n = 0;
    } else {
      // Adding 2^52 moves the units digit into the lowest bit of the pattern, so the next line can
      // read the parity.
      if (x < Two52) z = x + Two52;
      n = int64_t(1 & bitsOf(z));
      x = double(n);
      // Odd integers reach case 4 with x = 1 and even ones case 0 with x = 0. Both take the sine
      // of exactly 0, so the caller can detect a pole by comparing with zero.
      n <<= 2;
    }
  }
  // Each case shifts x to the nearest multiple of one half, so sin and cos see arguments no larger
  // than about Pi / 4.
  switch (n) {
    case 0:
      x = sin(kPi * x);
      break;
    case 1:
    case 2:
      x = cos(kPi * (0.5 - x));
      break;
    case 3:
    case 4:
      x = sin(kPi * (1 - x));
      break;
    case 5:
    case 6:
      x = -cos(kPi * (x - 1.5));
      break;
    default:
      x = sin(kPi * (x - 2));
  }
  return -x;
}

}  // namespace

// Go's Gamma algorithm.
double gamma(double x) {
  constexpr double Euler = 0.57721566490153286060651209008240243104215933593992;
  if (isNegInt(x) || isInf(x, -1) || isNaN(x)) return kNaN;
  if (isInf(x, 1)) return kInf;
  // The two zeros lie on opposite sides of a pole, so the sign of zero picks the infinity.
  if (x == 0) return signbit(x) ? -kInf : kInf;
  double q = abs(x);
  double p = std::floor(q);
  if (q > 33) {
    if (x >= 0) {
      auto [y1, y2] = stirling(x);
      return y1 * y2;
    }
    int signgam = 1;
    // Gamma is negative between -1 and 0 and changes sign at each pole, so an even floor of |x|
    // means a negative result.
    if ((toInt(p) & 1) == 0) signgam = -1;
    double z = q - p;
    if (z > 0.5) {
      // Measures from the nearest integer, which keeps the argument of sin within Pi / 2. The
      // difference may turn negative; abs below removes that sign.
      p = p + 1;
      z = q - p;
    }
    z = q * sin(kPi * z);
    if (z == 0) return signgam >= 0 ? kInf : -kInf;
    auto [sq1, sq2] = stirling(q);
    double absz = abs(z);
    double d = absz * sq1 * sq2;
    if (isInf(d, 0)) {
      // The product overflowed, but the quotient may still be a subnormal, so the factors are
      // divided out one at a time.
      z = kPi / absz / sq1 / sq2;
    } else {
      z = kPi / d;
    }
    return double(signgam) * z;
  }
  double z = 1.0;
  // Near zero, gamma(x) is close to 1 / (x * (1 + Euler * x)). The capture is by reference, so the
  // call sees x and z as the loops have left them.
  auto small = [&] {
    if (x == 0) return kInf;
    return z / ((1 + Euler * x) * x);
  };
  // Uses gamma(x) = (x - 1) * gamma(x - 1). For 5, z grows 4, 12, 24 while x falls to 2, and 24 is
  // returned without the polynomials.
  while (x >= 3) {
    x = x - 1;
    z = z * x;
  }
  // Runs the recurrence the other way, dividing by x before raising it. Integers were rejected
  // earlier, and arguments close to zero leave through small.
  while (x < 0) {
    if (x > -1e-09) return small();
    z = z / x;
    x = x + 1;
  }
  // For 0.5, z becomes 2 and then 1.3333 while x climbs to 2.5.
  while (x < 2) {
    if (x < 1e-09) return small();
    z = z / x;
    x = x + 1;
  }
  if (x == 2) return z;
  x = x - 2;
  p = (((((x * kGamP[0] + kGamP[1]) * x + kGamP[2]) * x + kGamP[3]) * x + kGamP[4]) * x + kGamP[5]) * x + kGamP[6];
  q = ((((((x * kGamQ[0] + kGamQ[1]) * x + kGamQ[2]) * x + kGamQ[3]) * x + kGamQ[4]) * x + kGamQ[5]) * x + kGamQ[6]) *
          x +
      kGamQ[7];
  return z * p / q;
}

// Go's Lgamma algorithm.
std::pair<double, int64_t> lgamma(double x) {
  constexpr double Ymin = 1.461632144968362245;
  // These sums are given as bit patterns because adding doubles would round at each step and might
  // select a neighbouring threshold.
  constexpr double YminM1P027 = fromBits(0x3fe76987d0eaed22);  // Ymin - 1 + 0.27
  constexpr double YminM1M027 = fromBits(0x3fc88766f1c02f69);  // Ymin - 1 - 0.27
  constexpr double YminP027 = fromBits(0x3ffbb4c3e8757691);    // Ymin + 0.27
  constexpr double YminM027 = fromBits(0x3ff310ecde3805ed);    // Ymin - 0.27
  constexpr double Two52 = double(uint64_t(1) << 52);
  constexpr double Two58 = double(uint64_t(1) << 58);
  // This is 2^-70, made in two divisions because a 64-bit shift cannot reach 70.
  constexpr double Tiny = 1.0 / double(uint64_t(1) << 63) / double(1 << 7);
  constexpr double Tc = 1.46163214496836224576e+00;
  constexpr double TcM1 = fromBits(0x3fdd8b618d5af8fc);  // Tc - 1
  constexpr double Tf = -1.21486290535849611461e-01;
  constexpr double Tt = -3.63867699703950536541e-18;
  (void)Ymin;

  int64_t sign = 1;
  if (isNaN(x) || isInf(x, 0)) return {x, sign};
  if (x == 0) return {kInf, sign};
  bool neg = false;
  if (x < 0) {
    x = -x;
    neg = true;
  }
  // So close to zero, |gamma(x)| is 1 / |x| to within rounding.
  if (x < Tiny) {
    if (neg) sign = -1;
    return {-log(x), sign};
  }
  double nadj = 0;
  if (neg) {
    // Doubles of this size have no fraction, so a negative one is a pole.
    if (x >= Two52) return {kInf, sign};
    double t = sinPi(x);
    if (t == 0) return {kInf, sign};
    // Reflection: |gamma(-x)| equals Pi / (|x * sin(Pi x)| * gamma(x)). This is the log of the
    // part without gamma(x); the last step subtracts lg from it.
    nadj = log(kPi / abs(t * x));
    if (t < 0) sign = -1;
  }
  double lg = 0;
  if (x == 1 || x == 2) {
    return {0, sign};
  } else if (x < 2) {
    double y = 0;
    int i = 0;
    if (x <= 0.9) {
      // Uses log gamma(x) = log gamma(x + 1) - log(x), so both halves share the three polynomials
      // below, with y measured from 2, from the minimum near 1.4616, or from 1. For 0.5, y is
      // about 0.038 and i is 1.
      lg = -log(x);
      if (x >= YminM1P027) {
        y = 1 - x;
        i = 0;
      } else if (x >= YminM1M027) {
        y = x - TcM1;
        i = 1;
      } else {
        y = x;
        i = 2;
      }
    } else {
      lg = 0;
      if (x >= YminP027) {
        y = 2 - x;
        i = 0;
      } else if (x >= YminM027) {
        y = x - Tc;
        i = 1;
      } else {
        y = x - 1;
        i = 2;
      }
    }
    if (i == 0) {
      double z = y * y;
      // Even and odd coefficients are summed separately in y squared, then joined as y * p1 + p2.
      // The grouping affects rounding and must be kept.
      double p1 = kLgamA[0] + z * (kLgamA[2] + z * (kLgamA[4] + z * (kLgamA[6] + z * (kLgamA[8] + z * kLgamA[10]))));
      double p2 =
          z * (kLgamA[1] + z * (+kLgamA[3] + z * (kLgamA[5] + z * (kLgamA[7] + z * (kLgamA[9] + z * kLgamA[11])))));
      double p = y * p1 + p2;
      lg += (p - 0.5 * y);
    } else if (i == 1) {
      double z = y * y;
      double w = z * y;
      // Here the coefficients go in three strands, in powers of y cubed. At y = 0 the sum reduces
      // to Tf - Tt, a value and its small correction.
      double p1 = kLgamT[0] + w * (kLgamT[3] + w * (kLgamT[6] + w * (kLgamT[9] + w * kLgamT[12])));
      double p2 = kLgamT[1] + w * (kLgamT[4] + w * (kLgamT[7] + w * (kLgamT[10] + w * kLgamT[13])));
      double p3 = kLgamT[2] + w * (kLgamT[5] + w * (kLgamT[8] + w * (kLgamT[11] + w * kLgamT[14])));
      double p = z * p1 - (Tt - w * (p2 + y * p3));
      lg += (Tf + p);
    } else {
      // The factor y makes the result vanish as x approaches 1.
      double p1 =
          y * (kLgamU[0] + y * (kLgamU[1] + y * (kLgamU[2] + y * (kLgamU[3] + y * (kLgamU[4] + y * kLgamU[5])))));
      double p2 = 1 + y * (kLgamV[1] + y * (kLgamV[2] + y * (kLgamV[3] + y * (kLgamV[4] + y * kLgamV[5]))));
      lg += (-0.5 * y + p1 / p2);
    }
  } else if (x < 8) {
    // i is 2 to 7 and y the remaining fraction. The rational part gives log gamma(2 + y), and the
    // switch multiplies up the rest.
    int64_t i = int64_t(x);
    double y = x - double(i);
    double p =
        y * (kLgamS[0] +
             y * (kLgamS[1] + y * (kLgamS[2] + y * (kLgamS[3] + y * (kLgamS[4] + y * (kLgamS[5] + y * kLgamS[6]))))));
    double q =
        1 + y * (kLgamR[1] + y * (kLgamR[2] + y * (kLgamR[3] + y * (kLgamR[4] + y * (kLgamR[5] + y * kLgamR[6])))));
    lg = 0.5 * y + p / q;
    double z = 1.0;
    // Cases fall through on purpose down to 3, which takes the log once; i = 2 needs no factor.
    // For 5.5, z is 4.5 * 3.5 * 2.5.
    switch (i) {
      case 7:
        z *= (y + 6);
        [[fallthrough]];
      case 6:
        z *= (y + 5);
        [[fallthrough]];
      case 5:
        z *= (y + 4);
        [[fallthrough]];
      case 4:
        z *= (y + 3);
        [[fallthrough]];
      case 3:
        z *= (y + 2);
        lg += log(z);
    }
  } else if (x < Two58) {
    double t = log(x);
    double z = 1 / x;
    double y = z * z;
    // Stirling series in 1 / x, for x from 8 up.
    double w = kLgamW[0] +
               z * (kLgamW[1] + y * (kLgamW[2] + y * (kLgamW[3] + y * (kLgamW[4] + y * (kLgamW[5] + y * kLgamW[6])))));
    lg = (x - 0.5) * (t - 1) + w;
  } else {
    // At this size the 0.5 and the series no longer matter beside x.
    lg = x * (log(x) - 1);
  }
  if (neg) lg = nadj - lg;
  return {lg, sign};
}

}  // namespace gointerp::stdlib::gomath
