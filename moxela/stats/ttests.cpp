// One-sample, two-sample (pooled or Welch) and paired t tests.
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "moxela/internal/numeric.h"
#include "moxela/stats/distributions.h"
#include "moxela/stats/internal.h"
#include "moxela/stats/stats.h"
#include "moxela/utils.h"

namespace moxela::stats {
namespace {

// 2·(1 − T(|t|)) from the survival function; 1 without degrees of freedom.
double twoSidedP(double t, double df) { return df <= 0 ? 1 : 2 * dist::studentTSf(df, std::fabs(t)); }

// Splits what lies outside the level over both tails: 0.95 asks for the 0.975 quantile.
double criticalValue(double df, double level) { return dist::studentTQuantile(df, 1 - (1 - level) / 2); }

// Sets the fields the t tests share. The interval is center ± q·se, so se must be the standard
// error of center; d comes from the caller because each test scales its effect size differently.
void fill(TTestResult& r, double t, double df, double center, double se, double level, double d) {
  r.Statistic = t;
  r.PValue = twoSidedP(t, df);
  r.DF = df;
  const double q = criticalValue(df, level);
  r.CI = Interval{center - q * se, center + q * se};
  r.EffectSizes = {{"cohen_d", d}};
}

// The sum of the differences; long inputs are split over a fixed number of
// workers, each adding its own range, and the ranges are added in order.
double chunkedSum(const std::vector<double>& d) {
  const size_t n = d.size();
  auto range = [&](size_t from, size_t to) {
    double s = 0;
    for (size_t i = from; i < to; ++i) s += d[i];
    return s;
  };
  if (n < 5000) return range(0, n);
  // The worker count depends on the length alone and not on the machine, so equal input is split,
  // and rounded, in the same way each time. For n = 50001 there are 8 ranges of 6250, and the last
  // one also takes the remainder, 6251 in all.
  const size_t w = n <= 50000 ? 4 : 8, chunk = n / w;
  std::vector<double> slots(w, 0.0);
  std::vector<std::thread> workers;
  // Each worker writes only its own slot, and slots is sized beforehand, so no lock is needed. The
  // joins must come before the slots are read.
  for (size_t i = 0; i < w; ++i)
    workers.emplace_back([&, i] { slots[i] = range(chunk * i, i + 1 == w ? n : chunk * (i + 1)); });
  for (auto& t : workers) t.join();
  double sum = 0;
  for (double s : slots) sum += s;
  return sum;
}

}  // namespace

std::unique_ptr<TTestResult> SingleSampleTTest(IDataList* sample, double mu, std::span<const double> levels) {
  const double level = confidenceLevel(levels);
  int64_t n = 0;
  double m = 0, s = 0;
  sample->AtomicDo([&](DataList& l) {
    n = l.Len();
    // Leaves only the callback; the same test is repeated outside to return null. One value has no
    // standard deviation with n − 1 in the divisor.
    if (n <= 1) return;
    m = l.Mean();
    s = l.Stdev();
  });
  if (n <= 1) {
    warn("SingleSampleTTest", "Sample size too small");
    return nullptr;
  }
  const double se = s / std::sqrt(double(n)), df = double(n - 1);
  auto r = std::make_unique<TTestResult>();
  // With s = 0 these divisions give an infinity or NaN. The block after fill then replaces the
  // statistic, p-value and effect size, while the interval stays, shrunk to the single point m.
  double t = (m - mu) / se, d = (m - mu) / s;
  fill(*r, t, df, m, se, level, d);
  if (s == 0) {
    // Constant data: the statistic is fixed rather than divided by zero.
    if (m != mu) {
      d = m - mu > 0 ? kInf : -kInf;
      r->Statistic = d;
      r->PValue = 0;
    } else {
      // Mean and mu agree and there is no spread, so the effect is 0, but the test itself is
      // undecided: NaN.
      d = 0;
      r->Statistic = r->PValue = kNaN;
    }
    r->EffectSizes = {{"cohen_d", d}};
  }
  r->Mean = m;
  r->N = n;
  return r;
}

std::unique_ptr<TTestResult> TwoSampleTTest(IDataList* first, IDataList* second, bool equalVariances,
                                            std::span<const double> levels) {
  const double level = confidenceLevel(levels);
  int64_t n1 = 0, n2 = 0;
  double m1 = 0, m2 = 0, v1 = 0, v2 = 0;
  nestedRead(first, second, [&](DataList& x, DataList& y) {
    n1 = x.Len();
    n2 = y.Len();
    if (n1 <= 1 || n2 <= 1) return;
    m1 = x.Mean();
    m2 = y.Mean();
    double s1 = x.Stdev(), s2 = y.Stdev();
    // The variances are recovered from the deviations, since both formulas below work on
    // variances.
    v1 = s1 * s1;
    v2 = s2 * s2;
  });
  if (n1 <= 1 || n2 <= 1) {
    warn("TwoSampleTTest", "Sample sizes too small");
    return nullptr;
  }
  const double N1 = double(n1), N2 = double(n2);
  double df, se, d;
  const double diff = m1 - m2;
  if (equalVariances) {
    // Pooled test: the variances are averaged with weights n − 1, so the larger sample counts for
    // more. Sizes 10 and 12 give 20 degrees of freedom.
    df = N1 + N2 - 2;
    const double pooled = ((N2 - 1) * v2 + (N1 - 1) * v1) / df;
    se = std::sqrt(pooled * (1 / N2 + 1 / N1));
    d = diff / std::sqrt(pooled);
  } else {
    const double a = v2 / N2 + v1 / N1;
    // Welch–Satterthwaite degrees of freedom, in general not a whole number. Variances 4 and 9
    // with sizes 4 and 9 give a = 2 and df = 4 / (1/8 + 1/3) = 8.73, where pooling would give 11.
    df = a * a / ((v2 / N2) * (v2 / N2) / (N2 - 1) + (v1 / N1) * (v1 / N1) / (N1 - 1));
    se = std::sqrt(a);
    // The effect size uses the plain average of the two variances, without weighting by sample
    // size.
    d = diff / std::sqrt((v1 + v2) / 2);
  }
  auto r = std::make_unique<TTestResult>();
  fill(*r, diff / se, df, diff, se, level, d);
  r->Mean = m1;
  r->Mean2 = m2;
  r->N = n1;
  r->N2 = n2;
  return r;
}

std::unique_ptr<TTestResult> PairedTTest(IDataList* first, IDataList* second, std::span<const double> levels) {
  const double level = confidenceLevel(levels);
  // A pair holding something that is not a number has no difference: NaN.
  std::vector<double> d;
  bool ok = false;
  nestedRead(first, second, [&](DataList& x, DataList& y) {
    const int64_t n = x.Len();
    ok = y.Len() == n && n > 1;
    if (!ok) return;
    internal::NumericReader reader;
    const auto &xs = x.values(), &ys = y.values();
    // f64 names a type only while the conversion setting is at its default; with another setting
    // float64 values go through the reader too.
    const govalue::Type* f64 = ToFloat64Safe().isDefault() ? govalue::types::Float64() : nullptr;
    d.resize(xs.size());
    for (size_t i = 0; i < xs.size(); ++i) {
      if (xs[i].type() == f64 && ys[i].type() == f64) [[likely]] {
        d[i] = xs[i].toFloat() - ys[i].toFloat();
        continue;
      }
      double a, b;
      // A single NaN difference carries into the mean, and from there into the statistic and the
      // interval.
      d[i] = reader.read(xs[i], a) && reader.read(ys[i], b) ? a - b : kNaN;
    }
  });
  if (!ok) {
    warn("PairedTTest", "Paired samples must have the same non-zero length");
    return nullptr;
  }
  const size_t n = d.size();
  const double N = double(n), mean = chunkedSum(d) / N, df = N - 1;
  // Squared deviations about the mean (a second pass), so large differences keep their spread.
  double ss = 0;
  for (double x : d) ss += (x - mean) * (x - mean);
  // The divisor is at least 1 because the callback accepted only n > 1.
  const double s = std::sqrt(ss / (N - 1)), se = s / std::sqrt(N);
  auto r = std::make_unique<TTestResult>();
  // The statistic keeps the sign of the mean difference, whereas the effect size is given as a
  // magnitude.
  fill(*r, mean / se, df, mean, se, level, std::fabs(mean) / s);
  // Only the mean difference is reported; Mean, Mean2 and N2 stay unset.
  r->MeanDiff = mean;
  r->N = int64_t(n);
  return r;
}

}  // namespace moxela::stats
