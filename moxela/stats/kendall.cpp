// Kendall's tau-a: an O(n log n) count of discordant pairs, the pairwise
// definition, and the arrangements of the exact test.
//
// A pair (i < j) is concordant when x_j − x_i and y_j − y_i are both rising
// or both falling, a zero difference counting as rising. The discordant pairs
// are then (1) pairs strictly opposite in x and y, counted as strict
// inversions of y once the points are sorted by (x, y); (2) pairs tied in x
// whose y falls from i to j, counted as strict inversions of y in position
// order inside each group of equal x; (3) likewise for ties in y.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <vector>

#include "moxela/stats/internal.h"

namespace moxela::stats {
namespace {

// Pairs p < q with s[p] > s[q] (strictly), by merge sort; s ends sorted.
int64_t strictInversions(std::vector<double>& s, std::vector<double>& tmp, size_t lo, size_t hi) {
  if (hi - lo < 2) return 0;
  const size_t mid = lo + (hi - lo) / 2;
  int64_t count = strictInversions(s, tmp, lo, mid) + strictInversions(s, tmp, mid, hi);
  size_t i = lo, j = mid, k = lo;
  while (i < mid && j < hi) {
    if (s[i] <= s[j]) {
      tmp[k++] = s[i++];
    } else {
      count += int64_t(mid - i);
      tmp[k++] = s[j++];
    }
  }
  while (i < mid) tmp[k++] = s[i++];
  while (j < hi) tmp[k++] = s[j++];
  std::copy(tmp.begin() + std::ptrdiff_t(lo), tmp.begin() + std::ptrdiff_t(hi), s.begin() + std::ptrdiff_t(lo));
  return count;
}

int64_t strictInversions(std::vector<double> s) {
  std::vector<double> tmp(s.size());
  return strictInversions(s, tmp, 0, s.size());
}

// Falling pairs of `other` in position order inside each group of equal `key`.
// Without ties in `key` there are none, and only the sort to find that out is paid.
int64_t fallsWithinTies(std::span<const double> key, std::span<const double> other) {
  std::vector<std::pair<double, size_t>> order(key.size());
  for (size_t i = 0; i < key.size(); ++i) order[i] = {key[i], i};
  std::sort(order.begin(), order.end());  // by key, then position
  int64_t count = 0;
  std::vector<double> seq;
  for (size_t g = 0; g < order.size();) {
    size_t e = g + 1;
    while (e < order.size() && order[e].first == order[g].first) ++e;
    if (e - g > 1) {
      seq.clear();
      for (size_t p = g; p < e; ++p) seq.push_back(other[order[p].second]);
      count += strictInversions(seq);
    }
    g = e;
  }
  return count;
}

double tauFromDiscordant(size_t n, int64_t discordant) {
  const int64_t pairs = int64_t(n) * (int64_t(n) - 1) / 2;
  return double(pairs - 2 * discordant) / double(pairs);
}

bool holdsNaN(std::span<const double> v) {
  return std::any_of(v.begin(), v.end(), [](double d) { return std::isnan(d); });
}

}  // namespace

double kendallTau(std::span<const double> x, std::span<const double> y) {
  const size_t n = std::min(x.size(), y.size());
  x = x.first(n);
  y = y.first(n);
  if (holdsNaN(x) || holdsNaN(y)) return kNaN;
  // The three counts are independent: long inputs run them side by side.
  int64_t opposite = 0, tiesX = 0, tiesY = 0;
  std::vector<std::function<void()>> counts = {
      [&] {
        std::vector<std::pair<double, double>> points(n);
        for (size_t i = 0; i < n; ++i) points[i] = {x[i], y[i]};
        std::sort(points.begin(), points.end());  // by x, then y
        std::vector<double> ys(n);
        for (size_t p = 0; p < n; ++p) ys[p] = points[p].second;
        points = {};
        opposite = strictInversions(std::move(ys));
      },
      [&] { tiesX = fallsWithinTies(x, y); },
      [&] { tiesY = fallsWithinTies(y, x); },
  };
  if (n < 50000) {
    for (auto& count : counts) count();
  } else {
    runConcurrently(std::move(counts));
  }
  const int64_t discordant = opposite + tiesX + tiesY;
  return tauFromDiscordant(n, discordant);
}

double kendallTauPairs(std::span<const double> x, std::span<const double> y) {
  const size_t n = std::min(x.size(), y.size());
  if (holdsNaN(x.first(n)) || holdsNaN(y.first(n))) return kNaN;
  int64_t discordant = 0;
  for (size_t i = 0; i < n; ++i)
    for (size_t j = i + 1; j < n; ++j)
      if ((x[j] >= x[i]) != (y[j] >= y[i])) ++discordant;
  return tauFromDiscordant(n, discordant);
}

std::vector<std::vector<double>> generatePermutations(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  std::vector<size_t> positions(values.size());
  std::iota(positions.begin(), positions.end(), size_t(0));
  std::vector<std::vector<double>> out;
  do {
    std::vector<double> arrangement;
    arrangement.reserve(values.size());
    for (size_t p : positions) arrangement.push_back(values[p]);
    out.push_back(std::move(arrangement));
  } while (std::next_permutation(positions.begin(), positions.end()));
  return out;
}

}  // namespace moxela::stats
