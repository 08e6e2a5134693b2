// UTF-8 decoding and encoding with Go's rules (RuneError on invalid input, one byte consumed per error).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace govalue::utf8 {

// A Go rune: a signed 32-bit code point that may hold invalid values.
using Rune = std::int32_t;

inline constexpr Rune RuneError = 0xFFFD;
inline constexpr Rune RuneSelf = 0x80;
inline constexpr Rune MaxRune = 0x10FFFF;
inline constexpr int UTFMax = 4;

struct Decoded {
  Rune rune;
  int size;  // bytes consumed: 0 only for empty input
};

// First rune of s; (RuneError, 1) for an invalid or truncated sequence, (RuneError, 0) for empty s.
Decoded DecodeRune(std::string_view s);
// Last rune of s, with the same error convention as DecodeRune.
Decoded DecodeLastRune(std::string_view s);

// Writes r (RuneError when r is not a valid rune) to out, which must hold UTFMax bytes; returns the length.
int EncodeRune(char* out, Rune r);
void AppendRune(std::string& dst, Rune r);

// Bytes needed to encode r, or -1 when r is not a valid rune.
int RuneLen(Rune r);
bool ValidRune(Rune r);
bool Valid(std::string_view s);
// Whether s begins with a full encoding of a rune (an invalid sequence counts as full).
bool FullRune(std::string_view s);
// Runes in s, counting each invalid byte as one rune.
std::int64_t RuneCount(std::string_view s);

inline bool RuneStart(char b) { return (static_cast<unsigned char>(b) & 0xC0) != 0x80; }

}  // namespace govalue::utf8
