// Stable order of rows by one number each, by a radix sort on the numbers' bits.
#include "moxela/internal/radix_order.h"

#include <algorithm>
#include <bit>

#include "moxela/internal/row_slices.h"

namespace moxela::internal {

namespace {

struct Item {
  uint64_t key;  // the number's bits, arranged so that unsigned order is number order
  uint32_t pos;
};

uint64_t orderedBits(double v, bool descending) {
  if (v == 0) v = 0.0;  // -0 sorts with 0
  uint64_t u = std::bit_cast<uint64_t>(v);
  u = (u >> 63) ? ~u : (u | (uint64_t(1) << 63));
  return descending ? ~u : u;
}

}  // namespace

std::vector<int64_t> StableRadixOrder(std::span<const double> values, bool descending) {
  size_t n = values.size();
  std::vector<Item> items(n), moved(n);
  inRowSlices(n, [&](size_t, size_t lo, size_t hi) {
    for (size_t i = lo; i < hi; ++i) items[i] = {orderedBits(values[i], descending), uint32_t(i)};
  });
  // Least significant digit first; each pass keeps the order of equal digits,
  // and every slice places its items after those of earlier slices.
  constexpr int kBits = 11;
  constexpr size_t kBuckets = size_t(1) << kBits;
  size_t slices = rowSliceCount(n);
  std::vector<std::vector<size_t>> next(slices, std::vector<size_t>(kBuckets));
  for (int shift = 0; shift < 64; shift += kBits) {
    inRowSlices(n, [&](size_t slice, size_t lo, size_t hi) {
      auto& count = next[slice];
      std::fill(count.begin(), count.end(), 0);
      for (size_t i = lo; i < hi; ++i) ++count[(items[i].key >> shift) & (kBuckets - 1)];
    });
    size_t pos = 0;
    bool oneDigit = false;
    for (size_t d = 0; d < kBuckets; ++d) {
      size_t total = 0;
      for (auto& count : next) {
        size_t c = count[d];
        count[d] = pos;
        pos += c;
        total += c;
      }
      oneDigit = oneDigit || total == n;
    }
    if (oneDigit) continue;  // every item has this digit: the pass would change nothing
    inRowSlices(n, [&](size_t slice, size_t lo, size_t hi) {
      auto& at = next[slice];
      for (size_t i = lo; i < hi; ++i) moved[at[(items[i].key >> shift) & (kBuckets - 1)]++] = items[i];
    });
    items.swap(moved);
  }
  std::vector<int64_t> order(n);
  inRowSlices(n, [&](size_t, size_t lo, size_t hi) {
    for (size_t i = lo; i < hi; ++i) order[i] = int64_t(items[i].pos);
  });
  return order;
}

}  // namespace moxela::internal
