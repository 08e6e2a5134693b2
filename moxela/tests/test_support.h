// Shared helpers of the library core tests.
#pragma once

#include <cmath>
#include <string>

#include "moxela/datalist.h"
#include "moxela/init.h"

namespace moxela::testing {

inline const bool kStarted = (EnsureStarted(), true);

inline std::string lastWarning(DataList& l) {
  auto e = l.Err();
  return e ? e->Message : "";
}

inline const Value kNaN = Value::Float64(std::nan(""));

}  // namespace moxela::testing
