/*
 * Turns one raw page message into a method name, arguments and id, or into a refusal text. Parsing
 * goes through the depth-limited parser first, and the shape is checked only on what it accepts.
 */
#include "brimvale/bridge/page_call.h"

#include "brimvale/bridge/bounded_json.h"

namespace brimvale::bridge {

std::variant<PageCall, std::string> parse_page_call(std::string_view message) {
  BoundedJson parsed = parse_bounded_json(message);
  if (parsed.refusal == JsonRefusal::too_deep) return std::string("invalid call: JSON nested too deep");
  nlohmann::json& call = parsed.value;
  if (!parsed.ok() || !call.is_object() || !call.contains("method") || !call["method"].is_string()) {
    return std::string("invalid call: expected {\"method\": name, \"args\": [...]}");
  }
  // Defaults fill in absent keys: {"method": "x"} gives an empty array and a null id.
  PageCall out{call["method"].get<std::string>(), call.value("args", nlohmann::json::array()), call.value("id", nlohmann::json())};
  return out;
}

}  // namespace brimvale::bridge
