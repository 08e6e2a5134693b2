// Internal: JSON syntax checking shared by the decoder and the formatters.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace govalue::json {

struct SyntaxError {
  std::string message;  // empty when the text is valid
  int64_t offset = 0;
};

SyntaxError checkSyntax(std::string_view src);
// Copies valid JSON without insignificant space; escapes <, >, & in strings when asked.
void compactInto(std::string& out, std::string_view src, bool escapeHTML);
// A byte as Go's JSON errors quote it: 'x'.
std::string quoteChar(unsigned char c);

}  // namespace govalue::json
