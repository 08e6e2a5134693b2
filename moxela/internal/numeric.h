// Reading list elements as numbers through the ToFloat64Safe variable, with
// an inline path for the common float64 and int elements.
#pragma once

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

}  // namespace moxela::internal
