// Complex product and quotient as Go computes them (not as C++'s operators do).
#pragma once

#include <cmath>
#include <complex>
#include <limits>

namespace gointerp::vm {

// Go multiplies complex128 values with the plain formula: no recovery of infinities
// from NaN parts (C++'s operator* does that), and no fused multiply-add on amd64.
inline std::complex<double> complexMul(std::complex<double> x, std::complex<double> y) {
  const double a = x.real(), b = x.imag(), c = y.real(), d = y.imag();
  return {a * c - b * d, a * d + b * c};
}

// Go's complex128 division: Smith's algorithm, then the C99 corrections to infinities
// and zeros when both parts came out NaN. C++'s operator/ rescales instead, which gives
// other bits for very large and very small operands.
inline std::complex<double> complexDiv(std::complex<double> n, std::complex<double> m) {
  double e, f;
  if (std::fabs(m.real()) >= std::fabs(m.imag())) {
    const double ratio = m.imag() / m.real();
    const double denom = m.real() + ratio * m.imag();
    e = (n.real() + n.imag() * ratio) / denom;
    f = (n.imag() - n.real() * ratio) / denom;
  } else {
    const double ratio = m.real() / m.imag();
    const double denom = m.imag() + ratio * m.real();
    e = (n.real() * ratio + n.imag()) / denom;
    f = (n.imag() * ratio - n.real()) / denom;
  }
  if (std::isnan(e) && std::isnan(f)) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    // A signed 1 for an infinity, a signed 0 otherwise.
    auto infToOne = [](double v) { return std::copysign(std::isinf(v) ? 1.0 : 0.0, v); };
    double a = n.real(), b = n.imag(), c = m.real(), d = m.imag();
    if (c == 0 && d == 0 && (!std::isnan(a) || !std::isnan(b))) {
      e = std::copysign(inf, c) * a;
      f = std::copysign(inf, c) * b;
    } else if ((std::isinf(a) || std::isinf(b)) && std::isfinite(c) && std::isfinite(d)) {
      a = infToOne(a);
      b = infToOne(b);
      e = inf * (a * c + b * d);
      f = inf * (b * c - a * d);
    } else if ((std::isinf(c) || std::isinf(d)) && std::isfinite(a) && std::isfinite(b)) {
      c = infToOne(c);
      d = infToOne(d);
      e = 0 * (a * c + b * d);
      f = 0 * (b * c - a * d);
    }
  }
  return {e, f};
}

}  // namespace gointerp::vm
