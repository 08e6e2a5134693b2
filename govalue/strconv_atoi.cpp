// Integer and bool parsing with Go's rules: ParseUint, ParseInt, Atoi, ParseBool.
#include "govalue/strconv.h"
#include "govalue/strconv_detail.h"

namespace govalue::strconv {
namespace {

using detail::lower;

// Copies both views into owned strings, so the error stays valid after the caller's input text is
// gone.
NumError numError(std::string_view fn, std::string_view s, ErrKind kind, int arg = 0) {
  return NumError{std::string(fn), std::string(s), kind, arg};
}

constexpr std::string_view kParseUint = "ParseUint";
constexpr std::string_view kParseInt = "ParseInt";

}  // namespace

namespace detail {

// One pass in which saw remembers the class of the previous character: an underscore must follow a
// digit, and a digit must follow it. "0x_1f" passes, "1__2" fails at its second underscore, and
// "1_" fails at the final return.
bool underscoreOK(std::string_view s) {
  // saw: '^' start of number, '0' digit or base prefix, '_' underscore, '!' anything else.
  char saw = '^';
  size_t i = 0;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) s.remove_prefix(1);
  bool hex = false;
  if (s.size() >= 2 && s[0] == '0' && (lower(s[1]) == 'b' || lower(s[1]) == 'o' || lower(s[1]) == 'x')) {
    i = 2;
    saw = '0';  // a base prefix counts as a digit for the separator rule
    // Letters a to f count as digits only after a hex prefix. In "1_e5" the 'e' is therefore a
    // non-digit right after an underscore, and the text is rejected.
    hex = lower(s[1]) == 'x';
  }
  for (; i < s.size(); ++i) {
    char c = s[i];
    if ((c >= '0' && c <= '9') || (hex && lower(c) >= 'a' && lower(c) <= 'f')) {
      saw = '0';
      continue;
    }
    if (c == '_') {
      if (saw != '0') return false;
      saw = '_';
      continue;
    }
    if (saw == '_') return false;
    saw = '!';
  }
  return saw != '_';
}

}  // namespace detail

Result<std::uint64_t> ParseUint(std::string_view s, int base, int bitSize) {
  if (s.empty()) return {0, numError(kParseUint, s, ErrKind::Syntax)};
  const std::string_view s0 = s;
  const bool base0 = base == 0;
  if (base == 0) {
    base = 10;
    if (s[0] == '0') {
      if (s.size() >= 3 && lower(s[1]) == 'b') {
        base = 2;
        s.remove_prefix(2);
      } else if (s.size() >= 3 && lower(s[1]) == 'o') {
        base = 8;
        s.remove_prefix(2);
      } else if (s.size() >= 3 && lower(s[1]) == 'x') {
        base = 16;
        s.remove_prefix(2);
      } else {
        // A lone "0" also lands here: nothing is left for the loop, and the result is 0 without an
        // error. "0x" is too short for the hex branch, so its 'x' fails as an octal digit.
        base = 8;
        s.remove_prefix(1);
      }
    }
  } else if (base < 2 || base > 36) {
    return {0, numError(kParseUint, s0, ErrKind::Base, base)};
  }
  if (bitSize == 0) {
    bitSize = 64;
  } else if (bitSize < 0 || bitSize > 64) {
    return {0, numError(kParseUint, s0, ErrKind::BitSize, bitSize)};
  }

  const auto b = static_cast<std::uint64_t>(base);
  // For base 10 this is 1844674407370955162, whose tenfold is just above UINT64_MAX.
  const std::uint64_t cutoff = UINT64_MAX / b + 1;  // smallest n with n*base overflowing
  // Shifting a 64-bit value by 64 is undefined, so the full width has its own case.
  const std::uint64_t maxVal = bitSize == 64 ? UINT64_MAX : (std::uint64_t{1} << bitSize) - 1;
  bool underscores = false;
  std::uint64_t n = 0;
  for (char c : s) {
    unsigned d;
    // With an explicit base an underscore falls through to the syntax error below.
    if (c == '_' && base0) {
      underscores = true;
      continue;
    } else if (c >= '0' && c <= '9') {
      d = static_cast<unsigned>(c - '0');
    } else if (lower(c) >= 'a' && lower(c) <= 'z') {
      d = static_cast<unsigned>(lower(c) - 'a') + 10;
    } else {
      return {0, numError(kParseUint, s0, ErrKind::Syntax)};
    }
    if (d >= static_cast<unsigned>(base)) return {0, numError(kParseUint, s0, ErrKind::Syntax)};
    // Go reports overflow at once, even when a later byte is invalid.
    if (n >= cutoff) return {maxVal, numError(kParseUint, s0, ErrKind::Range)};
    n *= b;
    std::uint64_t n1 = n + d;
    // The first test catches a sum that wrapped past 64 bits, the second a narrower bitSize: "256"
    // at 8 bits reaches 250 + 6 > 255 and returns 255.
    if (n1 < n || n1 > maxVal) return {maxVal, numError(kParseUint, s0, ErrKind::Range)};
    n = n1;
  }
  // Checks s0 rather than s, because the stripped prefix counts as the digit before an underscore,
  // as in "0_7".
  if (underscores && !detail::underscoreOK(s0)) return {0, numError(kParseUint, s0, ErrKind::Syntax)};
  return {n, std::nullopt};
}

// Strips the sign, lets ParseUint read the magnitude, then applies the signed limits to it.
Result<std::int64_t> ParseInt(std::string_view s, int base, int bitSize) {
  if (s.empty()) return {0, numError(kParseInt, s, ErrKind::Syntax)};
  const std::string_view s0 = s;
  bool neg = false;
  if (s[0] == '+') {
    s.remove_prefix(1);
  } else if (s[0] == '-') {
    neg = true;
    s.remove_prefix(1);
  }
  Result<std::uint64_t> u = ParseUint(s, base, bitSize);
  // A range error passes on purpose: its clamped value, such as 255 for 8 bits, exceeds the signed
  // limit, so the checks below report it with the right sign.
  if (u.err && u.err->Err != ErrKind::Range) {
    u.err->Func = kParseInt;
    u.err->Num = s0;
    return {0, std::move(u.err)};
  }
  if (bitSize == 0) bitSize = 64;
  // ParseUint has already rejected widths outside 0 to 64, so the shift is in range. For 8 bits
  // the cutoff is 128: 127 is the largest positive value, while -128 is still accepted.
  const std::uint64_t cutoff = std::uint64_t{1} << (bitSize - 1);
  if (!neg && u.value >= cutoff) return {static_cast<std::int64_t>(cutoff - 1), numError(kParseInt, s0, ErrKind::Range)};
  if (neg && u.value > cutoff) return {-static_cast<std::int64_t>(cutoff - 1) - 1, numError(kParseInt, s0, ErrKind::Range)};
  auto n = static_cast<std::int64_t>(u.value);
  // Negating as unsigned keeps a magnitude of 2^63 well defined; it becomes the smallest int64.
  return {neg ? static_cast<std::int64_t>(0 - u.value) : n, std::nullopt};
}

Result<std::int64_t> Atoi(std::string_view s) {
  // Fast path: up to 18 bytes of plain decimal cannot overflow int64.
  if (!s.empty() && s.size() < 19) {
    std::string_view d = s;
    if (s[0] == '-' || s[0] == '+') {
      d.remove_prefix(1);
      if (d.empty()) return {0, numError("Atoi", s, ErrKind::Syntax)};
    }
    std::int64_t n = 0;
    for (char c : d) {
      // Bytes below '0' wrap to large values, so one comparison rejects both sides.
      auto v = static_cast<unsigned char>(c - '0');
      if (v > 9) return {0, numError("Atoi", s, ErrKind::Syntax)};
      n = n * 10 + v;
    }
    return {s[0] == '-' ? -n : n, std::nullopt};
  }
  // Reached by empty input, which gives a syntax error, and by texts of 19 bytes or more.
  Result<std::int64_t> r = ParseInt(s, 10, 0);
  if (r.err) r.err->Func = "Atoi";
  return r;
}

Result<bool> ParseBool(std::string_view s) {
  if (s == "1" || s == "t" || s == "T" || s == "true" || s == "TRUE" || s == "True") return {true, std::nullopt};
  if (s == "0" || s == "f" || s == "F" || s == "false" || s == "FALSE" || s == "False") return {false, std::nullopt};
  return {false, numError("ParseBool", s, ErrKind::Syntax)};
}

}  // namespace govalue::strconv
