// Small steps shared by the analyses: the confidence-level rule and concurrent sums.
#include <utility>

#include "moxela/parallel/parallel_group.h"
#include "moxela/stats/distributions.h"
#include "moxela/stats/internal.h"

namespace moxela::stats {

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

double studentTCDF(int64_t df, double x) { return df <= 0 ? kNaN : dist::studentTCdf(double(df), x); }

}  // namespace moxela::stats
