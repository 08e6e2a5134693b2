// A call from the page, as both hosts receive it: {"method": name, "args": [...]}, with the
// test host's calls also carrying the "id" their result goes back under.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

namespace brimvale::bridge {

struct PageCall {
  std::string method;
  nlohmann::json args;  // an array; missing arguments read as none
  nlohmann::json id;    // null when the call carries none
};

// The call, or the text that refuses it ("invalid call: ...").
[[nodiscard]] std::variant<PageCall, std::string> parse_page_call(std::string_view message);

}  // namespace brimvale::bridge
