// Equality and NaN-matching rules shared by the list searches and replacements.
#pragma once

#include <cmath>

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

}  // namespace moxela::internal
