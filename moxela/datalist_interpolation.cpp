// This file implements DataList interpolation on the positions 0..n-1.
#include <cmath>
#include <limits>

#include "moxela/datalist.h"

namespace moxela {

namespace {

// Estimates a value at x by treating element i as the point (i, value). The linear and quadratic
// forms search for a window around x inside one job and read only Float64 elements, others
// counting as NaN. The remaining forms copy the list through ToF64Slice, then calculate on the
// copy outside the job. Input that cannot be used gives a warning and NaN, not an exception.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Other kinds count as NaN so that nothing fails.
double asFloat64(const Value& v) { return v.type() == govalue::types::Float64() ? v.toFloat() : kNaN; }

// Running product of (x - j) / (i - j) over j != i, starting from `start`.
double basis(double start, double x, int64_t i, int64_t n) {
  // Starting from y gives that point's finished term, starting from 1 the bare weight. For n = 3,
  // i = 1, x = 0.5 the weight is (0.5 / 1) * (-1.5 / -1) = 0.75. Skipping j == i avoids a division
  // by zero.
  double p = start;
  for (int64_t j = 0; j < n; ++j)
    if (j != i) p *= (x - double(j)) / double(i - j);
  return p;
}

}  // namespace

double DataList::LinearInterpolation(double x) {
  double out = kNaN;
  // Set only when no segment holds x, which includes a NaN x, since it fails every comparison.
  bool outOfBounds = false;
  atomicDo([&](DataList& l) {
    int64_t n = int64_t(l.values().size());
    if (n < 2) {
      l.warn("LinearInterpolation", "Not enough data points");
      return;
    }
    for (int64_t i = 0; i + 1 < n; ++i) {
      // Both ends are inclusive, so an x on an inner position is taken by the segment to its left.
      if (double(i) <= x && x <= double(i + 1)) {
        double y0 = asFloat64(l.values()[size_t(i)]), y1 = asFloat64(l.values()[size_t(i + 1)]);
        // For [10, 20, 40] and x = 1.25, segment 1 gives 20 + 20 * 0.25 = 25.
        out = y0 + (y1 - y0) * (x - double(i)) / double((i + 1) - i);
        return;
      }
    }
    outOfBounds = true;
  });
  if (outOfBounds) atomicDo([&](DataList& l) { l.warn("LinearInterpolation", "X value out of bounds"); });
  return out;
}

double DataList::QuadraticInterpolation(double x) {
  double out = kNaN;
  bool outOfBounds = false;
  atomicDo([&](DataList& l) {
    int64_t n = int64_t(l.values().size());
    if (n < 3) {
      l.warn("QuadraticInterpolation", "Not enough data points");
      return;
    }
    // The first window of three that holds x wins: with four points, x = 1.5 uses positions 0, 1,
    // 2 and not 1, 2, 3.
    for (int64_t i = 0; i + 2 < n; ++i) {
      if (double(i) <= x && x <= double(i + 2)) {
        double x0 = double(i), x1 = double(i + 1), x2 = double(i + 2);
        double y0 = asFloat64(l.values()[size_t(i)]), y1 = asFloat64(l.values()[size_t(i + 1)]),
               y2 = asFloat64(l.values()[size_t(i + 2)]);
        // Sum of three Lagrange terms. For [0, 1, 4] and x = 1.5 the weights of y1 and y2 are 0.75
        // and 0.375, giving 0.75 + 1.5 = 2.25.
        out = (x - x2) * (x - x1) / ((x0 - x2) * (x0 - x1)) * y0 + (x - x2) * (x - x0) / ((x1 - x2) * (x1 - x0)) * y1 +
              (x - x0) * (x - x1) / ((x2 - x1) * (x2 - x0)) * y2;
        return;
      }
    }
    outOfBounds = true;
  });
  if (outOfBounds) atomicDo([&](DataList& l) { l.warn("QuadraticInterpolation", "X value out of bounds"); });
  return out;
}

// Fits one polynomial through all points, taking time quadratic in their number. There is no
// bounds check, so an x outside the positions is extrapolated.
double DataList::LagrangeInterpolation(double x) {
  std::vector<double> y;
  atomicDo([&](DataList& l) { y = l.ToF64Slice(); });
  int64_t n = int64_t(y.size());
  if (n < 2) {
    atomicDo([&](DataList& l) { l.warn("LagrangeInterpolation", "Not enough data points"); });
    return kNaN;
  }
  double sum = 0;
  for (int64_t i = 0; i < n; ++i) sum += basis(y[size_t(i)], x, i, n);
  return sum;
}

double DataList::NewtonInterpolation(double x) {
  std::vector<double> c;
  atomicDo([&](DataList& l) { c = l.ToF64Slice(); });
  int64_t n = int64_t(c.size());
  if (n < 2) {
    atomicDo([&](DataList& l) { l.warn("NewtonInterpolation", "Not enough data points"); });
    return kNaN;
  }
  // Builds divided differences in place. k runs downwards so that c[k - 1] still holds the
  // previous order; the divisor reduces to j. [1, 2, 5] becomes [1, 1, 3] and then [1, 1, 1].
  for (int64_t j = 1; j < n; ++j)
    for (int64_t k = n - 1; k >= j; --k) c[size_t(k)] = (c[size_t(k)] - c[size_t(k - 1)]) / double(k - (k - j));
  double r = c[size_t(n - 1)];
  // Nested evaluation from the highest coefficient down. With coefficients [1, 1, 1] and x = 3, r
  // goes 1, 3, 10.
  for (int64_t i = n - 2; i >= 0; --i) r = r * (x - double(i)) + c[size_t(i)];
  return r;
}

double DataList::NearestNeighborInterpolation(double x) {
  std::vector<double> y;
  atomicDo([&](DataList& l) { y = l.ToF64Slice(); });
  int64_t n = int64_t(y.size());
  double best = std::fabs(x);
  int64_t chosen = 0;
  for (int64_t i = 1; i < n; ++i) {
    double d = std::fabs(x - double(i));
    // The strict comparison gives ties to the lower position, so x = 1.5 picks 1. An x beyond
    // either end picks the nearest end.
    if (d < best) {
      chosen = i;
      best = d;
    }
  }
  // Reached only by an empty list, because chosen starts at 0 and otherwise stays below n.
  if (chosen >= n) {
    atomicDo([&](DataList& l) { l.warn("NearestNeighborInterpolation", "X value out of bounds"); });
    return kNaN;
  }
  return y[size_t(chosen)];
}

double DataList::HermiteInterpolation(double x, std::span<const double> derivatives) {
  std::vector<double> y;
  atomicDo([&](DataList& l) { y = l.ToF64Slice(); });
  int64_t n = int64_t(y.size());
  // One derivative per element is required, as both are indexed by the same i below. This check
  // comes first, so an empty list with no derivatives is reported by the next one.
  if (int64_t(derivatives.size()) != n) {
    atomicDo([&](DataList& l) { l.warn("HermiteInterpolation", "Data and derivatives length mismatch"); });
    return kNaN;
  }
  if (n < 2) {
    atomicDo([&](DataList& l) { l.warn("HermiteInterpolation", "Not enough data points"); });
    return kNaN;
  }
  double sum = 0;
  for (int64_t i = 0; i < n; ++i) {
    double li = basis(1, x, i, n);
    sum += y[size_t(i)] * li + (x - double(i)) * (li * derivatives[size_t(i)]);
  }
  return sum;
}

}  // namespace moxela
