// The stable sorts against orders that Go produced (golden-gen/sort_golden.go):
// with NaN equal to every number only the same algorithm gives the same order.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "moxela/internal/sort.h"

namespace moxela {
namespace {

using Item = std::pair<double, int>;

// Each item carries its start index, so the order after sorting can be read back even among equal
// values. The generator relies on unsigned wraparound and the fixed seed to repeat the same data;
// values run from 0 to 49 with NaN mixed in.
std::vector<Item> gen(int n, uint64_t seed) {
  uint64_t x = seed;
  std::vector<Item> out(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    x = x * 6364136223846793005ULL + 1442695040888963407ULL;
    double v = double((x >> 33) % 50);
    if ((x >> 20) % 7 == 0) v = std::nan("");
    out[size_t(i)] = {v, i};
  }
  return out;
}

// NaN fails both tests and compares as 0 with any number, so equality is not transitive: 1 and 2
// both equal NaN, yet 1 < 2.
int cmp(const Item& a, const Item& b) { return a.first < b.first ? -1 : (a.first > b.first ? 1 : 0); }

// Hashes the start indexes in sequence, so two swapped items change the result.
uint64_t fnv(const std::vector<Item>& s) {
  uint64_t h = 14695981039346656037ULL;
  for (auto& it : s) {
    h ^= uint64_t(it.second);
    h *= 1099511628211ULL;
  }
  return h;
}

TEST(SortGolden, SameOrderAsGoForAnInconsistentComparator) {
  std::ifstream in(std::string(BRIMVALE_SOURCE_DIR) + "/moxela/tests/data/sort_golden.txt");
  ASSERT_TRUE(in) << "missing golden data";
  std::string line;
  int cases = 0;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    int n, workers;
    uint64_t seed, hash;
    ls >> n >> workers >> seed >> hash;
    std::vector<Item> s = gen(n, seed);
    std::span<Item> span(s);
    if (workers == 1) {
      internal::ParallelSortStableFunc(span, cmp, 16);
    } else if (size_t(n) < internal::kParallelSortThreshold) {
      auto c = cmp;
      internal::sortChunksOptimized(span, c, workers);
      internal::ParallelMergeStable(span, c, workers);
    } else {
      internal::ParallelSortStableFunc(span, cmp, 16);
    }
    EXPECT_EQ(fnv(s), hash) << line.substr(0, 40);
    std::vector<int> want;
    for (int idx; ls >> idx;) want.push_back(idx);
    // The index list on a line is optional; where present, it shows which positions differ.
    if (!want.empty()) {
      std::vector<int> got;
      for (auto& it : s) got.push_back(it.second);
      EXPECT_EQ(got, want) << n;
    }
    ++cases;
  }
  // Without this count an empty or shortened data file would pass.
  EXPECT_EQ(cases, 5);
}

}  // namespace
}  // namespace moxela
