// Go's Bessel functions of integer order, Jn and Yn, by recurrence from orders zero and one.
#include "gointerp/stdlib/gomath_bessel.h"
#include "gointerp/stdlib/gomath_bits.h"
#include "gointerp/stdlib/gomath_functions.h"

namespace gointerp::stdlib::gomath {

using namespace detail;

// Builds higher orders from j0, j1, y0 and y1 with the recurrence next = (2i / x) * current -
// previous. Negative orders are first mapped to positive ones by symmetry, and huge x uses a phase
// formula instead. yn recurs upward; jn does so only while n <= x, because beyond that upward
// steps magnify rounding errors, so it recurs downward and scales by j0, or takes the leading
// power term for tiny x.
double jn(int64_t n, double x) {
  constexpr double TwoM29 = 1.0 / double(1 << 29);
  if (isNaN(x)) return x;
  if (isInf(x, 0)) return 0;
  if (n == 0) return j0(x);
  if (x == 0) return 0;
  if (n < 0) {
    // J(-n, x) equals J(n, -x), so order and argument flip together. The unsigned subtraction
    // avoids signed overflow.
    n = int64_t(0 - uint64_t(n));
    x = -x;
  }
  if (n == 1) return j1(x);
  bool sign = false;
  if (x < 0) {
    x = -x;
    if ((n & 1) == 1) sign = true;
  }
  double b = 0;
  if (double(n) <= x) {
    if (x >= kTwo302) {
      auto [s, c] = sincos(x);
      double temp = 0;
      // The phase x - n*pi/2 - pi/4 repeats every four orders, so the two low bits of n suffice.
      switch (n & 3) {
        case 0:
          temp = c + s;
          break;
        case 1:
          temp = -c + s;
          break;
        case 2:
          temp = -c - s;
          break;
        case 3:
          temp = c - s;
          break;
      }
      b = kInvSqrtPi * temp / sqrt(x);
    } else {
      b = j1(x);
      double a = j0(x);
      for (int64_t i = 1; i < n; i++) {
        double next = b * (double(i + i) / x) - a;
        a = b;
        b = next;
      }
    }
  } else {
    if (x < TwoM29) {
      // With x / 2 under 2**-30, (x/2)**n / n! for n = 34 is below 2**-1147 and underflows.
      if (n > 33) {
        b = 0;
      } else {
        double temp = x * 0.5;
        b = temp;
        double a = 1.0;
        for (int64_t i = 2; i <= n; i++) {
          a *= double(i);
          b *= temp;
        }
        b /= a;
      }
    } else {
      double w = double(n + n) / x;
      double h = 2 / x;
      double q0 = w;
      double z = w + h;
      double q1 = w * z - 1;
      int64_t k = 1;
      // Finds how deep the continued fraction for J(n) / J(n-1) must start. For n = 2, x = 1, q1
      // runs 23, 180, 1777 and passes 1e9 at k = 8, so i starts at 20.
      while (q1 < 1e9) {
        k++;
        z += h;
        double next = z * q1 - q0;
        q0 = q1;
        q1 = next;
      }
      int64_t m = n + n;
      double t = 0.0;
      for (int64_t i = 2 * (n + k); i >= m; i -= 2) t = 1 / (double(i) / x - t);
      double a = t;
      b = 1;
      double tmp = double(n);
      double v = 2 / x;
      tmp = tmp * log(abs(v * tmp));
      // tmp estimates the logarithm of the recurrence's growth. Past the double range, the other
      // loop rescales a, b and t together, which preserves t / b.
      if (tmp < 7.09782712893383973096e+02) {
        for (int64_t i = n - 1; i > 0; i--) {
          double di = double(i + i);
          double next = b * di / x - a;
          a = b;
          b = next;
        }
      } else {
        for (int64_t i = n - 1; i > 0; i--) {
          double di = double(i + i);
          double next = b * di / x - a;
          a = b;
          b = next;
          if (b > 1e100) {
            a /= b;
            t /= b;
            b = 1;
          }
        }
      }
      b = t * j0(x) / b;
    }
  }
  return sign ? -b : b;
}

double yn(int64_t n, double x) {
  if (x < 0 || isNaN(x)) return kNaN;
  if (isInf(x, 1)) return 0;
  if (n == 0) return y0(x);
  if (x == 0) {
    if (n < 0 && (n & 1) == 1) return kInf;
    return -kInf;
  }
  bool sign = false;
  if (n < 0) {
    n = int64_t(0 - uint64_t(n));
    if ((n & 1) == 1) sign = true;
  }
  if (n == 1) return sign ? -y1(x) : y1(x);
  double b = 0;
  if (x >= kTwo302) {
    auto [s, c] = sincos(x);
    double temp = 0;
    switch (n & 3) {
      case 0:
        temp = s - c;
        break;
      case 1:
        temp = -s - c;
        break;
      case 2:
        temp = -s + c;
        break;
      case 3:
        temp = s + c;
        break;
    }
    b = kInvSqrtPi * temp / sqrt(x);
  } else {
    double a = y0(x);
    b = y1(x);
    // Stops at -Inf, since further steps would subtract infinities and give NaN.
    for (int64_t i = 1; i < n && !isInf(b, -1); i++) {
      double next = (double(i + i) / x) * b - a;
      a = b;
      b = next;
    }
  }
  return sign ? -b : b;
}

}  // namespace gointerp::stdlib::gomath
