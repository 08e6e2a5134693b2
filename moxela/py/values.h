// Go slices made from C++ lists of values, for JSON writing and the table readers.
#pragma once

#include <span>
#include <vector>

#include "govalue/json.h"
#include "govalue/memory.h"
#include "govalue/value.h"

namespace moxela::py::internal {

// A Go slice of the element type holding the values.
inline govalue::Value sliceOf(const govalue::Type* elem, std::span<const govalue::Value> items) {
  auto n = int64_t(items.size());
  govalue::Ref<govalue::SliceObj> s(govalue::SliceObj::make(elem, n, n));
  for (int64_t k = 0; k < n; ++k) {
    govalue::destroyWords(elem, s->at(k));
    items[size_t(k)].toWords(elem, s->at(k));
  }
  return govalue::Value::ofObject(govalue::sliceOf(elem), s.get());
}

// []interface {}
inline govalue::Value anySlice(std::span<const govalue::Value> items) {
  return sliceOf(govalue::types::Any(), items);
}

}  // namespace moxela::py::internal
