// This file implements the DataList statistics.
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>

#include "loomkit/conv/conv.h"
#include "govalue/methods.h"
#include "moxela/datalist.h"
#include "moxela/internal/numeric.h"
#include "moxela/utils.h"

namespace moxela {

namespace {

// Computes descriptive statistics over the elements that can be read as numbers. Those returning a
// double run inside the statistic helper, which makes the calculation one job, and report failure
// as a warning plus NaN through giveUp. Composite figures call other statistics from within their
// job: Stdev uses Var, IQR uses Quartile, MAD uses Median. Their warnings therefore add up, the
// inner one first. Mode and Difference open the job themselves and signal failure with an empty
// result.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// NaNs order before every number.
bool nanFirstLess(double a, double b) {
  // Plain < is not a valid sort order once NaN is present. Here all NaNs are equivalent to each
  // other and smaller than any number, as sort and nth_element require.
  if (std::isnan(a)) return !std::isnan(b);
  if (std::isnan(b)) return false;
  return a < b;
}

// The numeric values in list order; one warning per skipped element.
std::vector<double> collect(DataList& l, std::string_view fn, std::string_view skipMsg) {
  std::vector<double> out;
  out.reserve(l.store().size());
  internal::forEachNumber(
      l.store(), [&](double x) { out.push_back(x); }, [&](const Value& v) { l.warnf(fn, skipMsg, v); });
  return out;
}

// Needs a sorted, non-empty vector. The position is one-based, (n + 1) * f, and lies between two
// neighbours when fractional. For [1, 2, 3, 4] and f = 0.25 it is 1.25, giving 1 + 1 * 0.25 =
// 1.25.
double sortedQuartile(const std::vector<double>& s, double f) {
  size_t n = s.size();
  double pos = double(n + 1) * f;
  // Short lists can fall outside 1..n: a single element gives 0.5 or 1.5 for the outer quartiles,
  // and both become 1.
  if (pos < 1) pos = 1;
  if (pos > double(n)) pos = double(n);
  int64_t lower = std::max<int64_t>(int64_t(std::floor(pos)) - 1, 0);
  int64_t upper = std::min<int64_t>(int64_t(std::ceil(pos)) - 1, int64_t(n) - 1);
  if (lower == upper) return s[size_t(lower)];
  return s[size_t(lower)] + (s[size_t(upper)] - s[size_t(lower)]) * (pos - std::floor(pos));
}

// Runs a statistic as one job of the list; an empty list warns and gives NaN.
template <class Body>
double statistic(DataList& self, std::string_view fn, Body&& body) {
  // Remains the result when the list is empty, since the body is then not run.
  double out = kNaN;
  self.atomicDo([&](DataList& l) {
    if (l.store().empty()) {
      l.warn(fn, "DataList is empty");
      return;
    }
    out = body(l);
  });
  return out;
}

// Lets a body warn and return NaN in one expression.
double giveUp(DataList& l, std::string_view fn, std::string_view why) {
  l.warn(fn, why);
  return kNaN;
}

// The numeric element that is better than all others (greater: the largest).
template <class Better>
double extreme(DataList& l, std::string_view fn, std::string_view noneMsg, Better better) {
  internal::NumericReader reader;
  bool any = false;
  double best = 0;
  internal::core::forEachValue(l.store(), [&](const Value& v) {
    double x;
    if (!reader.read(v, x)) {
      l.warnf(fn, "Element %v is not a numeric type, skipping.", v);
      return;
    }
    // The first numeric element is taken unconditionally, so the initial 0 in best never competes
    // with the data.
    if (!any || better(x, best)) best = x;
    any = true;
  });
  return any ? best : giveUp(l, fn, noneMsg);
}

}  // namespace

double DataList::Sum() {
  return statistic(*this, "Sum", [](DataList& l) {
    auto [sum, count] = internal::sumNumbers(
        l.store(), [&](const Value& v) { l.warnf("Sum", "Element %v cannot be converted to float64, skipping.", v); });
    // The count tells a list without numbers from one whose numbers add up to zero.
    return count == 0 ? giveUp(l, "Sum", "No valid elements to compute sum") : sum;
  });
}

double DataList::Max() {
  return statistic(*this, "Max", [](DataList& l) {
    return extreme(l, "Max", "No valid elements to compute maximum", std::greater<double>());
  });
}

double DataList::Min() {
  return statistic(*this, "Min", [](DataList& l) {
    return extreme(l, "Min", "No valid elements to compute minimum", std::less<double>());
  });
}

double DataList::Mean() {
  return statistic(*this, "Mean", [](DataList& l) {
    auto [sum, count] = internal::sumNumbers(
        l.store(), [&](const Value& v) { l.warnf("Mean", "Element %v is not a numeric type, skipping.", v); });
    // Divides by the numbers found, not the list size: 1, 3 and one skipped element give 4 / 2 =
    // 2.
    return count == 0 ? giveUp(l, "Mean", "No elements could be converted to float64") : sum / double(count);
  });
}

double DataList::WeightedMean(const Value& weights) {
  return statistic(*this, "WeightedMean", [&](DataList& l) {
    const std::vector<Value>& data = l.values();
    auto [w, count] = ProcessData(weights);
    // Has to come before the loop, which uses the same index for data and weights.
    if (count != int64_t(data.size())) return giveUp(l, "WeightedMean", "Weights length does not match data length");
    internal::NumericReader reader;
    double total = 0, weighted = 0;
    size_t pairs = 0;
    for (size_t i = 0; i < data.size(); ++i) {
      double x, wt;
      // A pair counts only when both sides are readable; otherwise neither its value nor its
      // weight enters the totals. Values 1, 3 with weights 1, 3 give 10 / 4 = 2.5.
      if (!reader.read(data[i], x)) {
        l.warnf("WeightedMean", "Data element at index %d cannot be converted to float64, skipping", int64_t(i));
        continue;
      }
      if (!reader.read(w[i], wt)) {
        l.warnf("WeightedMean", "Weight at index %d cannot be converted to float64, skipping", int64_t(i));
        continue;
      }
      total += wt;
      weighted += x * wt;
      ++pairs;
    }
    if (pairs == 0) return giveUp(l, "WeightedMean", "No valid elements to compute weighted mean");
    // Also catches weights that cancel out, such as 1 and -1, before the division.
    if (total == 0) return giveUp(l, "WeightedMean", "Total weight is zero, returning NaN");
    return weighted / total;
  });
}

double DataList::GMean() {
  return statistic(*this, "GMean", [](DataList& l) {
    internal::NumericReader reader;
    // The product is kept as mantissa and binary exponent so it can neither
    // overflow nor underflow; scaling by powers of two is exact, so where the
    // plain product stays finite the result is the same as multiplying.
    double mant = 1;
    // The running product is mant * 2^exp2.
    int64_t exp2 = 0;
    size_t count = 0;
    bool nan = false;
    for (const Value& v : l.values()) {
      double x;
      if (!reader.read(v, x)) {
        l.warnf("GMean", "Element %v is not a numeric type, skipping", v);
        continue;
      }
      // A NaN passes this test, because comparisons with it are false, and is handled below.
      if (x <= 0) {
        l.warn("GMean", "Non-positive value encountered, skipping");
        continue;
      }
      ++count;
      // frexp gives no defined exponent for NaN or infinity, so these go straight into the
      // mantissa and decide the result after the loop.
      if (std::isnan(x) || std::isinf(x)) {
        nan = nan || std::isnan(x);
        mant *= x;
        continue;
      }
      int e;
      // Splits the mantissa back into [0.5, 1) after each factor. For 2 and 8 it stays 0.5 while
      // exp2 goes 2, 5; the product is 0.5 * 32 = 16 and the mean 4.
      mant = std::frexp(mant * x, &e);
      exp2 += e;
    }
    if (count == 0) return giveUp(l, "GMean", "No valid elements to compute geometric mean");
    if (nan || std::isinf(mant)) return std::pow(mant, 1.0 / double(count));
    // In this range the product is a normal finite double and can be rebuilt exactly. Outside it
    // the root is taken through logarithms.
    if (exp2 > -1021 && exp2 <= 1024) return std::pow(std::ldexp(mant, int(exp2)), 1.0 / double(count));
    return std::exp2((std::log2(mant) + double(exp2)) / double(count));
  });
}

double DataList::Median() {
  return statistic(*this, "Median", [](DataList& l) {
    std::vector<double> s = collect(l, "Median", "Element %v is not a numeric type, skipping");
    if (s.empty()) return giveUp(l, "Median", "No valid elements to compute median");
    size_t n = s.size(), mid = n / 2;
    // Puts only the middle element in its sorted place, with nothing larger before it, which is
    // cheaper than a full sort.
    std::nth_element(s.begin(), s.begin() + mid, s.end(), nanFirstLess);
    double hi = s[mid];
    if (n % 2 == 1) return hi;
    // For an even count the lower middle is the largest of the front part. [4, 1, 3, 2] gives hi =
    // 3, lo = 2 and 2.5.
    double lo = *std::max_element(s.begin(), s.begin() + mid, nanFirstLess);
    return (lo + hi) * 0.5;
  });
}

// Returns the most frequent numbers in ascending order, or nothing when all are equally frequent:
// [1, 1, 2] gives 1, while [1, 2], [1, 1, 2, 2] and [5, 5] give no mode. Elements that are not
// numbers are skipped without a warning.
std::optional<std::vector<double>> DataList::Mode() {
  std::optional<std::vector<double>> out;
  atomicDo([&](DataList& l) {
    if (l.values().empty()) {
      l.warn("Mode", "DataList is empty, returning nil");
      return;
    }
    internal::NumericReader reader;
    std::map<double, int64_t> counts;
    // NaN cannot be a key in an ordered map, so NaNs are kept apart, each counting as a value seen
    // once.
    std::vector<double> nans;
    for (const Value& v : l.values()) {
      double x;
      if (!reader.read(v, x)) continue;
      // Turns -0.0 into 0.0, so the reported zero does not depend on which sign came first.
      if (std::isnan(x)) nans.push_back(x);
      else ++counts[x == 0 ? 0.0 : x];
    }
    if (counts.empty() && nans.empty()) {
      l.warn("Mode", "No valid elements to compute mode, returning nil");
      return;
    }
    int64_t best = nans.empty() ? 0 : 1;
    for (auto& [x, c] : counts) best = std::max(best, c);
    bool allSame = std::all_of(counts.begin(), counts.end(), [&](auto& e) { return e.second == best; }) &&
                   (nans.empty() || best == 1);
    if (allSame) {
      l.warn("Mode", "All elements have the same frequency. No mode exists, returning nil");
      return;
    }
    std::vector<double> modes;
    for (auto& [x, c] : counts)
      if (c == best) modes.push_back(x);
    if (best == 1) modes.insert(modes.end(), nans.begin(), nans.end());
    out = std::move(modes);
  });
  return out;
}

// Averages the absolute distances from the median; it is not the median of those distances. For
// [1, 2, 3, 6] the median is 2.5 and the result 6 / 4 = 1.5.
double DataList::MAD() {
  return statistic(*this, "MAD", [](DataList& l) {
    double m = l.Median();
    if (std::isnan(m)) return giveUp(l, "MAD", "Median calculation failed");
    std::vector<double> s = collect(l, "MAD", "Element %v is not a numeric type, skipping");
    if (s.empty()) return giveUp(l, "MAD", "No valid elements to compute MAD");
    double sum = 0;
    for (double x : s) sum += std::fabs(x - m);
    return sum / double(s.size());
  });
}

namespace {

// Two passes, as the sample and population variances share them.
double variance(DataList& l, bool sample) {
  auto [sum, count] = internal::sumNumbers(l.store(), [&](const Value& v) {
    l.warnf(sample ? "Var" : "VarP", "Element %v is not a numeric type, skipping", v);
  });
  // The sample form divides by count - 1 and so needs two numbers; the population form needs one.
  if (sample ? count < 2 : count < 1) {
    if (sample) return giveUp(l, "Var", "Not enough valid elements to compute variance");
    return giveUp(l, "VarP", "No valid elements to compute variance");
  }
  double mean = sum / double(count);
  // The second pass needs the finished mean. For 2, 4, 6 the mean is 4 and the squares add up to
  // 8, giving 4 for the sample and 8 / 3 for the population.
  double sq = internal::sumSquaredDeviations(l.store(), mean);
  return sq / double(sample ? count - 1 : count);
}

}  // namespace

double DataList::Var() {
  return statistic(*this, "Var", [](DataList& l) { return variance(l, true); });
}

double DataList::VarP() {
  return statistic(*this, "VarP", [](DataList& l) { return variance(l, false); });
}

double DataList::Stdev() {
  return statistic(*this, "Stdev", [](DataList& l) {
    double v = l.Var();
    return std::isnan(v) ? giveUp(l, "Stdev", "Variance calculation failed") : std::sqrt(v);
  });
}

double DataList::StdevP() {
  return statistic(*this, "StdevP", [](DataList& l) {
    double v = l.VarP();
    return std::isnan(v) ? giveUp(l, "StdevP", "Variance calculation failed") : std::sqrt(v);
  });
}

double DataList::Range() {
  return statistic(*this, "Range", [](DataList& l) {
    double hi = l.Max(), lo = l.Min();
    if (std::isnan(hi) || std::isnan(lo)) return giveUp(l, "Range", "Max or Min calculation failed");
    return hi - lo;
  });
}

double DataList::Quartile(int64_t q) {
  return statistic(*this, "Quartile", [q](DataList& l) {
    if (q < 1 || q > 3) return giveUp(l, "Quartile", "Invalid quartile value");
    std::vector<double> s = collect(l, "Quartile", "Element %v is not a numeric type, skipping");
    if (s.empty()) return giveUp(l, "Quartile", "No valid elements to compute quartile");
    std::sort(s.begin(), s.end(), nanFirstLess);
    // Maps quartile 1, 2, 3 to the fractions 0.25, 0.5, 0.75.
    return sortedQuartile(s, double(q) * 0.25);
  });
}

double DataList::IQR() {
  return statistic(*this, "IQR", [](DataList& l) {
    // Each call collects and sorts on its own. For [1, 2, 3, 4] they give 3.75 and 1.25, so the
    // result is 2.5.
    double q3 = l.Quartile(3), q1 = l.Quartile(1);
    if (std::isnan(q1) || std::isnan(q3)) return giveUp(l, "IQR", "Q1 or Q3 calculation failed");
    return q3 - q1;
  });
}

double DataList::Percentile(double p) {
  return statistic(*this, "Percentile", [p](DataList& l) {
    // NaN needs its own test, since both range comparisons are false for it.
    if (std::isnan(p) || p < 0 || p > 100) return giveUp(l, "Percentile", "Invalid percentile value");
    std::vector<double> s = collect(l, "Percentile", "Element %v cannot be converted to float64, skipping");
    if (s.empty()) return giveUp(l, "Percentile", "No valid elements to compute percentile");
    std::sort(s.begin(), s.end(), nanFirstLess);
    size_t n = s.size();
    if (n == 1) return s[0];
    // Zero-based position over n - 1 gaps, unlike the rule in sortedQuartile: for [1, 2, 3, 4] and
    // p = 25 it is 0.75, giving 1.75 instead of 1.25. Adding and subtracting 1 affects rounding,
    // so shortening the expression can change the last digits.
    double pos = ((p / 100) * double(n - 1) + 1) - 1;
    int64_t lower = std::max<int64_t>(int64_t(std::floor(pos)), 0);
    int64_t upper = std::min<int64_t>(int64_t(std::ceil(pos)), int64_t(n) - 1);
    if (lower == upper) return s[size_t(lower)];
    return s[size_t(lower)] + (s[size_t(upper)] - s[size_t(lower)]) * (pos - double(lower));
  });
}

// Gives n - 1 steps, each element minus the one before: [3, 5, 4] yields [2, -1].
DataListRef DataList::Difference() {
  DataListRef out;
  atomicDo([&](DataList& l) {
    if (l.values().size() < 2) {
      l.warn("Difference", "DataList is too short to calculate differences, returning nil");
      return;
    }
    std::vector<Value> diffs;
    diffs.reserve(l.values().size() - 1);
    // One element that cannot be parsed abandons the whole calculation; out is assigned only after
    // the loop, so no partial list is returned.
    try {
      for (size_t i = 1; i < l.values().size(); ++i)
        diffs.push_back(Value::Float64(loomkit::conv::ParseF64(l.values()[i]) - loomkit::conv::ParseF64(l.values()[i - 1])));
    } catch (const govalue::GoPanic&) {
      l.warn("Difference", "Data types cannot be compared");
      return;
    }
    out = NewDataList(diffs);
  });
  return out;
}

}  // namespace moxela
