// One-sample and two-sample z tests with known standard deviations.
#include <cmath>
#include <memory>

#include "moxela/stats/distributions.h"
#include "moxela/stats/internal.h"
#include "moxela/stats/stats.h"

namespace moxela::stats {
namespace {

// p-value by the alternative's exact text; upper tails from the complementary error function.
double pValue(double z, AlternativeHypothesis alternative) {
  // Doubles the upper tail at |z|, so the sign of z does not matter: 1.96 and −1.96 both give
  // about 0.05.
  if (alternative == TwoSided) return 2 * dist::normalSf(std::fabs(z));
  if (alternative == Greater) return dist::normalSf(z);
  if (alternative == Less) return dist::normalCdf(z);
  // An alternative that matches none of the three gives NaN here and the interval 0 to 0 below,
  // without a warning.
  return kNaN;
}

// A one-sided alternative bounds one side only: Less has no lower limit and Greater no upper one.
Interval interval(double center, double margin, AlternativeHypothesis alternative) {
  if (alternative == TwoSided) return {center - margin, center + margin};
  if (alternative == Less) return {-kInf, center + margin};
  if (alternative == Greater) return {center - margin, kInf};
  return {0, 0};
}

void fill(ZTestResult& r, double z, double center, double se, AlternativeHypothesis alternative, double level,
          double d) {
  // Written as a negation so that a NaN level, which fails both comparisons, also falls back to
  // the default.
  if (!(level > 0 && level < 1)) level = kDefaultConfidenceLevel;
  r.Statistic = z;
  r.PValue = pValue(z, alternative);
  r.CI = interval(center, dist::normalQuantile(1 - (1 - level) / 2) * se, alternative);
  r.EffectSizes = {{"cohen_d", d}};
}

}  // namespace

std::unique_ptr<ZTestResult> SingleSampleZTest(IDataList* sample, double mu, double sigma,
                                               AlternativeHypothesis alternative, double level) {
  int64_t n = 0;
  double m = 0;
  sample->AtomicDo([&](DataList& l) {
    n = l.Len();
    if (n > 0) m = l.Mean();
  });
  // One observation is enough here, unlike in the t test, because sigma is given and not estimated
  // from the sample.
  if (n == 0) {
    warn("SingleSampleZTest", "Sample size too small");
    return nullptr;
  }
  const double se = sigma / std::sqrt(double(n));
  auto r = std::make_unique<ZTestResult>();
  // The statistic keeps its sign for the one-sided alternatives; the effect size drops it.
  fill(*r, (m - mu) / se, m, se, alternative, level, std::fabs(m - mu) / sigma);
  r->Mean = m;
  r->N = n;
  return r;
}

std::unique_ptr<ZTestResult> TwoSampleZTest(IDataList* first, IDataList* second, double sigma1, double sigma2,
                                            AlternativeHypothesis alternative, double level) {
  int64_t n1 = 0, n2 = 0;
  double m1 = 0, m2 = 0;
  nestedRead(first, second, [&](DataList& x, DataList& y) {
    n1 = x.Len();
    n2 = y.Len();
    if (n1 == 0 || n2 == 0) return;
    m1 = x.Mean();
    m2 = y.Mean();
  });
  if (n1 == 0 || n2 == 0) {
    warn("TwoSampleZTest", "Sample sizes too small");
    return nullptr;
  }
  const double N1 = double(n1), N2 = double(n2), diff = m1 - m2;
  // The variances of the two means add up: deviations 3 and 4 with sizes 9 and 16 give √(1 + 1) =
  // 1.41.
  const double se = std::sqrt(sigma1 * sigma1 / N1 + sigma2 * sigma2 / N2);
  // The effect size is scaled by the variances weighted by sample size. The same numbers give
  // √((9·9 + 16·16) / 25) = 3.67.
  const double d = std::fabs(diff) / std::sqrt((sigma1 * sigma1 * N1 + sigma2 * sigma2 * N2) / (N1 + N2));
  auto r = std::make_unique<ZTestResult>();
  fill(*r, diff / se, diff, se, alternative, level, d);
  r->Mean = m1;
  r->Mean2 = m2;
  r->N = n1;
  r->N2 = n2;
  return r;
}

}  // namespace moxela::stats
