// The range-loop rewrite that script runs share with notebook cells.
#pragma once

#include <string>
#include <string_view>

#include "gonote/range_loops.h"

namespace brimvale::runner {

// "for i := range 3 {" -> "for i := 0; i < 3; i++ {"; see gonote::normalizeGoRangeLoops.
inline std::string normalize_go_range_loops(std::string_view code) { return gonote::normalizeGoRangeLoops(code); }

}  // namespace brimvale::runner
