// Small helpers that turn JSON arguments into typed values and backend results into call results.
#pragma once

#include <string>

#include "brimvale/bridge/method_registry.h"
#include "brimvale/internal/status.h"

namespace brimvale::binding {

using bridge::CallResult;
using bridge::Json;

// The i-th positional argument as text; a missing or non-text argument throws a JSON type error,
// which the registry reports as invalid arguments.
inline std::string text_arg(const Json& args, std::size_t i) { return args.at(i).get<std::string>(); }

inline CallResult from_status(const brimvale::Status& s) {
  return s.ok() ? CallResult::success() : CallResult::failure(s.error());
}

template <typename T>
CallResult from_result(const brimvale::Result<T>& r) {
  return r.ok() ? CallResult::success(Json(r.value())) : CallResult::failure(r.error());
}

}  // namespace brimvale::binding
