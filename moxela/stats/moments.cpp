// Raw and central moments, skewness and excess kurtosis.
#include <cmath>
#include <thread>
#include <vector>

#include "moxela/internal/sort.h"
#include "moxela/stats/internal.h"
#include "moxela/stats/stats.h"
#include "moxela/utils.h"

namespace moxela::stats {
namespace {

// (v − m)^k, by multiplication for the orders that need no general power.
inline double power(double d, int64_t k) {
  // Orders 2 to 4 are the frequent cases here: Skewness and Kurtosis ask for nothing else.
  switch (k) {
    case 2: return d * d;
    case 3: return d * (d * d);
    case 4: return (d * d) * (d * d);
    default: return std::pow(d, double(k));
  }
}

double sequentialSum(const std::vector<double>& v, size_t from, size_t to, double m, int64_t k) {
  double s = 0;
  for (size_t i = from; i < to; ++i) s += power(v[i] - m, k);
  return s;
}

// Long inputs of higher orders: one slot per logical processor, added in order.
double parallelSum(const std::vector<double>& v, double m, int64_t k) {
  const size_t n = v.size(), w = size_t(internal::logicalProcessors());
  // Rounded up so that w chunks cover all values. With n = 10001 and w = 8 the chunk is 1251, and
  // the last worker takes 8757 up to 10001, where std::min cuts off the overrun.
  const size_t chunk = (n + w - 1) / w;
  std::vector<double> slots(w, 0.0);
  std::vector<std::thread> workers;
  for (size_t i = 0; i < w; ++i) {
    size_t from = std::min(n, i * chunk), to = std::min(n, (i + 1) * chunk);
    // The loop's i, from and to are captured by value because they change or end while the worker
    // runs. The references stay valid until the joins below, and each worker writes only its own
    // slot.
    workers.emplace_back([&, i, from, to] { slots[i] = sequentialSum(v, from, to, m, k); });
  }
  for (auto& t : workers) t.join();
  double s = 0;
  // Adding by slot index keeps the result independent of which thread finishes first. The grouping
  // still follows the processor count, so the last digits can differ between machines and from
  // sequentialSum.
  for (double x : slots) s += x;
  return s;
}

// The data as a new list of floats: int and float64 values as numbers, everything else 0.
// The count is 0 when the data held nothing usable.
std::pair<DataListRef, int64_t> shapeInput(const Value& data) {
  auto [values, count] = ProcessData(data);
  std::vector<Value> floats;
  floats.reserve(values.size());
  for (const Value& v : values) {
    double x = 0;
    // A value of another type is kept as 0 and not dropped, so it still counts in the list's
    // length and pulls on the mean.
    if (v.type() == govalue::types::Int()) x = double(v.toInt());
    else if (v.type() == govalue::types::Float64()) x = v.toFloat();
    floats.push_back(Value::Float64(x));
  }
  return {NewDataList(floats), count};
}

}  // namespace

double CalculateMoment(IDataList* list, int64_t order, bool central) {
  constexpr std::string_view fn = "CalculateMoment";
  if (order <= 0) {
    warn(fn, "Invalid moment order");
    return kNaN;
  }
  int64_t n = 0;
  bool done = false;
  double result = kNaN, mean = 0;
  std::vector<double> values;
  // Length, values and mean are taken in one step so that they describe the same state of the
  // list. The long summation then works on the copy, after the step has ended.
  list->AtomicDo([&](DataList& l) {
    n = l.Len();
    if (n == 0) return;
    done = true;
    // Deviations from the mean sum to zero by definition, so the first central moment needs no
    // pass over the data.
    if (central && order == 1) result = 0;
    else if (central && order == 2) result = l.VarP();
    else if (!central && order == 1) result = l.Mean();
    else done = false;
    if (done) return;
    values = l.ToF64Slice();
    // For a raw moment the mean stays 0, so the same sums of (v − m)^k give plain powers of v.
    if (central) mean = l.Mean();
  });
  if (n == 0) {
    warn(fn, "Empty DataList");
    return kNaN;
  }
  if (done) return result;
  const double s = (n > 10000 && order >= 3) ? parallelSum(values, mean, order)
                                              : sequentialSum(values, 0, values.size(), mean, order);
  return s / double(n);
}

double Skewness(const Value& data, std::span<const int64_t> methods) {
  constexpr std::string_view fn = "Skewness";
  auto [list, count] = shapeInput(data);
  if (count == 0) {
    warn(fn, "Empty data");
    return kNaN;
  }
  if (methods.size() > 1) {
    warn(fn, "Too many methods specified, returning NaN");
    return kNaN;
  }
  const int64_t method = methods.empty() ? SkewnessG1 : methods[0];
  const double n = double(list->Len());
  // The adjusted formula divides by n − 2, which is 0 for two values.
  if (method == SkewnessAdjusted && n < 3) {
    warn(fn, "Insufficient data for adjusted method (n < 3)");
    return kNaN;
  }
  const double m2 = CalculateMoment(list.get(), 2, true), m3 = CalculateMoment(list.get(), 3, true);
  // Constant data would divide by zero below, so its skewness is set to 0; Kurtosis gives NaN for
  // a zero m2 under its default method.
  if (m2 == 0) return 0;
  // For 0, 0, 3 the mean is 1, m2 = 6/3 = 2 and m3 = 6/3 = 2, so g1 is about 0.707. The adjusted
  // method multiplies by √6 / 1 and gives about 1.732.
  const double g1 = m3 / std::pow(m2, 1.5);
  switch (method) {
    case SkewnessG1: return g1;
    case SkewnessAdjusted: return g1 * std::sqrt(n * (n - 1)) / (n - 2);
    case SkewnessBiasAdjusted: return g1 * std::pow((n - 1) / n, 1.5);
    default: warn(fn, "Unknown method"); return kNaN;
  }
}

double Kurtosis(const Value& data, std::span<const int64_t> methods) {
  auto [list, count] = shapeInput(data);
  if (count == 0 || methods.size() > 1) return kNaN;
  const int64_t method = methods.empty() ? KurtosisG2 : methods[0];
  // The range test relies on the method constants being consecutive. Unlike Skewness, this
  // function returns NaN for bad arguments without a warning of its own.
  if (method < KurtosisG2 || method > KurtosisBiasAdjusted) return kNaN;
  int64_t len = 0;
  double g2 = kNaN;
  list->AtomicDo([&](DataList& l) {
    len = l.Len();
    if (len == 0) return;
    // CalculateMoment enters the same list's AtomicDo again, so this relies on that step being
    // re-entrant. The outer step keeps both moments and the length consistent.
    const double m2 = CalculateMoment(&l, 2, true), m4 = CalculateMoment(&l, 4, true);
    if (m2 != 0) g2 = m4 / (m2 * m2) - 3;
  });
  const double n = double(len);
  switch (method) {
    // The divisor (n − 2)(n − 3) vanishes at 2 and 3, hence the minimum of four. For 0, 0, 0, 4,
    // m2 = 3 and m4 = 21 give g2 = −2/3, and the result is (5·(−2/3) + 6)·3 / 2 = 4.
    case KurtosisAdjusted: return n < 4 ? kNaN : ((n + 1) * g2 + 6) * (n - 1) / ((n - 2) * (n - 3));
    // Adding 3 restores the plain ratio m4/m2² before it is scaled, and the 3 is taken off again
    // afterwards.
    case KurtosisBiasAdjusted: return len == 0 ? kNaN : (1 - 1 / n) * (1 - 1 / n) * (g2 + 3) - 3;
    default: return g2;
  }
}

}  // namespace moxela::stats
