// Small steps shared by the analyses: the confidence-level rule and concurrent sums.
#include <utility>

#include "moxela/utils.h"

#include "moxela/parallel/parallel_group.h"
#include "moxela/stats/distributions.h"
#include "moxela/stats/internal.h"

namespace moxela::stats {

// Helpers that settle a confidence level, run closures as a group, read a list as plain numbers
// and measure its spread, and guard Student's t against non-positive degrees of freedom. For the
// level only the first entry counts, and a value at or beyond 0 or 1, such as 95, gives the
// default.
double confidenceLevel(std::span<const double> levels) {
  if (levels.empty()) return kDefaultConfidenceLevel;
  double level = levels[0];
  return (level <= 0 || level >= 1) ? kDefaultConfidenceLevel : level;
}

void runConcurrently(std::vector<std::function<void()>> fns) {
  std::vector<parallel::ParallelGroup::Fn> wrapped;
  wrapped.reserve(fns.size());
  for (auto& f : fns)
    wrapped.push_back([f = std::move(f)]() -> std::vector<govalue::Value> {
      f();
      return {};
    });
  parallel::ParallelGroup group(std::move(wrapped));
  group.Run();
  group.AwaitNoResult();
}

bool allNumbers(const std::vector<Value>& data, std::vector<double>& out) {
  const ToFloat64SafeVar& var = ToFloat64Safe();
  // When the converter has been replaced this pointer is null, so float64 values go through the
  // converter too instead of being read directly.
  const govalue::Type* f64 = var.isDefault() ? govalue::types::Float64() : nullptr;
  out.resize(data.size());
  for (size_t i = 0; i < data.size(); ++i) {
    if (data[i].type() == f64) [[likely]] {
      out[i] = data[i].toFloat();
      continue;
    }
    auto [x, ok] = var(data[i]);
    // On failure out is already resized and partly filled, so callers must discard or overwrite
    // it.
    if (!ok) return false;
    out[i] = x;
  }
  return true;
}

// The mean needs a full pass before the squares can be summed. {1, 2, 3} gives sum 6, mean 2 and
// squares 2; callers divide the squares themselves.
Spread spreadOf(const std::vector<double>& v) {
  Spread s;
  for (double x : v) s.sum += x;
  s.mean = s.sum / double(v.size());
  for (double x : v) s.squares += (x - s.mean) * (x - s.mean);
  return s;
}

double studentTCDF(int64_t df, double x) { return df <= 0 ? kNaN : dist::studentTCdf(double(df), x); }

}  // namespace moxela::stats
