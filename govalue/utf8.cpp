// UTF-8 decoding and encoding with Go's rules.
#include "govalue/utf8.h"

#include <array>

namespace govalue::utf8 {
namespace {

// Per leading byte: low nibble = sequence length (1 for ASCII and invalid bytes),
// high nibble = index into kAccept for the second byte's range, 0xF = invalid leading byte.
constexpr std::array<std::uint8_t, 256> makeFirst() {
  std::array<std::uint8_t, 256> t{};
  for (int b = 0; b < 256; ++b) {
    // This default covers continuation bytes 0x80 to 0xBF, 0xC0 and 0xC1 (which could only start
    // overlong forms) and 0xF5 to 0xFF. Length 1 makes a decoder step over just the bad byte.
    std::uint8_t v = 0xF1;  // invalid, size 1
    if (b < 0x80) v = 0x01;
    else if (b >= 0xC2 && b <= 0xDF) v = 0x02;
    else if (b == 0xE0) v = 0x13;
    else if ((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF) v = 0x03;
    else if (b == 0xED) v = 0x23;
    else if (b == 0xF0) v = 0x34;
    else if (b >= 0xF1 && b <= 0xF3) v = 0x04;
    else if (b == 0xF4) v = 0x44;
    t[b] = v;
  }
  return t;
}
constexpr auto kFirst = makeFirst();

struct AcceptRange {
  std::uint8_t lo, hi;
};
// Allowed second bytes: the general range, then the ranges that exclude overlongs, surrogates and > U+10FFFF.
constexpr AcceptRange kAccept[5] = {{0x80, 0xBF}, {0xA0, 0xBF}, {0x80, 0x9F}, {0x90, 0xBF}, {0x80, 0x8F}};

inline bool continuation(std::uint8_t b) { return b >= 0x80 && b <= 0xBF; }

}  // namespace

Decoded DecodeRune(std::string_view s) {
  if (s.empty()) return {RuneError, 0};
  auto p = reinterpret_cast<const std::uint8_t*>(s.data());
  std::uint8_t b0 = p[0];
  if (b0 < 0x80) return {b0, 1};
  std::uint8_t x = kFirst[b0];
  // Must come before kAccept is indexed: the nibble 0xF would lie beyond its five entries.
  if ((x >> 4) == 0xF) return {RuneError, 1};
  int size = x & 7;
  // This length check is what makes the reads of p[1] to p[3] below stay inside s.
  if (s.size() < static_cast<size_t>(size)) return {RuneError, 1};
  AcceptRange accept = kAccept[x >> 4];
  if (p[1] < accept.lo || p[1] > accept.hi) return {RuneError, 1};
  // The lead byte gives its low bits and the next byte six more: C3 A9 becomes 0x03 << 6 | 0x29 =
  // 0xE9.
  if (size == 2) return {Rune(b0 & 0x1F) << 6 | Rune(p[1] & 0x3F), 2};
  if (!continuation(p[2])) return {RuneError, 1};
  if (size == 3) return {Rune(b0 & 0x0F) << 12 | Rune(p[1] & 0x3F) << 6 | Rune(p[2] & 0x3F), 3};
  if (!continuation(p[3])) return {RuneError, 1};
  return {Rune(b0 & 0x07) << 18 | Rune(p[1] & 0x3F) << 12 | Rune(p[2] & 0x3F) << 6 | Rune(p[3] & 0x3F), 4};
}

Decoded DecodeLastRune(std::string_view s) {
  size_t end = s.size();
  if (end == 0) return {RuneError, 0};
  auto last = static_cast<std::uint8_t>(s[end - 1]);
  if (last < 0x80) return {last, 1};
  // Look back at most UTFMax bytes, so long runs of invalid bytes stay linear.
  size_t lim = end >= UTFMax ? end - UTFMax : 0;
  // Walks back over continuation bytes to a possible lead byte, then lets DecodeRune judge the
  // sequence from there.
  size_t start = end - 1;
  while (start > lim && !RuneStart(s[start])) --start;
  Decoded d = DecodeRune(s.substr(start));
  // The decoded rune must end exactly at the end of s, otherwise the last byte is a stray. For C3
  // A9 80 the walk stops at C3, which decodes to 2 bytes of the 3, so the answer is (RuneError,
  // 1).
  if (start + d.size != end) return {RuneError, 1};
  return d;
}

int EncodeRune(char* out, Rune r) {
  // As unsigned, a negative rune becomes a huge number, so the range test below catches it too.
  auto u = static_cast<std::uint32_t>(r);
  if (u < 0x80) {
    out[0] = static_cast<char>(u);
    return 1;
  }
  if (u < 0x800) {
    out[0] = static_cast<char>(0xC0 | (u >> 6));
    out[1] = static_cast<char>(0x80 | (u & 0x3F));
    return 2;
  }
  // Has to precede the three-byte branch, which then writes the replacement 0xFFFD as EF BF BD.
  if (u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) u = RuneError;
  if (u < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (u >> 12));
    out[1] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (u & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (u >> 18));
  out[1] = static_cast<char>(0x80 | ((u >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (u & 0x3F));
  return 4;
}

void AppendRune(std::string& dst, Rune r) {
  // Negative runes fail the first test and go to EncodeRune, which replaces them.
  if (r >= 0 && r < RuneSelf) {
    dst.push_back(static_cast<char>(r));
    return;
  }
  char buf[UTFMax];
  dst.append(buf, EncodeRune(buf, r));
}

bool ValidRune(Rune r) { return (r >= 0 && r < 0xD800) || (r > 0xDFFF && r <= MaxRune); }

int RuneLen(Rune r) {
  if (r < 0) return -1;
  if (r < 0x80) return 1;
  if (r < 0x800) return 2;
  // Surrogates would otherwise be counted as three bytes by the next test.
  if (r >= 0xD800 && r <= 0xDFFF) return -1;
  if (r < 0x10000) return 3;
  if (r <= MaxRune) return 4;
  return -1;
}

bool Valid(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    // Skipping ASCII here leaves size 1 from DecodeRune with one meaning, an error.
    if (static_cast<std::uint8_t>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    Decoded d = DecodeRune(s.substr(i));
    if (d.size == 1) return false;  // a real U+FFFD is three bytes long
    i += d.size;
  }
  return true;
}

bool FullRune(std::string_view s) {
  if (s.empty()) return false;
  auto p = reinterpret_cast<const std::uint8_t*>(s.data());
  std::uint8_t x = kFirst[p[0]];
  // Invalid lead bytes have length 1 and return here, so the kAccept index below is in range.
  if (s.size() >= static_cast<size_t>(x & 7)) return true;
  // Short: full only when a byte already present makes the sequence invalid.
  AcceptRange accept = kAccept[x >> 4];
  // E0 80 is short of three bytes but already counts as full, because E0 needs a second byte of at
  // least A0.
  if (s.size() > 1 && (p[1] < accept.lo || p[1] > accept.hi)) return true;
  if (s.size() > 2 && !continuation(p[2])) return true;
  return false;
}

std::int64_t RuneCount(std::string_view s) {
  std::int64_t n = 0;
  size_t i = 0;
  while (i < s.size()) {
    if (static_cast<std::uint8_t>(s[i]) < 0x80) {
      ++i;
    } else {
      // The input is not empty here, so size is at least 1 and the loop advances.
      i += DecodeRune(s.substr(i)).size;
    }
    ++n;
  }
  return n;
}

}  // namespace govalue::utf8
