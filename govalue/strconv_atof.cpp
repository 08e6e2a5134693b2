// ParseFloat: Go's float grammar checked here, decimal conversion by std::from_chars, hex conversion by hand.
//
// from_chars is exact (correctly rounded) and locale-free but accepts a different grammar, so it only
// ever sees text this file has already validated and stripped of sign and underscores.
#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "govalue/strconv.h"
#include "govalue/strconv_detail.h"

namespace govalue::strconv {
namespace {

using detail::lower;

constexpr std::string_view kParseFloat = "ParseFloat";

Result<double> syntaxError(std::string_view s) {
  return {0, NumError{std::string(kParseFloat), std::string(s), ErrKind::Syntax, 0}};
}

Result<double> rangeError(std::string_view s, double value) {
  return {value, NumError{std::string(kParseFloat), std::string(s), ErrKind::Range, 0}};
}

// Length of the common prefix of s and word, ignoring ASCII case (word is lower case).
size_t commonPrefixLenIgnoreCase(std::string_view s, std::string_view word) {
  size_t n = 0;
  while (n < s.size() && n < word.size() && lower(s[n]) == word[n]) ++n;
  return n;
}

// "inf", "infinity" (either with a sign) and "nan" in any case; returns the bytes matched, 0 when none.
size_t special(std::string_view s, double& out) {
  if (s.empty()) return 0;
  size_t nsign = 0;
  double sign = 1;
  if (s[0] == '+' || s[0] == '-') {
    if (s[0] == '-') sign = -1;
    nsign = 1;
    s.remove_prefix(1);
  }
  if (!s.empty() && lower(s[0]) == 'i') {
    size_t n = commonPrefixLenIgnoreCase(s, "infinity");
    // Anything between "inf" and "infinity" consumes only "inf".
    if (n > 3 && n < 8) n = 3;
    if (n == 3 || n == 8) {
      out = sign * std::numeric_limits<double>::infinity();
      return nsign + n;
    }
  } else if (nsign == 0 && !s.empty() && lower(s[0]) == 'n') {
    if (commonPrefixLenIgnoreCase(s, "nan") == 3) {
      out = std::bit_cast<double>(std::uint64_t{0x7FF8000000000001});  // Go's math.NaN()
      return 3;
    }
  }
  return 0;
}

// What a scan of Go's float grammar found in the number's text.
struct Scanned {
  size_t end = 0;          // bytes that form the number
  size_t bodyStart = 0;    // after sign and hex prefix
  bool ok = false;
  bool neg = false;
  bool hex = false;
  bool underscores = false;
  bool nonzero = false;    // some mantissa digit is not zero
  std::int64_t dp = 0;     // decimal (hex: binary) point relative to the first non-zero digit
  // Hex only: the first 16 significant hex digits, whether later ones were non-zero, and the binary exponent.
  std::uint64_t mantissa = 0;
  bool trunc = false;
  std::int64_t exp2 = 0;
};

Scanned scanFloat(std::string_view s) {
  Scanned r;
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    r.neg = s[i] == '-';
    ++i;
  }
  char expChar = 'e';
  if (i + 2 < s.size() && s[i] == '0' && lower(s[i + 1]) == 'x') {
    r.hex = true;
    expChar = 'p';
    i += 2;
  }
  r.bodyStart = i;
  bool sawdot = false, sawdigits = false;
  std::int64_t nd = 0, ndMant = 0, dp = 0;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '_') {
      r.underscores = true;
      continue;
    }
    if (c == '.') {
      if (sawdot) break;
      sawdot = true;
      dp = nd;
      continue;
    }
    unsigned digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (r.hex && lower(c) >= 'a' && lower(c) <= 'f') {
      digit = static_cast<unsigned>(lower(c) - 'a') + 10;
    } else {
      break;
    }
    sawdigits = true;
    if (digit == 0 && nd == 0) {  // leading zeros only move the point
      --dp;
      continue;
    }
    ++nd;
    if (r.hex) {
      if (ndMant < 16) {
        r.mantissa = r.mantissa * 16 + digit;
        ++ndMant;
      } else if (digit != 0) {
        r.trunc = true;
      }
    }
  }
  if (!sawdigits) return r;
  if (!sawdot) dp = nd;
  if (r.hex) {
    dp *= 4;
    ndMant *= 4;
  }
  if (i < s.size() && lower(s[i]) == expChar) {
    ++i;
    if (i >= s.size()) return r;
    int esign = 1;
    if (s[i] == '+') {
      ++i;
    } else if (s[i] == '-') {
      ++i;
      esign = -1;
    }
    if (i >= s.size() || s[i] < '0' || s[i] > '9') return r;
    std::int64_t e = 0;
    for (; i < s.size() && ((s[i] >= '0' && s[i] <= '9') || s[i] == '_'); ++i) {
      if (s[i] == '_') {
        r.underscores = true;
        continue;
      }
      if (e < 10000) e = e * 10 + (s[i] - '0');  // far beyond any float's range already
    }
    dp += e * esign;
  } else if (r.hex) {
    return r;  // hex mantissas need an exponent
  }
  r.nonzero = nd > 0;
  r.dp = dp;
  if (r.hex && r.nonzero) r.exp2 = dp - ndMant;
  r.end = i;
  r.ok = !r.underscores || detail::underscoreOK(s.substr(0, i));
  return r;
}

// mantissa * 2^exp2 rounded to the target format, ties to even; trunc marks lost non-zero bits below.
Result<double> hexToFloat(std::string_view s, const Scanned& sc, bool toFloat32) {
  const int precision = toFloat32 ? 24 : 53;
  const int minExp = toFloat32 ? -126 : -1022;  // exponent of the smallest normal, as 1.x * 2^minExp
  std::uint64_t mant = sc.mantissa;
  const int nbits = 64 - __builtin_clzll(mant);
  const std::int64_t top = sc.exp2 + nbits - 1;  // the value lies in [2^top, 2^(top+1))
  std::int64_t keep = precision;
  if (top < minExp) keep -= minExp - top;  // subnormal: fewer bits survive
  std::int64_t shift = nbits - keep;
  std::uint64_t q;
  if (shift <= 0) {
    q = mant << -shift;  // exact: every bit fits (trunc is impossible here, see below)
  } else if (shift > 64) {
    q = 0;
  } else {
    // trunc only happens with 16 significant hex digits, hence nbits >= 61 > keep and shift > 0.
    const std::uint64_t lowMask = shift == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << shift) - 1;
    const std::uint64_t lower = mant & lowMask;
    const std::uint64_t half = std::uint64_t{1} << (shift - 1);
    q = shift == 64 ? 0 : mant >> shift;
    if (lower > half || (lower == half && (sc.trunc || (q & 1) != 0))) ++q;
  }
  double v = std::ldexp(static_cast<double>(q), static_cast<int>(std::clamp<std::int64_t>(sc.exp2 + shift, -100000, 100000)));
  if (toFloat32) v = static_cast<float>(v);  // exact unless it overflows to infinity
  if (sc.neg) v = -v;
  if (std::isinf(v)) return rangeError(s, v);
  return {v, std::nullopt};
}

template <class F>
Result<double> decimalToFloat(std::string_view s, const Scanned& sc) {
  std::string_view text = s.substr(sc.bodyStart, sc.end - sc.bodyStart);
  std::string cleaned;
  if (sc.underscores) {
    cleaned.reserve(text.size());
    for (char c : text)
      if (c != '_') cleaned.push_back(c);
    text = cleaned;
  }
  F f = 0;
  auto r = std::from_chars(text.data(), text.data() + text.size(), f, std::chars_format::general);
  if (r.ec == std::errc::result_out_of_range) {
    // Too large gives infinity and a range error; too small gives zero, as Go does.
    if (sc.dp > 0) {
      double inf = std::numeric_limits<double>::infinity();
      return rangeError(s, sc.neg ? -inf : inf);
    }
    f = 0;
  }
  double v = static_cast<double>(f);
  return {sc.neg ? -v : v, std::nullopt};
}

}  // namespace

Result<double> ParseFloat(std::string_view s, int bitSize) {
  double sp;
  if (size_t n = special(s, sp); n != 0) {
    if (n != s.size()) return syntaxError(s);
    if (bitSize == 32) sp = static_cast<float>(sp);  // NaN takes float32's quiet NaN bits, as in Go
    return {sp, std::nullopt};
  }
  // Fast path: plain decimal text goes straight to from_chars, whose grammar after a leading digit or
  // point is a subset of Go's. Anything it stops short on (underscores, errors) or cannot represent
  // takes the full scan below.
  {
    size_t i = (!s.empty() && (s[0] == '+' || s[0] == '-')) ? 1 : 0;
    const bool startsDecimal = i < s.size() && ((s[i] >= '0' && s[i] <= '9') || s[i] == '.');
    const bool hexPrefix = i + 2 < s.size() && s[i] == '0' && lower(s[i + 1]) == 'x';
    if (startsDecimal && !hexPrefix) {
      const char* end = s.data() + s.size();
      if (bitSize == 32) {
        float f;
        auto r = std::from_chars(s.data() + i, end, f, std::chars_format::general);
        if (r.ptr == end && r.ec == std::errc()) return {static_cast<double>(i == 1 && s[0] == '-' ? -f : f), std::nullopt};
      } else {
        double d;
        auto r = std::from_chars(s.data() + i, end, d, std::chars_format::general);
        if (r.ptr == end && r.ec == std::errc()) return {i == 1 && s[0] == '-' ? -d : d, std::nullopt};
      }
    }
  }
  Scanned sc = scanFloat(s);
  if (!sc.ok || sc.end != s.size()) return syntaxError(s);
  const bool toFloat32 = bitSize == 32;
  if (!sc.nonzero) return {sc.neg ? -0.0 : 0.0, std::nullopt};
  if (sc.hex) return hexToFloat(s, sc, toFloat32);
  return toFloat32 ? decimalToFloat<float>(s, sc) : decimalToFloat<double>(s, sc);
}

}  // namespace govalue::strconv
