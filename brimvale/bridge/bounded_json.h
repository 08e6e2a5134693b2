// JSON from outside the process (agents, the page, test drivers): parsed only when its nesting is bounded.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace brimvale::bridge {

// Deep enough for any real request; a value nested deeper would overflow the stack of the
// recursive steps that copy, check or print it.
inline constexpr std::size_t kMaxJsonDepth = 512;

// True when no array or object in `text` opens more than `limit` levels deep. Brackets inside
// strings do not count; the text need not be valid JSON.
[[nodiscard]] bool json_nesting_within(std::string_view text, std::size_t limit = kMaxJsonDepth);

// Why a text was not accepted as JSON.
enum class JsonRefusal { invalid, too_deep };

struct BoundedJson {
  nlohmann::json value;                 // meaningful when no refusal
  std::optional<JsonRefusal> refusal;   // set when the text is not JSON or nests too deep

  [[nodiscard]] bool ok() const { return !refusal.has_value(); }
};

// Parses outside input: the nesting is checked before anything is built.
[[nodiscard]] BoundedJson parse_bounded_json(std::string_view text, std::size_t limit = kMaxJsonDepth);

}  // namespace brimvale::bridge
