// Variance-ratio, Levene (median-centred), Bartlett, regression and nested-model F tests.
#include <cmath>
#include <memory>
#include <vector>

#include "moxela/stats/distributions.h"
#include "moxela/stats/internal.h"
#include "moxela/stats/stats.h"
#include "moxela/utils.h"

namespace moxela::stats {
namespace {

// Each test reduces its data to a ratio or statistic with its degrees of freedom and packs them
// into one result record through the two small helpers here. Most of the F tests take the upper
// tail; the comparison of two variances doubles the smaller tail, and Bartlett's test uses the
// chi-square distribution instead. The tests on lists read them under their atomic access, while
// the regression and nested-model tests work from sums of squares that the caller has already
// computed.
std::unique_ptr<FTestResult> fResult(double f, double p, double d1, double d2) {
  auto r = std::make_unique<FTestResult>();
  r->Statistic = f;
  r->PValue = p;
  r->DF = d1;
  r->DF2 = d2;
  return r;
}

std::unique_ptr<FTestResult> upperTail(double f, double d1, double d2) {
  return fResult(f, dist::fisherFSf(d1, d2, f), d1, d2);
}

}  // namespace

std::unique_ptr<FTestResult> FTestForVarianceEquality(IDataList* first, IDataList* second) {
  double v1 = 0, v2 = 0;
  int64_t n1 = 0, n2 = 0;
  nestedRead(first, second, [&](DataList& a, DataList& b) {
    v1 = a.Var();
    v2 = b.Var();
    n1 = a.Len();
    n2 = b.Len();
  });
  double f, d1, d2;
  // The larger variance goes on top and its degrees of freedom move with it. Variances 4 (n = 10)
  // and 9 (n = 6) give f = 2.25 with d1 = 5 and d2 = 9.
  if (v1 > v2) {
    f = v1 / v2, d1 = double(n1 - 1), d2 = double(n2 - 1);
  } else {
    f = v2 / v1, d1 = double(n2 - 1), d2 = double(n1 - 1);
  }
  double lower = dist::fisherFCdf(d1, d2, f), upper = dist::fisherFSf(d1, d2, f);
  // Doubling the smaller tail makes the test two-sided, so the order of the two lists does not
  // matter.
  return fResult(f, 2 * std::min(lower, upper), d1, d2);
}

std::unique_ptr<FTestResult> LeveneTest(std::span<IDataList* const> groups) {
  const size_t k = groups.size();
  if (k < 2) {
    warn("LeveneTest", "At least two groups required");
    return nullptr;
  }
  // The two vectors run in parallel: label[m] is the group of dev[m]. Values that do not convert
  // are skipped in both, so the counts below cover only the values used.
  std::vector<double> dev;
  std::vector<size_t> label;
  for (size_t i = 0; i < k; ++i) {
    groups[i]->AtomicDo([&](DataList& l) {
      const double median = l.Median();
      for (const Value& v : l.values()) {
        auto [x, ok] = ToFloat64Safe()(v);
        if (!ok) continue;
        dev.push_back(std::fabs(x - median));
        label.push_back(i);
      }
    });
  }
  const size_t n = dev.size();
  std::vector<double> sums(k, 0.0);
  std::vector<int64_t> counts(k, 0);
  double total = 0;
  for (size_t m = 0; m < n; ++m) {
    sums[label[m]] += dev[m];
    ++counts[label[m]];
    total += dev[m];
  }
  const double mean = total / double(n);
  // One-way analysis of variance on the deviations. Deviations {0, 2} and {2, 4} have group means
  // 1 and 3 around 2, so ssb = 4 and ssw = 4; with d1 = 1 and d2 = 2 the ratio is 4 / 2 = 2.
  double ssb = 0, ssw = 0;
  for (size_t g = 0; g < k; ++g) {
    double d = sums[g] / double(counts[g]) - mean;
    ssb += double(counts[g]) * d * d;
  }
  for (size_t m = 0; m < n; ++m) {
    double d = dev[m] - sums[label[m]] / double(counts[label[m]]);
    ssw += d * d;
  }
  const double d1 = double(k) - 1, d2 = double(n) - double(k);
  return upperTail((ssb / d1) / (ssw / d2), d1, d2);
}

std::unique_ptr<FTestResult> BartlettTest(std::span<IDataList* const> groups) {
  const size_t k = groups.size();
  if (k < 2) {
    warn("BartlettTest", "At least two groups required");
    return nullptr;
  }
  double a = 0, logs = 0, recip = 0;
  for (IDataList* g : groups) {
    g->AtomicDo([&](DataList& l) {
      const int64_t n = l.Len();
      const double var = l.Var();
      // A zero variance would put minus infinity into the logarithms, so such a group is left out
      // of these sums. The negated comparison lets a NaN variance through, and it then shows up in
      // the statistic.
      if (n > 1 && !(var <= 0)) {
        a += double(n - 1);
        logs += double(n - 1) * std::log(var);
        recip += 1.0 / double(n - 1);
      }
    });
  }
  double s = 0;
  for (IDataList* g : groups) {
    const int64_t n = g->Len();
    if (n > 1) s += double(n - 1) * g->Var();
  }
  const double pooled = s / a;
  // Two groups of 11 with variances 1 and 4 give a = 20, a pooled variance of 2.5 and a numerator
  // of about 4.463. The correction is 1 + (0.2 - 0.05) / 3 = 1.05, so t is about 4.25.
  double t = (a * std::log(pooled) - logs) / (1 + (recip - 1 / a) / (3 * (double(k) - 1)));
  // Equal variances give 0 up to rounding; a hair below it is that 0, not a domain error.
  if (t < 0 && t > -1e-9) t = 0;
  const double df = double(k) - 1;
  // The chi-square distribution has a single degrees-of-freedom value, so the second field is
  // filled with 0.
  return fResult(t, dist::chiSquareSf(df, t), df, 0);
}

std::unique_ptr<FTestResult> FTestForRegression(double ssRegression, double ssResidual, int64_t dfRegression,
                                                int64_t dfResidual) {
  // Ratio of two mean squares: 30 over 2 against 20 over 10 gives 15 / 2 = 7.5. A residual sum of
  // 0 under a positive regression sum gives infinity and thus p-value 0.
  const double f = (ssRegression / double(dfRegression)) / (ssResidual / double(dfResidual));
  return upperTail(f, double(dfRegression), double(dfResidual));
}

std::unique_ptr<FTestResult> FTestForNestedModels(double ssReduced, double ssFull, int64_t dfReduced,
                                                  int64_t dfFull) {
  // The reduced model has fewer parameters and so more residual degrees of freedom, which makes q
  // positive. With sums 50 and 36 on 20 and 18 degrees, q = 2 and f = (14 / 2) / (36 / 18) = 3.5.
  const int64_t q = dfReduced - dfFull;
  const double f = ((ssReduced - ssFull) / double(q)) / (ssFull / double(dfFull));
  return upperTail(f, double(q), double(dfFull));
}

}  // namespace moxela::stats
