// Exponential (y = A·e^(b·x)) and logarithmic (y = a + b·ln x) regression in closed form.
#include <cmath>
#include <memory>
#include <vector>

#include "moxela/stats/distributions.h"
#include "moxela/stats/internal.h"
#include "moxela/stats/stats.h"

namespace moxela::stats {
namespace {

// The shared first step: equal, non-zero lengths and at least three observations.
bool readPair(std::string_view fn, std::string_view tooFew, IDataList* y, IDataList* x, std::vector<double>& yv,
              std::vector<double>& xv) {
  // Stays false unless the callback reaches its end, because a return inside the callback leaves
  // only the callback.
  bool ok = false;
  nestedRead(x, y, [&](DataList& xl, DataList& yl) {
    const int64_t n = xl.Len();
    if (n == 0 || yl.Len() != n) {
      warn(fn, "input lengths mismatch or zero");
      return;
    }
    // Two coefficients are fitted, so n − 2 must be at least 1; with two points the residual
    // variance would be divided by zero.
    if (n < 3) {
      // The text is passed as an argument and not as the format, so a percent sign in it would be
      // printed as it is.
      warn(fn, "%s", std::string(tooFew));
      return;
    }
    // The values are copied in the same callback that compared the lengths, and the arithmetic
    // later runs on these copies.
    xv = xl.ToF64Slice();
    yv = yl.ToF64Slice();
    ok = true;
  });
  return ok;
}

// t values, two-sided p-values and 95 % intervals of the intercept and the slope.
void finish(TransformedRegressionResult& r, size_t n) {
  // Needs the coefficients and standard errors to be set already. Two degrees of freedom go to the
  // intercept and the slope: 10 observations leave 8.
  const int64_t df = int64_t(n) - 2;
  r.TValueIntercept = r.Intercept / r.StandardErrorIntercept;
  r.TValueSlope = r.Slope / r.StandardErrorSlope;
  // Doubling the lower tail at −|t| avoids computing 1 − T(t), which loses its digits when p is
  // tiny. A standard error of 0 makes t infinite, or NaN if the coefficient is 0 too.
  r.PValueIntercept = 2 * studentTCDF(df, -std::fabs(r.TValueIntercept));
  r.PValueSlope = 2 * studentTCDF(df, -std::fabs(r.TValueSlope));
  // The 0.975 quantile leaves 2.5 % in each tail.
  const double q = dist::studentTQuantile(double(df), 0.975);
  r.ConfidenceIntervalIntercept = {r.Intercept - q * r.StandardErrorIntercept,
                                   r.Intercept + q * r.StandardErrorIntercept};
  r.ConfidenceIntervalSlope = {r.Slope - q * r.StandardErrorSlope, r.Slope + q * r.StandardErrorSlope};
}

// Needs a non-empty vector, since an empty one gives 0/0. The callers have at least three values.
double meanOf(const std::vector<double>& v) {
  double s = 0;
  for (double x : v) s += x;
  return s / double(v.size());
}

}  // namespace

// Fits the line ln y = c + b·x and returns A = e^c. For x = 0, 1, 2 and y = 1, 2, 4 the centred
// sums are 2 and 1.386, so b = 0.693, c = 0 and A = 1.
std::unique_ptr<ExponentialRegressionResult> ExponentialRegression(IDataList* y, IDataList* x) {
  constexpr std::string_view fn = "ExponentialRegression";
  std::vector<double> xv, yv;
  if (!readPair(fn, "need at least 3 observations for exponential regression", y, x, yv, xv)) return nullptr;
  const size_t n = xv.size();
  std::vector<double> ly(n);
  for (size_t i = 0; i < n; ++i) {
    // One value at or below zero rejects the whole input. A NaN passes this comparison and makes
    // the coefficients NaN.
    if (yv[i] <= 0) {
      warn(fn, "y must be > 0 for log computation");
      return nullptr;
    }
    ly[i] = std::log(yv[i]);
  }
  // Centred sums (two passes): the same line as the raw-sum formulas, without
  // their cancellation when x sits far from 0 (dates, timestamps).
  const double N = double(n), xbar = meanOf(xv), lbar = meanOf(ly);
  double sc = 0, sxl = 0;
  for (size_t i = 0; i < n; ++i) {
    sc += (xv[i] - xbar) * (xv[i] - xbar);
    sxl += (xv[i] - xbar) * (ly[i] - lbar);
  }
  // Happens when all x are equal: no slope can be told from a single x position.
  if (sc == 0) {
    warn(fn, "denominator zero, cannot compute coefficients");
    return nullptr;
  }
  // The fitted line runs through the point of means, which gives c. It is kept beside a because
  // the log-scale residuals need it.
  const double b = sxl / sc, c = lbar - b * xbar, a = std::exp(c);
  auto r = std::make_unique<ExponentialRegressionResult>();
  r->Intercept = a;
  r->Slope = b;
  r->Residuals.resize(n);
  const double ybar = meanOf(yv);
  double sse = 0, sst = 0, sseLog = 0;
  for (size_t i = 0; i < n; ++i) {
    // Residuals and R² are measured in the units of y, while el below is measured in ln y, where
    // the line was fitted; only el feeds the standard errors.
    const double e = yv[i] - std::exp(xv[i] * b) * a;
    r->Residuals[i] = e;
    sse += e * e;
    sst += (yv[i] - ybar) * (yv[i] - ybar);
    const double el = ly[i] - (xv[i] * b + c);
    sseLog += el * el;
  }
  if (sst == 0) {
    warn(fn, "variance of y is zero; R² undefined");
    return nullptr;
  }
  r->RSquared = 1 - sse / sst;
  // Charges R² for the fitted slope: with n = 5 and R² = 0.9 it is 1 − 4·0.1/3 = 0.867.
  r->AdjustedRSquared = 1 - (N - 1) * (1 - r->RSquared) / (N - 2);
  const double s2 = sseLog / (N - 2);
  r->StandardErrorSlope = std::sqrt(s2 / sc);
  // The root is the standard error of c. Multiplying by a carries it over to A = e^c, whose
  // derivative with respect to c is a itself (the delta method).
  r->StandardErrorIntercept = std::sqrt(s2 * (1 / N + xbar * xbar / sc)) * a;
  finish(*r, n);
  return r;
}

// Puts u = ln x in place of x and then fits an ordinary straight line to y.
std::unique_ptr<LogarithmicRegressionResult> LogarithmicRegression(IDataList* y, IDataList* x) {
  constexpr std::string_view fn = "LogarithmicRegression";
  std::vector<double> xv, yv;
  if (!readPair(fn, "need at least 3 observations for logarithmic regression", y, x, yv, xv)) return nullptr;
  const size_t n = xv.size();
  std::vector<double> u(n);
  double sy = 0;
  bool nonPositive = false;
  // The tasks write to separate variables, so they need no lock, but both must have ended before
  // nonPositive and sy are read.
  runConcurrently({[&] {
                     for (size_t i = 0; i < n; ++i) {
                       if (xv[i] <= 0) {
                         warn(fn, "x must be > 0 for ln computation");
                         // The return below leaves only this task, so the flag is what tells the
                         // function to give up.
                         nonPositive = true;
                         return;
                       }
                       u[i] = std::log(xv[i]);
                     }
                   },
                   [&] {
                     for (double yi : yv) sy += yi;
                   }});
  if (nonPositive) return nullptr;
  const double N = double(n), ubar = meanOf(u), ybar = sy / N;
  double sc = 0, suy = 0;
  for (size_t i = 0; i < n; ++i) {
    sc += (u[i] - ubar) * (u[i] - ubar);
    suy += (u[i] - ubar) * (yv[i] - ybar);
  }
  if (sc == 0) {
    warn(fn, "denominator zero, cannot compute coefficients");
    return nullptr;
  }
  const double b = suy / sc, a = ybar - b * ubar;
  auto r = std::make_unique<LogarithmicRegressionResult>();
  r->Intercept = a;
  r->Slope = b;
  r->Residuals.resize(n);
  double sse = 0, sst = 0;
  for (size_t i = 0; i < n; ++i) {
    // The line was fitted to y itself, so this one residual serves R² and the standard errors
    // alike, with no second sum as in the exponential case.
    const double e = yv[i] - (b * u[i] + a);
    r->Residuals[i] = e;
    sse += e * e;
    sst += (yv[i] - ybar) * (yv[i] - ybar);
  }
  // With constant y there is no variation to explain, and R² would divide by zero.
  if (sst == 0) {
    warn(fn, "variance of y is zero; R² undefined");
    return nullptr;
  }
  r->RSquared = 1 - sse / sst;
  r->AdjustedRSquared = 1 - (N - 1) * (1 - r->RSquared) / (N - 2);
  const double s2 = sse / (N - 2);
  r->StandardErrorSlope = std::sqrt(s2 / sc);
  r->StandardErrorIntercept = std::sqrt(s2 * (1 / N + ubar * ubar / sc));
  finish(*r, n);
  return r;
}

}  // namespace moxela::stats
