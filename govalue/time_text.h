// Small text helpers shared by the time files: Go's time-package quoting and integer digits.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace govalue::gotime::detail {

// Quotes as the time package does in its errors: bytes outside printable ASCII become \xNN.
std::string Quote(std::string_view text);

// Appends the decimal form of x, zero-padded to width digits (the sign is not counted).
void AppendInt(std::string& out, int64_t x, int width);

// Consumes leading [0-9]*; nullopt when the number passes 1<<63.
struct LeadingInt {
  uint64_t value;
  std::string_view rest;
};
std::optional<LeadingInt> ReadLeadingInt(std::string_view text);

// Optional sign then digits, the whole text; nullopt when anything is left or it overflows.
std::optional<int64_t> Atoi(std::string_view text);

inline bool IsDigitAt(std::string_view text, size_t i) {
  return i < text.size() && text[i] >= '0' && text[i] <= '9';
}

}  // namespace govalue::gotime::detail
