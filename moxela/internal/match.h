// Equality and NaN-matching rules shared by the list searches, replacements and counts.
#pragma once

#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "govalue/value.h"

namespace moxela::internal {

inline bool isNaN64(const govalue::Value& v) {
  return v.type() == govalue::types::Float64() && std::isnan(v.toFloat());
}

// Go's ==; values without an equality are simply unequal.
inline bool valuesEqual(const govalue::Value& a, const govalue::Value& b) {
  if (a.type() != b.type()) return false;
  return govalue::equalNoThrow(a, b);
}

// The searches' rule: a float64 NaN searched for matches every float64 NaN.
struct Matcher {
  explicit Matcher(const govalue::Value& target) : target(target), nan(isNaN64(target)) {}
  bool operator()(const govalue::Value& v) const { return nan ? isNaN64(v) : valuesEqual(v, target); }
  const govalue::Value& target;
  bool nan;
};

// Counts values by Go's == in first-seen order. Values without an equality,
// and each NaN, stand alone.
class ValueCounter {
 public:
  void add(const govalue::Value& v) {
    bool hashable = !isNaN64(v);
    uint64_t h = 0;
    if (hashable) {
      try {
        h = govalue::hash(v);
      } catch (const govalue::UncomparableError&) {
        hashable = false;
      }
    }
    if (hashable) {
      auto [b, e] = index_.equal_range(h);
      for (auto it = b; it != e; ++it) {
        if (valuesEqual(counts_[it->second].first, v)) {
          ++counts_[it->second].second;
          return;
        }
      }
      index_.emplace(h, counts_.size());
    }
    counts_.emplace_back(v, 1);
  }

  std::vector<std::pair<govalue::Value, int64_t>> take() && { return std::move(counts_); }

 private:
  std::unordered_multimap<uint64_t, size_t> index_;  // hash -> position in counts_
  std::vector<std::pair<govalue::Value, int64_t>> counts_;
};

}  // namespace moxela::internal
