// Internal pieces shared by the strconv files: the printable tables and the underscore rule.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace govalue::strconv::detail {

struct PrintRange {
  std::uint32_t lo, hi;  // inclusive
};

extern const std::array<PrintRange, 678> kPrintRanges;
extern const std::array<std::uint32_t, 16> kGraphicOnly;

// Whether the underscores in a number's text sit only between digits, or between a base prefix and a digit.
bool underscoreOK(std::string_view s);

inline char lower(char c) { return static_cast<char>(c | 0x20); }

}  // namespace govalue::strconv::detail
