// The warning a list or table logs and keeps as its last error.
#pragma once

#include <span>
#include <string_view>

#include "govalue/value.h"
#include "moxela/error_buffer.h"

namespace moxela::internal {

// Formats the warning, logs it under the package and gives the record to keep.
ErrorInfoRef logWarning(std::string_view package, std::string_view fn, std::string_view format,
                        std::span<const govalue::Value> args);

}  // namespace moxela::internal
