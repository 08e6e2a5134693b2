// The names a package's Go declarations offer to scripts, for completion lists.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace gointerp::stdlib {

// Package-level names of one Go file that scripts can name: exported functions, types,
// constants and variables, plus the types whose names begin with "_" (interface wrappers,
// which only the interpreter looks up). Methods and other unexported names are left out.
// Names come in source order; a file that does not parse gives what parsed.
std::vector<std::string> declaredNames(std::string_view goSource);

}  // namespace gointerp::stdlib
