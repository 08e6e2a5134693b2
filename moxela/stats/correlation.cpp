// Pearson, Kendall and Spearman correlation with their tests, and the sample covariance.
#include <cmath>
#include <memory>
#include <numeric>
#include <vector>

#include "moxela/stats/distributions.h"
#include "moxela/stats/internal.h"
#include "moxela/stats/stats.h"

namespace moxela::stats {
namespace {

// 2·F(−|t|) with n − 2 degrees of freedom.
double twoSidedT(double t, double df) { return 2 * dist::studentTCdf(df, -std::fabs(t)); }

// The statistic of the exact test: the share of arrangements of y whose |tau| reaches the observed one.
double exactKendallP(const std::vector<double>& x, const std::vector<double>& y, double tau) {
  // The observed tau comes from the same pair function as the ones compared with it, so the
  // original arrangement meets its own value exactly. For x = y = {1, 2, 3}, 2 of the 6
  // arrangements reach |tau| = 1, giving 1/3.
  const double observed = std::fabs(tau);
  int64_t reached = 0, total = 0;
  for (const auto& arrangement : generatePermutations(y)) {
    ++total;
    if (std::fabs(kendallTauPairs(x, arrangement)) >= observed) ++reached;
  }
  return double(reached) / double(total);
}

// Σ (x_i − mx)(y_i − my) / (n − 1) over the first n pairs.
double covarianceOf(const std::vector<double>& x, const std::vector<double>& y, double mx, double my, size_t n) {
  double s = 0;
  for (size_t i = 0; i < n; ++i) s += (x[i] - mx) * (y[i] - my);
  // The signed cast keeps n = 0 from wrapping round to a huge divisor. A single pair gives 0/0,
  // which is NaN.
  return s / double(int64_t(n) - 1);
}

bool holdsNaN(const std::vector<double>& v) {
  for (double d : v)
    if (std::isnan(d)) return true;
  return false;
}

}  // namespace

double Covariance(IDataList* x, IDataList* y) {
  double mx = 0, my = 0;
  int64_t n = 0;
  std::vector<double> vx, vy;
  nestedRead(x, y, [&](DataList& a, DataList& b) {
    n = a.Len();
    // If either list holds something that is not a number, the vectors may be half filled. The
    // fallback below therefore replaces both of them along with both means.
    if (allNumbers(a.values(), vx) && allNumbers(b.values(), vy)) {
      mx = spreadOf(vx).mean;
      my = spreadOf(vy).mean;
      return;
    }
    mx = a.Mean();
    my = b.Mean();
    vx = a.ToF64Slice();
    vy = b.ToF64Slice();
  });
  // A second list shorter than the first has no partner for some values.
  if (int64_t(vy.size()) < n || int64_t(vx.size()) < n) return kNaN;
  return covarianceOf(vx, vy, mx, my, size_t(n));
}

double pearsonCorrelation(IDataList* x, IDataList* y) {
  double sx = 0, sy = 0;
  nestedRead(x, y, [&](DataList& a, DataList& b) {
    sx = a.Stdev();
    sy = b.Stdev();
  });
  // A constant list has no spread to divide by, so the answer is NaN, which callers test for.
  if (sx == 0 || sy == 0) return kNaN;
  return Covariance(x, y) / (sx * sy);
}

// Common end of both Pearson routes: the coefficient may come from the one-read path in
// Correlation or from the list methods.
CorrelationResult pearsonFromCoefficient(double rho, int64_t n) {
  CorrelationResult r;
  r.Statistic = rho;
  // This exit comes before the interval and the degrees of freedom are assigned, since n - 2
  // leaves nothing to test with.
  if (std::isnan(rho) || n <= 2) {
    r.PValue = 0;
    return r;
  }
  const double df = double(n - 2);
  // For rho = 0.6 and n = 18, df is 16 and t = 0.6 * sqrt(16 / 0.64) = 3. At rho = ±1 the division
  // gives an infinite t, which the distribution function answers with a tail of 0.
  const double t = rho * std::sqrt(df / (1 - rho * rho));
  r.PValue = twoSidedT(t, df);
  // Fisher's interval; tanh is (e^{2u} − 1) / (e^{2u} + 1) without overflow at |r| = 1.
  const double z = 0.5 * std::log((1 + rho) / (1 - rho)), h = 1.96 / std::sqrt(double(n) - 3);
  // For rho = 0.6 and n = 28, z is about 0.693 and h is 0.392, so the interval is about 0.292 to
  // 0.795. At n = 3 h is infinite, and a finite z then gives the full range from -1 to 1.
  r.CI = Interval{std::tanh(z - h), std::tanh(z + h)};
  r.DF = df;
  return r;
}

CorrelationResult pearsonCorrelationWithStats(IDataList* x, IDataList* y) {
  double rho = kNaN;
  int64_t n = 0;
  // The coefficient and the length are taken inside one read so that they describe the same state
  // of the lists. The inner call opens a nested read on them again.
  nestedRead(x, y, [&](DataList& a, DataList& b) {
    rho = pearsonCorrelation(&a, &b);
    n = a.Len();
  });
  return pearsonFromCoefficient(rho, n);
}

CorrelationResult kendallCorrelationWithStats(IDataList* x, IDataList* y) {
  CorrelationResult r;
  std::vector<double> vx, vy;
  nestedRead(x, y, [&](DataList& a, DataList& b) {
    vx = a.ToF64Slice();
    vy = b.ToF64Slice();
  });
  const size_t n = vx.size();
  // Up to seven values the p-value is found by going through the arrangements, at most 7! = 5040
  // of them. Beyond that the count grows too fast and a normal approximation takes over.
  if (n <= 7) {
    r.Statistic = kendallTauPairs(vx, vy);
    r.PValue = std::isnan(r.Statistic) ? kNaN : exactKendallP(vx, vy, r.Statistic);
  } else {
    r.Statistic = kendallTau(vx, vy);
    const double N = double(n);
    // For n = 10 and tau = 0.5 this is 1.5 * sqrt(90) / sqrt(50), about 2.01, and the erfc below
    // turns it into a two-sided p-value of about 0.044.
    const double z = 3 * r.Statistic * std::sqrt(N * (N - 1)) / std::sqrt(2 * (2 * N + 5));
    r.PValue = std::erfc(std::fabs(z) / std::sqrt(2.0));
  }
  return r;
}

CorrelationResult spearmanCorrelationWithStats(IDataList* x, IDataList* y) {
  CorrelationResult r;
  DataListRef rx, ry;
  int64_t n = 0;
  bool nan = false;
  nestedRead(x, y, [&](DataList& a, DataList& b) {
    // A NaN has no place in the order of ranks: the coefficient is NaN.
    nan = holdsNaN(a.ToF64Slice()) || holdsNaN(b.ToF64Slice());
    rx = a.Rank();
    ry = b.Rank();
    n = a.Len();
  });
  // Spearman's coefficient is Pearson's applied to the ranks. The rank lists are held by
  // references declared outside the read, so they are still alive here.
  const double rho = nan ? kNaN : pearsonCorrelation(rx.get(), ry.get());
  r.Statistic = rho;
  if (std::isnan(rho) || n <= 2) {
    r.PValue = kNaN;
    return r;
  }
  // Close to ±1 the divisor 1 - rho² nearly vanishes, so the p-value is set to 0 directly, and the
  // result carries no interval or degrees of freedom.
  if (std::fabs(rho) >= 0.9999) {
    r.PValue = 0;
    return r;
  }
  const double df = double(n - 2);
  const double t = std::sqrt(df) * rho / std::sqrt(1 - rho * rho);
  r.PValue = twoSidedT(t, df);
  const double h = 1.96 / std::sqrt(double(n) - 3);
  r.CI = Interval{rho - h, rho + h};
  r.DF = df;
  return r;
}

// Checks the input once for all three methods before choosing one. A refusal, an unknown method
// and a NaN coefficient each warn and return null, so a non-null result has a usable statistic.
std::unique_ptr<CorrelationResult> Correlation(IDataList* x, IDataList* y, int64_t method) {
  constexpr std::string_view fn = "Correlation";
  int64_t n = 0, m = 0;
  double sx = 0, sy = 0, fastR = kNaN;
  nestedRead(x, y, [&](DataList& a, DataList& b) {
    n = a.Len();
    m = b.Len();
    // Lists of numbers only: one read gives the spreads and, for Pearson, the coefficient.
    std::vector<double> vx, vy;
    // The length tests come first so that the division by n - 1 below is never by zero and the
    // pairs match. Kendall and Spearman use this branch only for the zero-variance check.
    if (n == m && n > 1 && allNumbers(a.values(), vx) && allNumbers(b.values(), vy)) {
      const Spread px = spreadOf(vx), py = spreadOf(vy);
      sx = std::sqrt(px.squares / double(n - 1));
      sy = std::sqrt(py.squares / double(n - 1));
      if (method == PearsonCorrelation && sx != 0 && sy != 0)
        fastR = covarianceOf(vx, vy, px.mean, py.mean, vx.size()) / (sx * sy);
      return;
    }
    sx = a.Stdev();
    sy = b.Stdev();
  });
  if (n != m || n <= 1) {
    warn(fn, "Invalid input length or nil input");
    return nullptr;
  }
  if (sx == 0 || sy == 0) {
    warn(fn, "Cannot calculate correlation due to zero variance");
    return nullptr;
  }
  CorrelationResult r;
  switch (method) {
    case PearsonCorrelation:
      // NaN in fastR means that the quick path was not taken or gave no usable value, and the list
      // methods are then tried instead.
      r = std::isnan(fastR) ? pearsonCorrelationWithStats(x, y) : pearsonFromCoefficient(fastR, n);
      break;
    case KendallCorrelation: r = kendallCorrelationWithStats(x, y); break;
    case SpearmanCorrelation: r = spearmanCorrelationWithStats(x, y); break;
    default: warn(fn, "Unsupported method"); return nullptr;
  }
  if (std::isnan(r.Statistic)) {
    warn(fn, "Cannot calculate correlation");
    return nullptr;
  }
  return std::make_unique<CorrelationResult>(std::move(r));
}

}  // namespace moxela::stats
