// This file implements the DataList statistics.
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "loomkit/conv/conv.h"
#include "govalue/methods.h"
#include "moxela/datalist.h"
#include "moxela/internal/numeric.h"
#include "moxela/utils.h"

namespace moxela {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// NaNs order before every number.
bool nanFirstLess(double a, double b) {
  if (std::isnan(a)) return !std::isnan(b);
  if (std::isnan(b)) return false;
  return a < b;
}

// The numeric values in list order; one warning per skipped element.
std::vector<double> collect(DataList& l, std::string_view fn, std::string_view skipMsg) {
  std::vector<double> out;
  out.reserve(l.values().size());
  internal::forEachNumber(
      l.values(), [&](double x) { out.push_back(x); }, [&](const Value& v) { l.warnf(fn, skipMsg, v); });
  return out;
}

double sortedQuartile(const std::vector<double>& s, double f) {
  size_t n = s.size();
  double pos = double(n + 1) * f;
  if (pos < 1) pos = 1;
  if (pos > double(n)) pos = double(n);
  int64_t lower = std::max<int64_t>(int64_t(std::floor(pos)) - 1, 0);
  int64_t upper = std::min<int64_t>(int64_t(std::ceil(pos)) - 1, int64_t(n) - 1);
  if (lower == upper) return s[size_t(lower)];
  return s[size_t(lower)] + (s[size_t(upper)] - s[size_t(lower)]) * (pos - std::floor(pos));
}

}  // namespace

double DataList::Sum() {
  double out = kNaN;
  atomicDo([&](DataList& l) {
    if (l.data_.empty()) {
      l.warn("Sum", "DataList is empty");
      return;
    }
    auto [sum, count] = internal::sumNumbers(
        l.data_, [&](const Value& v) { l.warnf("Sum", "Element %v cannot be converted to float64, skipping.", v); });
    if (count == 0) {
      l.warn("Sum", "No valid elements to compute sum");
      return;
    }
    out = sum;
  });
  return out;
}

double DataList::Max() {
  double out = kNaN;
  atomicDo([&](DataList& l) {
    if (l.data_.empty()) {
      l.warn("Max", "DataList is empty");
      return;
    }
    internal::NumericReader reader;
    bool any = false;
    double best = 0;
    for (const Value& v : l.data_) {
      double x;
      if (!reader.read(v, x)) {
        l.warnf("Max", "Element %v is not a numeric type, skipping.", v);
        continue;
      }
      if (!any || x > best) best = x;
      any = true;
    }
    if (!any) {
      l.warn("Max", "No valid elements to compute maximum");
      return;
    }
    out = best;
  });
  return out;
}

double DataList::Min() {
  double out = kNaN;
  atomicDo([&](DataList& l) {
    if (l.data_.empty()) {
      l.warn("Min", "DataList is empty");
      return;
    }
    internal::NumericReader reader;
    bool any = false;
    double best = 0;
    for (const Value& v : l.data_) {
      double x;
      if (!reader.read(v, x)) {
        l.warnf("Min", "Element %v is not a numeric type, skipping.", v);
        continue;
      }
      if (!any || x < best) best = x;
      any = true;
    }
    if (!any) {
      l.warn("Min", "No valid elements to compute minimum");
      return;
    }
    out = best;
  });
  return out;
}

double DataList::Mean() {
  double out = kNaN;
  atomicDo([&](DataList& l) {
    if (l.data_.empty()) {
      l.warn("Mean", "DataList is empty");
      return;
    }
    auto [sum, count] = internal::sumNumbers(
        l.data_, [&](const Value& v) { l.warnf("Mean", "Element %v is not a numeric type, skipping.", v); });
    if (count == 0) {
      l.warn("Mean", "No elements could be converted to float64");
      return;
    }
    out = sum / double(count);
  });
  return out;
}

double DataList::WeightedMean(const Value& weights) {
  double out = kNaN;
  atomicDo([&](DataList& l) {
    if (l.data_.empty()) {
      l.warn("WeightedMean", "DataList is empty");
      return;
    }
    auto [w, count] = ProcessData(weights);
    if (count != int64_t(l.data_.size())) {
      l.warn("WeightedMean", "Weights length does not match data length");
      return;
    }
    internal::NumericReader reader;
    double total = 0, weighted = 0;
    size_t pairs = 0;
    for (size_t i = 0; i < l.data_.size(); ++i) {
      double x, wt;
      if (!reader.read(l.data_[i], x)) {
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
    if (pairs == 0) {
      l.warn("WeightedMean", "No valid elements to compute weighted mean");
      return;
    }
    if (total == 0) {
      l.warn("WeightedMean", "Total weight is zero, returning NaN");
      return;
    }
    out = weighted / total;
  });
  return out;
}

double DataList::GMean() {
  double out = kNaN;
  atomicDo([&](DataList& l) {
    if (l.data_.empty()) {
      l.warn("GMean", "DataList is empty");
      return;
    }
    internal::NumericReader reader;
    // The product is kept as mantissa and binary exponent so it can neither
    // overflow nor underflow; scaling by powers of two is exact, so where the
    // plain product stays finite the result is the same as multiplying.
    double mant = 1;
    int64_t exp2 = 0;
    size_t count = 0;
    bool nan = false;
    for (const Value& v : l.data_) {
      double x;
      if (!reader.read(v, x)) {
        l.warnf("GMean", "Element %v is not a numeric type, skipping", v);
        continue;
      }
      if (x <= 0) {
        l.warn("GMean", "Non-positive value encountered, skipping");
        continue;
      }
      ++count;
      if (std::isnan(x) || std::isinf(x)) {
        nan = nan || std::isnan(x);
        mant *= x;
        continue;
      }
      int e;
      mant = std::frexp(mant * x, &e);
      exp2 += e;
    }
    if (count == 0) {
      l.warn("GMean", "No valid elements to compute geometric mean");
      return;
    }
    if (nan || std::isinf(mant)) {
      out = std::pow(mant, 1.0 / double(count));
      return;
    }
    if (exp2 > -1021 && exp2 <= 1024) {
      out = std::pow(std::ldexp(mant, int(exp2)), 1.0 / double(count));
    } else {
      out = std::exp2((std::log2(mant) + double(exp2)) / double(count));
    }
  });
  return out;
}

double DataList::Median() {
  double out = kNaN;
  atomicDo([&](DataList& l) {
    if (l.data_.empty()) {
      l.warn("Median", "DataList is empty");
      return;
    }
    std::vector<double> s = collect(l, "Median", "Element %v is not a numeric type, skipping");
    if (s.empty()) {
      l.warn("Median", "No valid elements to compute median");
      return;
    }
    size_t n = s.size(), mid = n / 2;
    std::nth_element(s.begin(), s.begin() + mid, s.end(), nanFirstLess);
    double hi = s[mid];
    if (n % 2 == 1) {
      out = hi;
      return;
    }
    double lo = *std::max_element(s.begin(), s.begin() + mid, nanFirstLess);
    out = (lo + hi) * 0.5;
  });
  return out;
}

std::optional<std::vector<double>> DataList::Mode() {
  std::optional<std::vector<double>> out;
  atomicDo([&](DataList& l) {
    if (l.data_.empty()) {
      l.warn("Mode", "DataList is empty, returning nil");
      return;
    }
    internal::NumericReader reader;
    std::map<double, int64_t> counts;
    std::vector<double> nans;
    for (const Value& v : l.data_) {
      double x;
      if (!reader.read(v, x)) continue;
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

double DataList::MAD() {
  double out = kNaN;
  atomicDo([&](DataList& l) {
    if (l.data_.empty()) {
      l.warn("MAD", "DataList is empty");
      return;
    }
    double m = l.Median();
    if (std::isnan(m)) {
      l.warn("MAD", "Median calculation failed");
      return;
    }
    std::vector<double> s = collect(l, "MAD", "Element %v is not a numeric type, skipping");
    if (s.empty()) {
      l.warn("MAD", "No valid elements to compute MAD");
      return;
    }
    double sum = 0;
    for (double x : s) sum += std::fabs(x - m);
    out = sum / double(s.size());
  });
  return out;
}

namespace {

// Two passes, as the sample and population variances share them.
double variance(DataList& l, bool sample) {
  auto [sum, count] = internal::sumNumbers(l.values(), [&](const Value& v) {
    l.warnf(sample ? "Var" : "VarP", "Element %v is not a numeric type, skipping", v);
  });
  if (sample ? count < 2 : count < 1) {
    if (sample) l.warn("Var", "Not enough valid elements to compute variance");
    else l.warn("VarP", "No valid elements to compute variance");
    return kNaN;
  }
  double mean = sum / double(count);
  double sq = internal::sumSquaredDeviations(l.values(), mean);
  return sq / double(sample ? count - 1 : count);
}

}  // namespace

double DataList::Var() {
  double out = kNaN;
  atomicDo([&](DataList& l) {
    if (l.data_.empty()) {
      l.warn("Var", "DataList is empty");
      return;
    }
    out = variance(l, true);
  });
  return out;
}

double DataList::VarP() {
  double out = kNaN;
  atomicDo([&](DataList& l) {
    if (l.data_.empty()) {
      l.warn("VarP", "DataList is empty");
      return;
    }
    out = variance(l, false);
  });
  return out;
}

double DataList::Stdev() {
  double out = kNaN;
  atomicDo([&](DataList& l) {
    if (l.data_.empty()) {
      l.warn("Stdev", "DataList is empty");
      return;
    }
    double v = l.Var();
    if (std::isnan(v)) {
      l.warn("Stdev", "Variance calculation failed");
      return;
    }
    out = std::sqrt(v);
  });
  return out;
}

double DataList::StdevP() {
  double out = kNaN;
  atomicDo([&](DataList& l) {
    if (l.data_.empty()) {
      l.warn("StdevP", "DataList is empty");
      return;
    }
    double v = l.VarP();
    if (std::isnan(v)) {
      l.warn("StdevP", "Variance calculation failed");
      return;
    }
    out = std::sqrt(v);
  });
  return out;
}

double DataList::Range() {
  double out = kNaN;
  atomicDo([&](DataList& l) {
    if (l.data_.empty()) {
      l.warn("Range", "DataList is empty");
      return;
    }
    double hi = l.Max(), lo = l.Min();
    if (std::isnan(hi) || std::isnan(lo)) {
      l.warn("Range", "Max or Min calculation failed");
      return;
    }
    out = hi - lo;
  });
  return out;
}

double DataList::Quartile(int64_t q) {
  double out = kNaN;
  atomicDo([&](DataList& l) {
    if (l.data_.empty()) {
      l.warn("Quartile", "DataList is empty");
      return;
    }
    if (q < 1 || q > 3) {
      l.warn("Quartile", "Invalid quartile value");
      return;
    }
    std::vector<double> s = collect(l, "Quartile", "Element %v is not a numeric type, skipping");
    if (s.empty()) {
      l.warn("Quartile", "No valid elements to compute quartile");
      return;
    }
    std::sort(s.begin(), s.end(), nanFirstLess);
    out = sortedQuartile(s, double(q) * 0.25);
  });
  return out;
}

double DataList::IQR() {
  double out = kNaN;
  atomicDo([&](DataList& l) {
    if (l.data_.empty()) {
      l.warn("IQR", "DataList is empty");
      return;
    }
    double q3 = l.Quartile(3), q1 = l.Quartile(1);
    if (std::isnan(q1) || std::isnan(q3)) {
      l.warn("IQR", "Q1 or Q3 calculation failed");
      return;
    }
    out = q3 - q1;
  });
  return out;
}

double DataList::Percentile(double p) {
  double out = kNaN;
  atomicDo([&](DataList& l) {
    if (l.data_.empty()) {
      l.warn("Percentile", "DataList is empty");
      return;
    }
    if (std::isnan(p) || p < 0 || p > 100) {
      l.warn("Percentile", "Invalid percentile value");
      return;
    }
    std::vector<double> s = collect(l, "Percentile", "Element %v cannot be converted to float64, skipping");
    if (s.empty()) {
      l.warn("Percentile", "No valid elements to compute percentile");
      return;
    }
    std::sort(s.begin(), s.end(), nanFirstLess);
    size_t n = s.size();
    if (n == 1) {
      out = s[0];
      return;
    }
    double pos = ((p / 100) * double(n - 1) + 1) - 1;
    int64_t lower = std::max<int64_t>(int64_t(std::floor(pos)), 0);
    int64_t upper = std::min<int64_t>(int64_t(std::ceil(pos)), int64_t(n) - 1);
    if (lower == upper) out = s[size_t(lower)];
    else out = s[size_t(lower)] + (s[size_t(upper)] - s[size_t(lower)]) * (pos - double(lower));
  });
  return out;
}

DataListRef DataList::Difference() {
  DataListRef out;
  atomicDo([&](DataList& l) {
    if (l.data_.size() < 2) {
      l.warn("Difference", "DataList is too short to calculate differences, returning nil");
      return;
    }
    std::vector<Value> diffs;
    diffs.reserve(l.data_.size() - 1);
    try {
      for (size_t i = 1; i < l.data_.size(); ++i)
        diffs.push_back(Value::Float64(loomkit::conv::ParseF64(l.data_[i]) - loomkit::conv::ParseF64(l.data_[i - 1])));
    } catch (const govalue::GoPanic&) {
      l.warn("Difference", "Data types cannot be compared");
      return;
    }
    out = NewDataList(diffs);
  });
  return out;
}

}  // namespace moxela
