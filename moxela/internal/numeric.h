// Reading list elements as numbers through the ToFloat64Safe variable, with
// an inline path for the common float64 and int elements.
#pragma once

#include <vector>

#include "govalue/value.h"
#include "moxela/utils.h"

namespace moxela::internal {

class NumericReader {
 public:
  NumericReader()
      : var_(moxela::ToFloat64Safe()),
        f64_(govalue::types::Float64()),
        int_(govalue::types::Int()) {}

  // The element's number, or false when the conversion refuses it.
  bool read(const govalue::Value& v, double& out) const {
    if (var_.isDefault()) {
      const govalue::Type* t = v.type();
      if (t == f64_) {
        out = v.toFloat();
        return true;
      }
      if (t == int_) {
        out = double(v.toInt());
        return true;
      }
    }
    auto [x, ok] = var_(v);
    out = x;
    return ok;
  }

 private:
  const ToFloat64SafeVar& var_;
  const govalue::Type* f64_;
  const govalue::Type* int_;
};

// Calls onNumber(x) for every element the conversion accepts and onSkip(v)
// for the others, in list order. float64 elements take a tight path while the
// conversion variable holds its initial helper.
template <class OnNumber, class OnSkip>
void forEachNumber(const std::vector<govalue::Value>& data, OnNumber&& onNumber, OnSkip&& onSkip) {
  const ToFloat64SafeVar& var = moxela::ToFloat64Safe();
  const govalue::Type* f64 = govalue::types::Float64();
  const govalue::Value* p = data.data();
  const size_t n = data.size();
  for (size_t i = 0; i < n; ++i) {
    const govalue::Value& v = p[i];
    if (v.type() == f64 && var.isDefault()) [[likely]] {
      onNumber(v.toFloat());
      continue;
    }
    auto [x, ok] = var(v);
    if (ok) onNumber(x);
    else onSkip(v);
  }
}

struct SumCount {
  double sum = 0;
  size_t count = 0;
};

// Sum in list order of the accepted elements; onSkip(v) for the others. The
// accumulators are locals of this function so they stay in registers.
template <class OnSkip>
SumCount sumNumbers(const std::vector<govalue::Value>& data, OnSkip&& onSkip) {
  SumCount r;
  double sum = 0;
  size_t count = 0;
  forEachNumber(
      data,
      [&](double x) {
        sum += x;
        ++count;
      },
      onSkip);
  r.sum = sum;
  r.count = count;
  return r;
}

// Sum of squared deviations from mean over the accepted elements.
inline double sumSquaredDeviations(const std::vector<govalue::Value>& data, double mean) {
  double sq = 0;
  forEachNumber(
      data, [&](double x) { sq += (x - mean) * (x - mean); }, [](const govalue::Value&) {});
  return sq;
}

}  // namespace moxela::internal
