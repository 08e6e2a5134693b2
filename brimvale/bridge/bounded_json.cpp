// JSON from outside the process: a linear scan bounds the nesting before the parser builds anything.
#include "brimvale/bridge/bounded_json.h"

namespace brimvale::bridge {

bool json_nesting_within(std::string_view text, std::size_t limit) {
  std::size_t depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (char c : text) {
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    switch (c) {
      case '"':
        in_string = true;
        break;
      case '[':
      case '{':
        // Counts the new level before comparing: with a limit of 2, "[[" passes and the third "["
        // is refused.
        if (++depth > limit) return false;
        break;
      case ']':
      case '}':
        // Unmatched closers are ignored here, since the unsigned depth would wrap around below
        // zero.
        if (depth > 0) --depth;
        break;
      default:
        break;
    }
  }
  return true;
}

BoundedJson parse_bounded_json(std::string_view text, std::size_t limit) {
  BoundedJson out;
  if (!json_nesting_within(text, limit)) {
    out.refusal = JsonRefusal::too_deep;
    return out;
  }
  // With exceptions off, a syntax error comes back as a discarded value.
  out.value = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (out.value.is_discarded()) out.refusal = JsonRefusal::invalid;
  return out;
}

}  // namespace brimvale::bridge
