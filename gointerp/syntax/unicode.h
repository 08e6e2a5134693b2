// UTF-8 decoding and the Unicode character classes Go's lexical grammar uses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace gointerp::syntax {

inline constexpr int32_t kRuneError = 0xFFFD;
inline constexpr int32_t kRuneSelf = 0x80;
inline constexpr int32_t kMaxRune = 0x10FFFF;

struct DecodedRune {
  int32_t rune;  // kRuneError for invalid input
  int width;     // bytes consumed: 1 for invalid input, 0 at the end
};

// Decodes the first rune of `s` exactly as Go does (no surrogates, no overlong forms).
DecodedRune DecodeRune(std::string_view s);

// Appends the UTF-8 form of `r` (kRuneError when `r` is not a valid rune).
void AppendRune(std::string& out, int32_t r);

bool IsUnicodeLetter(int32_t r);   // categories Lu, Ll, Lt, Lm, Lo
bool IsUnicodeDigit(int32_t r);    // category Nd
bool IsUnicodeGraphic(int32_t r);  // letters, marks, numbers, punctuation, symbols, space separators
bool IsUnicodeSpace(int32_t r);    // Go's definition of white space

// "U+0041 'A'": the code point, and the character itself when it is printable.
std::string DescribeRune(int32_t r);

}  // namespace gointerp::syntax
