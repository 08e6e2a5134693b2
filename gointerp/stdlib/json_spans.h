// The text of each member of a JSON array or object, found inside the value's own text.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace gointerp::stdlib::jsondecode {

// text without the JSON white space around it.
std::string_view trimSpace(std::string_view text);

// The items of the array whose text is text (valid JSON, trimmed), in order.
std::vector<std::string_view> arrayItems(std::string_view text);

// The members of the object whose text is text (valid JSON, trimmed), in order: each key
// (escapes resolved) with its value's text.
std::vector<std::pair<std::string, std::string_view>> objectMembers(std::string_view text);

}  // namespace gointerp::stdlib::jsondecode
