// The refusal of //go:embed directives: a script runs from its text alone, with no files built in.
#pragma once

#include <string>
#include <string_view>

namespace gointerp::interp {

// "main.go:L:1: go:embed ..." for the first //go:embed directive of src, or "" when it has none.
std::string embedDirectiveError(std::string_view src);

}  // namespace gointerp::interp
