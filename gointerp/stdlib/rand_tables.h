// math/rand's ziggurat tables, as Go declarations appended to the package's source.
#pragma once

#include <string_view>

namespace gointerp::stdlib {

// Go text declaring ke, we, fe (exponential) and kn, wn, fn (normal).
std::string_view randTablesSource();

}  // namespace gointerp::stdlib
