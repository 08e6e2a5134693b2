// The text of each member of a JSON array or object, found inside the value's own text.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace gointerp::stdlib::jsondecode {

// text without the JSON white space around it.
std::string_view trimSpace(std::string_view text);

// The items of the array whose text is text (valid JSON, trimmed), in order.
std::vector<std::string_view> arrayItems(std::string_view text);

// The members of an object, in order: each key (escapes resolved) with its value's text.
// Keys are views of the text, or of unescaped for keys with escapes.
struct ObjectMembers {
  std::vector<std::pair<std::string_view, std::string_view>> list;
  std::deque<std::string> unescaped;
};

// The members of the object whose text is text (valid JSON, trimmed).
void objectMembers(std::string_view text, ObjectMembers& out);

}  // namespace gointerp::stdlib::jsondecode
