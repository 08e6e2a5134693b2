// UTF-8 decoding and Unicode character classes (via utf8proc's category table).
#include "gointerp/syntax/unicode.h"

#include <utf8proc.h>

#include <cstdio>
#include <string>

namespace gointerp::syntax {

// Converts between UTF-8 and code points and sorts code points into character classes. Decoding
// and encoding keep the same rule, no surrogates and nothing above kMaxRune, and both fall back to
// kRuneError; the decoder then reports width 1, so a caller can step over one bad byte and resume.
// The letter, digit and graphic tests go through Category, which checks the range before asking
// utf8proc, while white space is a fixed list. DescribeRune combines the graphic test and the
// encoder to build readable text.
DecodedRune DecodeRune(std::string_view s) {
  if (s.empty()) return {kRuneError, 0};
  auto b0 = static_cast<uint8_t>(s[0]);
  if (b0 < 0x80) return {b0, 1};
  // Yields the six payload bits of byte i, or -1 if it is missing or not of the form 10xxxxxx, so
  // cut-off and malformed input take the same path.
  auto cont = [&](size_t i) -> int {
    if (i >= s.size()) return -1;
    auto b = static_cast<uint8_t>(s[i]);
    return (b & 0xC0) == 0x80 ? (b & 0x3F) : -1;
  };
  // 0xC0 and 0xC1 are left out because they could only encode values below 0x80. C3 A9 gives (3 <<
  // 6) | 0x29 = 0xE9.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    int c1 = cont(1);
    if (c1 < 0) return {kRuneError, 1};
    return {((b0 & 0x1F) << 6) | c1, 2};
  }
  if (b0 >= 0xE0 && b0 <= 0xEF) {
    int c1 = cont(1);
    if (c1 < 0) return {kRuneError, 1};
    // With lead byte 0xE0, a c1 below 0x20 gives at most 0x7FF, which fits in two bytes.
    if (b0 == 0xE0 && c1 < 0x20) return {kRuneError, 1};   // overlong
    if (b0 == 0xED && c1 >= 0x20) return {kRuneError, 1};  // surrogate
    int c2 = cont(2);
    if (c2 < 0) return {kRuneError, 1};
    return {((b0 & 0x0F) << 12) | (c1 << 6) | c2, 3};
  }
  if (b0 >= 0xF0 && b0 <= 0xF4) {
    int c1 = cont(1);
    if (c1 < 0) return {kRuneError, 1};
    if (b0 == 0xF0 && c1 < 0x10) return {kRuneError, 1};   // overlong
    if (b0 == 0xF4 && c1 >= 0x10) return {kRuneError, 1};  // above U+10FFFF
    int c2 = cont(2);
    if (c2 < 0) return {kRuneError, 1};
    int c3 = cont(3);
    if (c3 < 0) return {kRuneError, 1};
    return {((b0 & 0x07) << 18) | (c1 << 12) | (c2 << 6) | c3, 4};
  }
  return {kRuneError, 1};
}

void AppendRune(std::string& out, int32_t r) {
  // Replacing the value before the length is chosen makes a bad rune come out as the three bytes
  // EF BF BD.
  if (r < 0 || r > kMaxRune || (r >= 0xD800 && r < 0xE000)) r = kRuneError;
  if (r < 0x80) {
    out += static_cast<char>(r);
  } else if (r < 0x800) {
    out += static_cast<char>(0xC0 | (r >> 6));
    out += static_cast<char>(0x80 | (r & 0x3F));
  } else if (r < 0x10000) {
    out += static_cast<char>(0xE0 | (r >> 12));
    out += static_cast<char>(0x80 | ((r >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (r & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (r >> 18));
    out += static_cast<char>(0x80 | ((r >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((r >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (r & 0x3F));
  }
}

namespace {
utf8proc_category_t Category(int32_t r) {
  // Out-of-range values count as unassigned, so the letter, digit and graphic tests are false for
  // them.
  if (r < 0 || r > kMaxRune) return UTF8PROC_CATEGORY_CN;
  return utf8proc_category(r);
}
}  // namespace

bool IsUnicodeLetter(int32_t r) {
  switch (Category(r)) {
    case UTF8PROC_CATEGORY_LU: case UTF8PROC_CATEGORY_LL: case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM: case UTF8PROC_CATEGORY_LO:
      return true;
    default:
      return false;
  }
}

bool IsUnicodeDigit(int32_t r) { return Category(r) == UTF8PROC_CATEGORY_ND; }

bool IsUnicodeGraphic(int32_t r) {
  switch (Category(r)) {
    case UTF8PROC_CATEGORY_CN: case UTF8PROC_CATEGORY_CC: case UTF8PROC_CATEGORY_CF:
    case UTF8PROC_CATEGORY_CS: case UTF8PROC_CATEGORY_CO: case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP:
      return false;
    default:
      return true;
  }
}

bool IsUnicodeSpace(int32_t r) {
  switch (r) {
    case '\t': case '\n': case '\v': case '\f': case '\r': case ' ': case 0x85: case 0xA0:
    case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return r >= 0x2000 && r <= 0x200A;
  }
}

std::string DescribeRune(int32_t r) {
  char buf[16];
  // A negative value prints as eight hex digits, -1 as U+FFFFFFFF, which still fits in buf with
  // its terminator.
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(r));
  std::string s = buf;
  if (r >= 0 && IsUnicodeGraphic(r)) {
    s += " '";
    AppendRune(s, r);
    s += "'";
  }
  return s;
}

}  // namespace gointerp::syntax
