// Least-squares linear and polynomial regression through the normal equations.
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "moxela/stats/distributions.h"
#include "moxela/stats/internal.h"
#include "moxela/stats/stats.h"

namespace moxela::stats {
namespace {

// The design matrix by columns: column 0 is the constant.
using Columns = std::vector<std::vector<double>>;

// Every vector but residuals is indexed like the design columns, with the constant at 0; residuals
// has one entry per observation.
struct Fit {
  std::vector<double> beta, se, t, p, residuals;
  std::vector<Interval> ci;
  double r2 = 0, adjusted = 0;
};

// Σ a[r]·b[r] in observation order.
double dot(const std::vector<double>& a, const std::vector<double>& b) {
  double s = 0;
  for (size_t r = 0; r < a.size(); ++r) s += a[r] * b[r];
  return s;
}

// Row j of DᵀD.
std::vector<double> normalRow(const Columns& d, size_t j) {
  std::vector<double> row(d.size());
  for (size_t i = 0; i < d.size(); ++i) row[i] = dot(d[j], d[i]);
  return row;
}

// Solves the normal equations and derives the fit's statistics; null after a warning.
std::optional<Fit> solve(std::string_view fn, const Columns& d, const std::vector<double>& y, const Matrix& m,
                         const std::vector<double>& v) {
  // Here m must be DᵀD and v must be Dᵀy for the same d and y. Both are passed in because the two
  // callers build them differently, and m is needed again for the standard errors.
  auto beta = gaussianElimination(m, v);
  if (!beta) {
    warn(fn, "matrix is singular, cannot solve");
    return std::nullopt;
  }
  const size_t n = y.size(), cols = d.size();
  double mean = 0;
  for (double yi : y) mean += yi;
  mean /= double(n);
  Fit f;
  f.beta = *beta;
  f.residuals.resize(n);
  double sse = 0, sst = 0;
  for (size_t r = 0; r < n; ++r) {
    double fitted = 0;
    for (size_t k = 0; k < cols; ++k) fitted += f.beta[k] * d[k][r];
    const double e = y[r] - fitted;
    f.residuals[r] = e;
    sse += e * e;
    sst += (y[r] - mean) * (y[r] - mean);
  }
  // A constant y would make the R² below divide by zero, so no fit is returned at all, even though
  // the coefficients exist.
  if (sst == 0) {
    warn(fn, "variance of y is zero; R² undefined");
    return std::nullopt;
  }
  // Both callers demand at least one observation more than there are columns, which keeps this at
  // 1 or above for the divisions below.
  const int64_t dfree = int64_t(n) - int64_t(cols);
  f.r2 = 1 - sse / sst;
  // With 10 observations, 2 columns and R² = 0.9 this is 1 − 0.1·9/8 = 0.8875.
  f.adjusted = 1 - (1 - f.r2) * (double(n) - 1) / double(dfree);
  const double sigma2 = sse / double(dfree);
  f.se.assign(cols, 0.0);
  f.t.assign(cols, 0.0);
  f.p.assign(cols, 0.0);
  // A failed inversion or a perfect fit leaves these statistics at 0.
  if (auto inv = invertMatrix(m)) {
    for (size_t k = 0; k < cols; ++k) {
      // Written as a negated comparison so that a NaN is skipped as well as a negative diagonal,
      // whose square root would be NaN.
      if (!((*inv)[k][k] >= 0)) continue;
      // The variance of coefficient k is the residual variance times the k-th diagonal entry of
      // (DᵀD)⁻¹.
      f.se[k] = std::sqrt((*inv)[k][k] * sigma2);
      if (f.se[k] > 0) {
        f.t[k] = f.beta[k] / f.se[k];
        // The two-sided p-value doubles the lower tail at −|t|. Reading the small tail directly
        // avoids the digits lost in 1 minus a value close to 1.
        f.p[k] = 2 * studentTCDF(dfree, -std::fabs(f.t[k]));
      }
    }
  }
  // The 0.975 quantile leaves 2.5 percent on each side, which makes these 95 percent intervals.
  // Where a standard error stayed 0, the interval shrinks to the coefficient itself.
  const double q = dist::studentTQuantile(double(dfree), 0.975);
  for (size_t k = 0; k < cols; ++k) f.ci.push_back({f.beta[k] - q * f.se[k], f.beta[k] + q * f.se[k]});
  return f;
}

}  // namespace

std::unique_ptr<LinearRegressionResult> LinearRegression(IDataList* y, std::span<IDataList* const> xs) {
  constexpr std::string_view fn = "LinearRegression";
  int64_t n = 0;
  std::vector<double> yv;
  // The length of y read here is the reference for every predictor. Each list is read in a step of
  // its own, not in one step shared by all of them.
  y->AtomicDo([&](DataList& l) {
    n = l.Len();
    yv = l.ToF64Slice();
  });
  if (xs.empty()) {
    warn(fn, "no independent variables provided");
    return nullptr;
  }
  const size_t p = xs.size();
  Columns d(p + 1);
  // The column of ones makes the first coefficient the intercept.
  d[0].assign(size_t(n), 1.0);
  for (size_t k = 0; k < p; ++k) {
    bool sameLength = true;
    xs[k]->AtomicDo([&](DataList& l) {
      sameLength = l.Len() == n;
      if (sameLength) d[k + 1] = l.ToF64Slice();
    });
    if (!sameLength) {
      warn(fn, "x and y must have the same length");
      return nullptr;
    }
  }
  // At least p + 2 observations are required. Two predictors need four: with three, the fit has
  // three coefficients and no degrees of freedom remain for the residual variance.
  if (n <= int64_t(p) + 1) {
    warn(fn, "need at least p+2 observations for p independent variables to compute statistics");
    return nullptr;
  }
  Matrix m(p + 1);
  std::vector<double> v(p + 1);
  for (size_t j = 0; j <= p; ++j) {
    // The two jobs only read d and yv and write separate targets, so they need no lock. The call
    // waits for both, which keeps the captured j and the locals valid.
    runConcurrently({[&] { m[j] = normalRow(d, j); }, [&] { v[j] = dot(d[j], yv); }});
  }
  auto fit = solve(fn, d, yv, m, v);
  if (!fit) return nullptr;
  auto r = std::make_unique<LinearRegressionResult>();
  r->Coefficients = fit->beta;
  r->StandardErrors = fit->se;
  r->TValues = fit->t;
  r->PValues = fit->p;
  r->ConfidenceIntervals = fit->ci;
  r->Residuals = std::move(fit->residuals);
  r->RSquared = fit->r2;
  r->AdjustedRSquared = fit->adjusted;
  // With several predictors there is no single slope, so the scalar fields keep their zeros and
  // callers read the vectors.
  if (p == 1) {
    r->Intercept = fit->beta[0], r->Slope = fit->beta[1];
    r->StandardErrorIntercept = fit->se[0], r->StandardError = fit->se[1];
    r->TValueIntercept = fit->t[0], r->TValue = fit->t[1];
    r->PValueIntercept = fit->p[0], r->PValue = fit->p[1];
    r->ConfidenceIntervalIntercept = fit->ci[0], r->ConfidenceIntervalSlope = fit->ci[1];
  }
  return r;
}

std::unique_ptr<PolynomialRegressionResult> PolynomialRegression(IDataList* y, IDataList* x, int64_t degree) {
  constexpr std::string_view fn = "PolynomialRegression";
  std::vector<double> xv, yv;
  bool ok = false;
  // Both lists are held together so that the length check and the copies see the same state. A
  // return in here leaves only the lambda, so ok carries the outcome out.
  nestedRead(x, y, [&](DataList& xl, DataList& yl) {
    const int64_t n = xl.Len();
    if (n == 0 || yl.Len() != n) {
      warn(fn, "input lengths mismatch or zero");
      return;
    }
    if (degree <= 0 || degree >= n) {
      warn(fn, "invalid degree");
      return;
    }
    // After the test above, only degree = n − 1 can still fail here. With n = 5, degree 5 is
    // reported as invalid, while degree 4 lacks an observation.
    if (n < degree + 2) {
      warn(fn, "need at least degree+2 observations for polynomial regression");
      return;
    }
    xv = xl.ToF64Slice();
    yv = yl.ToF64Slice();
    ok = true;
  });
  if (!ok) return nullptr;
  const size_t n = xv.size(), cols = size_t(degree) + 1;
  Columns d(cols, std::vector<double>(n));
  for (size_t r = 0; r < n; ++r) {
    d[0][r] = 1;
    // Each power comes from the column before it, so j must ascend: x = 3 gives 1, 3, 9, 27.
    for (size_t j = 1; j < cols; ++j) d[j][r] = d[j - 1][r] * xv[r];
  }
  Matrix m(cols);
  std::vector<double> v(cols);
  // One job builds the whole matrix and the other the whole right-hand side, so there is a single
  // wait here, where LinearRegression waits once per row.
  runConcurrently({[&] {
                     for (size_t j = 0; j < cols; ++j) m[j] = normalRow(d, j);
                   },
                   [&] {
                     for (size_t j = 0; j < cols; ++j) v[j] = dot(d[j], yv);
                   }});
  auto fit = solve(fn, d, yv, m, v);
  if (!fit) return nullptr;
  auto r = std::make_unique<PolynomialRegressionResult>();
  r->Coefficients = fit->beta;
  r->Degree = degree;
  // The residuals are moved, not copied, as the fit is not asked for them again.
  r->Residuals = std::move(fit->residuals);
  r->RSquared = fit->r2;
  r->AdjustedRSquared = fit->adjusted;
  r->StandardErrors = fit->se;
  r->TValues = fit->t;
  r->PValues = fit->p;
  r->ConfidenceIntervals = fit->ci;
  return r;
}

}  // namespace moxela::stats
