// math/rand's sources, as Go declarations appended to the package's source.
#pragma once

#include <string_view>

namespace gointerp::stdlib {

// Go text declaring Source, Source64, NewSource, rngSource and the global lockedSource (over natives).
std::string_view randSourceSource();

}  // namespace gointerp::stdlib
