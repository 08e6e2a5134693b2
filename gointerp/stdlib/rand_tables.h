// math/rand's constant tables, as Go declarations appended to the package's source.
#pragma once

#include <string_view>

namespace gointerp::stdlib {

// Go text declaring rngCooked (needs the constant rngLen), ke, we, fe, kn, wn and fn.
std::string_view randTablesSource();

}  // namespace gointerp::stdlib
