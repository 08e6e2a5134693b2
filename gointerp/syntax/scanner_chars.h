// Character classes shared by the scanner's source files.
#pragma once

#include <cstdint>

#include "gointerp/syntax/unicode.h"

namespace gointerp::syntax::scanner_chars {

// Classifies code points for the scanner, testing ASCII by arithmetic and asking the Unicode
// tables only from kRuneSelf up; kEof is negative, so it falls outside every class here.
inline constexpr int32_t kEof = -1;
inline constexpr int32_t kBom = 0xFEFF;

// ORs in 0x20, so 'X' (0x58) becomes 'x' (0x78); digits already have that bit and stay unchanged.
inline int32_t Lower(int32_t ch) { return ('a' - 'A') | ch; }
inline bool IsDecimal(int32_t ch) { return '0' <= ch && ch <= '9'; }
inline bool IsHex(int32_t ch) { return IsDecimal(ch) || ('a' <= Lower(ch) && Lower(ch) <= 'f'); }
inline bool IsLetter(int32_t ch) {
  return ('a' <= Lower(ch) && Lower(ch) <= 'z') || ch == '_' || (ch >= kRuneSelf && IsUnicodeLetter(ch));
}
inline bool IsDigit(int32_t ch) { return IsDecimal(ch) || (ch >= kRuneSelf && IsUnicodeDigit(ch)); }

}  // namespace gointerp::syntax::scanner_chars
