// Go's Bessel functions of order one, J1 and Y1.
#include "gointerp/stdlib/gomath_bessel.h"
#include "gointerp/stdlib/gomath_bits.h"
#include "gointerp/stdlib/gomath_functions.h"

namespace gointerp::stdlib::gomath {

using namespace detail;

namespace {

// Evaluates both order-one functions in two regimes that meet at |x| = 2. Below 2, j1 and y1 use
// rational functions of x * x whose coefficients sit inside the functions, and y1 also calls j1
// and log for its singular part. From 2 up, both combine the sine and cosine of x with pone and
// qone, which hand the tables here to asymptoticRatio. Special values and negative arguments are
// settled first, so pone and qone see finite x between 2 and kTwo129.
constexpr double p1R8[] = {
    0.00000000000000000000e+00, 1.17187499999988647970e-01, 1.32394806593073575129e+01,
    4.12051854307378562225e+02, 3.87474538913960532227e+03, 7.91447954031891731574e+03,
};
constexpr double p1S8[] = {
    1.14207370375678408436e+02, 3.65093083420853463394e+03, 3.69562060269033463555e+04,
    9.76027935934950801311e+04, 3.08042720627888811578e+04,
};
constexpr double p1R5[] = {
    1.31990519556243522749e-11, 1.17187493190614097638e-01, 6.80275127868432871736e+00,
    1.08308182990189109773e+02, 5.17636139533199752805e+02, 5.28715201363337541807e+02,
};
constexpr double p1S5[] = {
    5.92805987221131331921e+01, 9.91401418733614377743e+02, 5.35326695291487976647e+03,
    7.84469031749551231769e+03, 1.50404688810361062679e+03,
};
constexpr double p1R3[] = {
    3.02503916137373618024e-09, 1.17186865567253592491e-01, 3.93297750033315640650e+00,
    3.51194035591636932736e+01, 9.10550110750781271918e+01, 4.85590685197364919645e+01,
};
constexpr double p1S3[] = {
    3.47913095001251519989e+01, 3.36762458747825746741e+02, 1.04687139975775130551e+03,
    8.90811346398256432622e+02, 1.03787932439639277504e+02,
};
constexpr double p1R2[] = {
    1.07710830106873743082e-07, 1.17176219462683348094e-01, 2.36851496667608785174e+00,
    1.22426109148261232917e+01, 1.76939711271687727390e+01, 5.07352312588818499250e+00,
};
constexpr double p1S2[] = {
    2.14364859363821409488e+01, 1.25290227168402751090e+02, 2.32276469057162813669e+02,
    1.17679373287147100768e+02, 8.36463893371618283368e+00,
};
constexpr double q1R8[] = {
    0.00000000000000000000e+00,  -1.02539062499992714161e-01, -1.62717534544589987888e+01,
    -7.59601722513950107896e+02, -1.18498066702429587167e+04, -4.84385124285750353010e+04,
};
constexpr double q1S8[] = {
    1.61395369700722909556e+02, 7.82538599923348465381e+03, 1.33875336287249578163e+05,
    7.19657723683240939863e+05, 6.66601232617776375264e+05, -2.94490264303834643215e+05,
};
constexpr double q1R5[] = {
    -2.08979931141764104297e-11, -1.02539050241375426231e-01, -8.05644828123936029840e+00,
    -1.83669607474888380239e+02, -1.37319376065508163265e+03, -2.61244440453215656817e+03,
};
constexpr double q1S5[] = {
    8.12765501384335777857e+01, 1.99179873460485964642e+03, 1.74684851924908907677e+04,
    4.98514270910352279316e+04, 2.79480751638918118260e+04, -4.71918354795128470869e+03,
};
constexpr double q1R3[] = {
    -5.07831226461766561369e-09, -1.02537829820837089745e-01, -4.61011581139473403113e+00,
    -5.78472216562783643212e+01, -2.28244540737631695038e+02, -2.19210128478909325622e+02,
};
constexpr double q1S3[] = {
    4.76651550323729509273e+01, 6.73865112676699709482e+02, 3.38015286679526343505e+03,
    5.54772909720722782367e+03, 1.90311919338810798763e+03, -1.35201191444307340817e+02,
};
constexpr double q1R2[] = {
    -1.78381727510958865572e-07, -1.02517042607985553460e-01, -2.75220568278187460720e+00,
    -1.96636162643703720221e+01, -4.23253133372830490089e+01, -2.13719211703704061733e+01,
};
constexpr double q1S2[] = {
    2.95333629060523854548e+01, 2.52981549982190529136e+02, 7.57502834868645436472e+02,
    7.39393205320467245656e+02, 1.55949003336666123687e+02, -4.95949898822628210127e+00,
};

// Go's pone and qone: the asymptotic expansion's two terms for x >= 2.
double pone(double x) {
  // Both lists must keep the same order, since a numerator table only makes sense with the
  // denominator fitted to it. The 5 matches the length of the p1S tables; the q1S tables have one
  // entry more, hence the 6 in qone.
  static constexpr AsymptoticTerm kTerm{{p1R8, p1R5, p1R3, p1R2}, {p1S8, p1S5, p1S3, p1S2}, 5};
  return 1 + asymptoticRatio(kTerm, x);
}

double qone(double x) {
  static constexpr AsymptoticTerm kTerm{{q1R8, q1R5, q1R3, q1R2}, {q1S8, q1S5, q1S3, q1S2}, 6};
  // The expansion's leading term is 3/(8x). The 3/8 stays outside the tables, and the division by
  // x makes this term fade against pone as x grows.
  return (0.375 + asymptoticRatio(kTerm, x)) / x;
}

}  // namespace

double j1(double x) {
  constexpr double TwoM27 = 1.0 / double(1 << 27);
  constexpr double R00 = -6.25000000000000000000e-02, R01 = 1.40705666955189706048e-03,
                   R02 = -1.59955631084035597520e-05, R03 = 4.96727999609584448412e-08;
  constexpr double S01 = 1.91537599538363460805e-02, S02 = 1.85946785588630915560e-04, S03 = 1.17718464042623683263e-06,
                   S04 = 5.04636257076217042715e-09, S05 = 1.23542274426137913908e-11;
  if (isNaN(x)) return x;
  // Infinity has to leave here: sincos has no limit there, while the function itself decays to 0.
  if (isInf(x, 0) || x == 0) return 0;
  bool sign = false;
  // J1 is odd, so the large-argument and rational branches work on |x| and put the sign back on
  // return.
  if (x < 0) {
    x = -x;
    sign = true;
  }
  if (x >= 2) {
    auto [s, c] = sincos(x);
    // ss and cc are sqrt(2) times the sine and cosine of x - 3*pi/4, expanded through sin x and
    // cos x.
    double ss = -s - c;
    double cc = s - c;
    // Beyond this bound x + x would overflow to infinity and its cosine would be NaN, so the plain
    // sums are kept.
    if (x < kMaxFloat64 / 2) {
      double z = cos(x + x);
      // ss * cc equals cos(2x), so the sum that suffers cancellation is recomputed from the other.
      // At x = 4, s = -0.757 and c = -0.654 share a sign, s - c nearly cancels, and cc becomes
      // cos(8) / 1.410 = -0.103.
      if (s * c > 0) {
        cc = z / ss;
      } else {
        ss = z / cc;
      }
    }
    double z = 0;
    if (x > kTwo129) {
      z = kInvSqrtPi * cc / sqrt(x);
    } else {
      double u = pone(x);
      double v = qone(x);
      // The sqrt(2) inside ss and cc cancels the one in sqrt(2 / (pi * x)), which leaves 1 /
      // sqrt(pi * x) as the amplitude.
      z = kInvSqrtPi * (u * cc - v * ss) / sqrt(x);
    }
    return sign ? -z : z;
  }
  if (x < TwoM27) return 0.5 * x;
  double z = x * x;
  double r = z * (R00 + z * (R01 + z * (R02 + z * R03)));
  double s = 1.0 + z * (S01 + z * (S02 + z * (S03 + z * (S04 + z * S05))));
  r *= x;
  // The halved x is exact and r / s is a small correction to it. At x = 1, r / s is -0.0611 /
  // 1.0193 = -0.0599, giving 0.4401.
  z = 0.5 * x + r / s;
  return sign ? -z : z;
}

double y1(double x) {
  constexpr double TwoM54 = 1.0 / double(uint64_t(1) << 54);
  constexpr double U00 = -1.96057090646238940668e-01, U01 = 5.04438716639811282616e-02,
                   U02 = -1.91256895875763547298e-03, U03 = 2.35252600561610495928e-05,
                   U04 = -9.19099158039878874504e-08;
  constexpr double V00 = 1.99167318236649903973e-02, V01 = 2.02552581025135171496e-04, V02 = 1.35608801097516229404e-06,
                   V03 = 6.22741452364621501295e-09, V04 = 1.66559246207992079114e-11;
  // Negative infinity is caught here as well, while -0.0 passes and reaches the zero test below.
  if (x < 0 || isNaN(x)) return kNaN;
  if (isInf(x, 1)) return 0;
  if (x == 0) return -kInf;
  if (x >= 2) {
    auto [s, c] = sincos(x);
    double ss = -s - c;
    double cc = s - c;
    if (x < kMaxFloat64 / 2) {
      double z = cos(x + x);
      if (s * c > 0) {
        cc = z / ss;
      } else {
        ss = z / cc;
      }
    }
    if (x > kTwo129) return kInvSqrtPi * ss / sqrt(x);
    double u = pone(x);
    double v = qone(x);
    // Compared with j1, ss and cc trade places and the qone term is added, because Y1 follows the
    // sine where J1 follows the cosine.
    return kInvSqrtPi * (u * ss + v * cc) / sqrt(x);
  }
  // This close to zero the pole -2 / (pi * x) swamps the other terms.
  if (x <= TwoM54) return -kTwoOverPi / x;
  double z = x * x;
  double u = U00 + z * (U01 + z * (U02 + z * (U03 + z * U04)));
  double v = 1 + z * (V00 + z * (V01 + z * (V02 + z * (V03 + z * V04))));
  // The rational part approximates what is left once the logarithm and the pole are taken out.
  // Since 0 < x < 2 here, j1 stays in its small-argument code.
  return x * (u / v) + kTwoOverPi * (j1(x) * log(x) - 1 / x);
}

}  // namespace gointerp::stdlib::gomath
