// Go's Bessel functions of order zero, J0 and Y0.
#include "gointerp/stdlib/gomath_bessel.h"
#include "gointerp/stdlib/gomath_bits.h"
#include "gointerp/stdlib/gomath_functions.h"

namespace gointerp::stdlib::gomath {

using namespace detail;

namespace {

// Coefficients run from the constant term up. Each numerator table holds six, as asymptoticRatio
// starts at index 5; the denominators' leading 1 is not stored, since that function adds it.
constexpr double p0R8[] = {
    0.00000000000000000000e+00,  -7.03124999999900357484e-02, -8.08167041275349795626e+00,
    -2.57063105679704847262e+02, -2.48521641009428822144e+03, -5.25304380490729545272e+03,
};
constexpr double p0S8[] = {
    1.16534364619668181717e+02, 3.83374475364121826715e+03, 4.05978572648472545552e+04,
    1.16752972564375915681e+05, 4.76277284146730962675e+04,
};
constexpr double p0R5[] = {
    -1.14125464691894502584e-11, -7.03124940873599280078e-02, -4.15961064470587782438e+00,
    -6.76747652265167261021e+01, -3.31231299649172967747e+02, -3.46433388365604912451e+02,
};
constexpr double p0S5[] = {
    6.07539382692300335975e+01, 1.05125230595704579173e+03, 5.97897094333855784498e+03,
    9.62544514357774460223e+03, 2.40605815922939109441e+03,
};
constexpr double p0R3[] = {
    -2.54704601771951915620e-09, -7.03119616381481654654e-02, -2.40903221549529611423e+00,
    -2.19659774734883086467e+01, -5.80791704701737572236e+01, -3.14479470594888503854e+01,
};
constexpr double p0S3[] = {
    3.58560338055209726349e+01, 3.61513983050303863820e+02, 1.19360783792111533330e+03,
    1.12799679856907414432e+03, 1.73580930813335754692e+02,
};
constexpr double p0R2[] = {
    -8.87534333032526411254e-08, -7.03030995483624743247e-02, -1.45073846780952986357e+00,
    -7.63569613823527770791e+00, -1.11931668860356747786e+01, -3.23364579351335335033e+00,
};
constexpr double p0S2[] = {
    2.22202997532088808441e+01, 1.36206794218215208048e+02, 2.70470278658083486789e+02,
    1.53875394208320329881e+02, 1.46576176948256193810e+01,
};
// The q denominators have six coefficients where the p ones have five, so the two kinds of table
// cannot share one sTerms value.
constexpr double q0R8[] = {
    0.00000000000000000000e+00, 7.32421874999935051953e-02, 1.17682064682252693899e+01,
    5.57673380256401856059e+02, 8.85919720756468632317e+03, 3.70146267776887834771e+04,
};
constexpr double q0S8[] = {
    1.63776026895689824414e+02, 8.09834494656449805916e+03, 1.42538291419120476348e+05,
    8.03309257119514397345e+05, 8.40501579819060512818e+05, -3.43899293537866615225e+05,
};
constexpr double q0R5[] = {
    1.84085963594515531381e-11, 7.32421766612684765896e-02, 5.83563508962056953777e+00,
    1.35111577286449829671e+02, 1.02724376596164097464e+03, 1.98997785864605384631e+03,
};
constexpr double q0S5[] = {
    8.27766102236537761883e+01, 2.07781416421392987104e+03, 1.88472887785718085070e+04,
    5.67511122894947329769e+04, 3.59767538425114471465e+04, -5.35434275601944773371e+03,
};
constexpr double q0R3[] = {
    4.37741014089738620906e-09, 7.32411180042911447163e-02, 3.34423137516170720929e+00,
    4.26218440745412650017e+01, 1.70808091340565596283e+02, 1.66733948696651168575e+02,
};
constexpr double q0S3[] = {
    4.87588729724587182091e+01, 7.09689221056606015736e+02, 3.70414822620111362994e+03,
    6.46042516752568917582e+03, 2.51633368920368957333e+03, -1.49247451836156386662e+02,
};
constexpr double q0R2[] = {
    1.50444444886983272379e-07, 7.32234265963079278272e-02, 1.99819174093815998816e+00,
    1.44956029347885735348e+01, 3.16662317504781540833e+01, 1.62527075710929267416e+01,
};
constexpr double q0S2[] = {
    3.03655848355219184498e+01, 2.69348118608049844624e+02, 8.44783757595320139444e+02,
    8.82935845112488550512e+02, 2.12666388511798828631e+02, -5.31095493882666946917e+00,
};

// Go's pzero and qzero: the asymptotic expansion's two terms for x >= 2.
double pzero(double x) {
  // The tables must stand in falling order of x, from the range x >= 8 down, because
  // asymptoticRatio picks them by index. The 5 must match the length of the denominator tables, or
  // a coefficient is skipped or read past the end.
  static constexpr AsymptoticTerm kTerm{{p0R8, p0R5, p0R3, p0R2}, {p0S8, p0S5, p0S3, p0S2}, 5};
  return 1 + asymptoticRatio(kTerm, x);
}

double qzero(double x) {
  static constexpr AsymptoticTerm kTerm{{q0R8, q0R5, q0R3, q0R2}, {q0S8, q0S5, q0S3, q0S2}, 6};
  // For large x the ratio fades and this tends to -1 / (8x), while pzero tends to 1.
  return (-0.125 + asymptoticRatio(kTerm, x)) / x;
}

}  // namespace

double j0(double x) {
  constexpr double TwoM27 = 1.0 / double(1 << 27);
  constexpr double TwoM13 = 1.0 / double(1 << 13);
  constexpr double R02 = 1.56249999999999947958e-02, R03 = -1.89979294238854721751e-04,
                   R04 = 1.82954049532700665670e-06, R05 = -4.61832688532103189199e-09;
  constexpr double S01 = 1.56191029464890010492e-02, S02 = 1.16926784663337450260e-04, S03 = 5.13546550207318111446e-07,
                   S04 = 1.16614003333790000205e-09;
  if (isNaN(x)) return x;
  if (isInf(x, 0)) return 0;
  if (x == 0) return 1;
  // J0 is even, so negative arguments share the code for positive ones.
  x = abs(x);
  if (x >= 2) {
    auto [s, c] = sincos(x);
    double ss = s - c;
    double cc = s + c;
    // Beyond half the largest double x + x would overflow to infinity, whose cosine is NaN; the
    // plain sum and difference are then kept.
    if (x < kMaxFloat64 / 2) {
      double z = -cos(x + x);
      // The product ss * cc equals -cos(2x), so whichever of the two cancels is recovered by
      // division from the other. For x = 2, s is 0.909 and c is -0.416: s + c cancels, so cc
      // becomes 0.654 / 1.325, about 0.493.
      if (s * c < 0) {
        cc = z / ss;
      } else {
        ss = z / cc;
      }
    }
    // For arguments this large u is 1 and the v term is far below double precision, so only the
    // leading term remains.
    if (x > kTwo129) return kInvSqrtPi * cc / sqrt(x);
    double u = pzero(x);
    double v = qzero(x);
    return kInvSqrtPi * (u * cc - v * ss) / sqrt(x);
  }
  if (x < TwoM13) {
    // Below 2^-27 the quadratic term is under 2^-56 and cannot change 1; below 2^-13 the
    // fourth-power term is too small to matter.
    if (x < TwoM27) return 1;
    return 1 - 0.25 * x * x;
  }
  double z = x * x;
  // Numerator and denominator of the rational correction to 1 - x²/4, used for x under 2.
  double r = z * (R02 + z * (R03 + z * (R04 + z * R05)));
  double s = 1 + z * (S01 + z * (S02 + z * (S03 + z * S04)));
  if (x < 1) return 1 + z * (-0.25 + (r / s));
  double u = 0.5 * x;
  // The product (1 + u)(1 - u) is 1 - x²/4 in factored form, which keeps precision as that value
  // shrinks towards 0 at x = 2. For x = 1.5 it is 1.75 * 0.25 = 0.4375.
  return (1 + u) * (1 - u) + z * (r / s);
}

double y0(double x) {
  constexpr double TwoM27 = 1.0 / double(1 << 27);
  constexpr double U00 = -7.38042951086872317523e-02, U01 = 1.76666452509181115538e-01,
                   U02 = -1.38185671945596898896e-02, U03 = 3.47453432093683650238e-04,
                   U04 = -3.81407053724364161125e-06, U05 = 1.95590137035022920206e-08,
                   U06 = -3.98205194132103398453e-11;
  constexpr double V01 = 1.27304834834123699328e-02, V02 = 7.60068627350353253702e-05, V03 = 2.59150851840457805467e-07,
                   V04 = 4.41110311332675467403e-10;
  // Y0 is real only for positive arguments; negative infinity ends here too, so the next test need
  // only look for the positive one.
  if (x < 0 || isNaN(x)) return kNaN;
  if (isInf(x, 1)) return 0;
  // Both zeros arrive here, since -0 < 0 is false; the logarithm in Y0 drives it to negative
  // infinity.
  if (x == 0) return -kInf;
  if (x >= 2) {
    auto [s, c] = sincos(x);
    double ss = s - c;
    double cc = s + c;
    if (x < kMaxFloat64 / 2) {
      double z = -cos(x + x);
      // Same cancellation repair as in j0; only the final combination differs, with ss and cc
      // trading places and the sign turned to plus.
      if (s * c < 0) {
        cc = z / ss;
      } else {
        ss = z / cc;
      }
    }
    if (x > kTwo129) return kInvSqrtPi * ss / sqrt(x);
    double u = pzero(x);
    double v = qzero(x);
    return kInvSqrtPi * (u * ss + v * cc) / sqrt(x);
  }
  // With x this small the terms in x² vanish beside U00 and J0 is 1, so the general formula
  // shrinks to this.
  if (x <= TwoM27) return U00 + kTwoOverPi * log(x);
  double z = x * x;
  double u = U00 + z * (U01 + z * (U02 + z * (U03 + z * (U04 + z * (U05 + z * U06)))));
  double v = 1 + z * (V01 + z * (V02 + z * (V03 + z * V04)));
  // The logarithmic singularity is carried by the J0 term and the smooth rest by u / v. Since x is
  // below 2 here, j0 takes its polynomial path.
  return u / v + kTwoOverPi * j0(x) * log(x);
}

}  // namespace gointerp::stdlib::gomath
