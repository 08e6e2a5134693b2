// Stable order of rows by one number each, by a radix sort on the numbers' bits.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace moxela::internal {

// The row positions in ascending (or descending) order of values, equal
// values in row order; -0 equals 0. The values hold no NaN, and there are
// fewer than 2^32 of them.
std::vector<int64_t> StableRadixOrder(std::span<const double> values, bool descending);

}  // namespace moxela::internal
