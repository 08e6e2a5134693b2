// Float formatting with Go's text forms: FormatFloat and AppendFloat for 'b','e','E','f','g','G','x','X'.
//
// Decimal digits come from std::to_chars (shortest round-trip digits, or exactly rounded fixed digits,
// ties to even as Go rounds); the layout around them follows Go's rules.
#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "govalue/strconv.h"

namespace govalue::strconv {
namespace {

// A double has at most 767 significant decimal digits, so 800 requested digits are always exact.
constexpr int kMaxDigits = 800;

struct FloatInfo {
  int mantbits;
  int expbits;
  int bias;
};
constexpr FloatInfo kFloat32{23, 8, -127};
constexpr FloatInfo kFloat64{52, 11, -1023};

// Decimal digits d[0..nd) without trailing zeros; the value is 0.d * 10^dp. Zero has nd == 0, dp == 0.
struct Digits {
  char d[kMaxDigits + 8];
  int nd = 0;
  int dp = 0;
};

// Reads to_chars scientific output ("d.ddde+XX" or "de-XX") into digits.
void readScientific(Digits& digs, const char* first, const char* last) {
  const char* e = std::find(first, last, 'e');
  int nd = 0;
  for (const char* p = first; p < e; ++p)
    if (*p != '.') digs.d[nd++] = *p;
  int exp = 0;
  std::from_chars(e + 1 + (e[1] == '+'), last, exp);
  while (nd > 0 && digs.d[nd - 1] == '0') --nd;
  digs.nd = nd;
  digs.dp = nd == 0 ? 0 : exp + 1;
}

template <class F>
void shortestDigits(Digits& digs, F v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  readScientific(digs, buf, r.ptr);
}

// Rounds v to n significant digits, ties to even on the exact binary value.
void fixedDigits(Digits& digs, double v, int n) {
  n = std::min(n, kMaxDigits);
  char buf[kMaxDigits + 32];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, n - 1);
  readScientific(digs, buf, r.ptr);
}

void appendExponentDigits(std::string& dst, int exp, int minDigits) {
  char buf[8];
  auto r = std::to_chars(buf, buf + sizeof buf, exp);
  for (int n = static_cast<int>(r.ptr - buf); n < minDigits; ++n) dst.push_back('0');
  dst.append(buf, r.ptr);
}

// %e: -d.ddddde±dd
void fmtE(std::string& dst, bool neg, const Digits& digs, int prec, char fmt) {
  if (neg) dst.push_back('-');
  dst.push_back(digs.nd != 0 ? digs.d[0] : '0');
  if (prec > 0) {
    dst.push_back('.');
    int m = std::min(digs.nd, prec + 1);
    if (m > 1) dst.append(digs.d + 1, m - 1);
    dst.append(static_cast<size_t>(prec - std::max(m - 1, 0)), '0');
  }
  dst.push_back(fmt);
  int exp = digs.nd == 0 ? 0 : digs.dp - 1;
  dst.push_back(exp < 0 ? '-' : '+');
  appendExponentDigits(dst, exp < 0 ? -exp : exp, 2);
}

// %f: -ddddddd.ddddd
void fmtF(std::string& dst, bool neg, const Digits& digs, int prec) {
  if (neg) dst.push_back('-');
  if (digs.dp > 0) {
    int m = std::min(digs.nd, digs.dp);
    dst.append(digs.d, m);
    dst.append(static_cast<size_t>(digs.dp - m), '0');
  } else {
    dst.push_back('0');
  }
  if (prec > 0) {
    dst.push_back('.');
    for (int i = 1; i <= prec; ++i) {
      int j = digs.dp + i - 1;
      dst.push_back(j >= 0 && j < digs.nd ? digs.d[j] : '0');
    }
  }
}

// %b: -ddddp±ddd, the integer mantissa and binary exponent.
void fmtB(std::string& dst, bool neg, std::uint64_t mant, int exp, const FloatInfo& flt) {
  if (neg) dst.push_back('-');
  AppendUint(dst, mant, 10);
  dst.push_back('p');
  exp -= flt.mantbits;
  if (exp >= 0) dst.push_back('+');
  AppendInt(dst, exp, 10);
}

// %x: -0x1.yyyyyyyyp±ddd, or -0x0p+00 for zero.
void fmtX(std::string& dst, int prec, char fmt, bool neg, std::uint64_t mant, int exp, const FloatInfo& flt) {
  if (mant == 0) exp = 0;
  // Put the leading 1 (if any) at bit 60.
  mant <<= 60 - flt.mantbits;
  while (mant != 0 && (mant & (std::uint64_t{1} << 60)) == 0) {
    mant <<= 1;
    --exp;
  }
  if (prec >= 0 && prec < 15) {
    const unsigned shift = static_cast<unsigned>(prec) * 4;
    const std::uint64_t extra = (mant << shift) & ((std::uint64_t{1} << 60) - 1);
    mant >>= 60 - shift;
    // Round to nearest, ties to even.
    if ((extra | (mant & 1)) > (std::uint64_t{1} << 59)) ++mant;
    mant <<= 60 - shift;
    if (mant & (std::uint64_t{1} << 61)) {  // carried into a new leading digit
      mant >>= 1;
      ++exp;
    }
  }
  const char* hex = fmt == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
  if (neg) dst.push_back('-');
  dst.push_back('0');
  dst.push_back(fmt);
  dst.push_back(static_cast<char>('0' + ((mant >> 60) & 1)));
  mant <<= 4;  // drop the leading digit
  if (prec < 0 && mant != 0) {
    dst.push_back('.');
    while (mant != 0) {
      dst.push_back(hex[(mant >> 60) & 15]);
      mant <<= 4;
    }
  } else if (prec > 0) {
    dst.push_back('.');
    for (int i = 0; i < prec; ++i) {
      dst.push_back(hex[(mant >> 60) & 15]);
      mant <<= 4;
    }
  }
  dst.push_back(fmt == 'X' ? 'P' : 'p');
  dst.push_back(exp < 0 ? '-' : '+');
  appendExponentDigits(dst, exp < 0 ? -exp : exp, 2);
}

void formatDigits(std::string& dst, bool shortest, bool neg, const Digits& digs, int prec, char fmt) {
  switch (fmt) {
    case 'e':
    case 'E':
      fmtE(dst, neg, digs, prec, fmt);
      return;
    case 'f':
      fmtF(dst, neg, digs, prec);
      return;
    case 'g':
    case 'G': {
      int eprec = prec;
      if (eprec > digs.nd && digs.nd >= digs.dp) eprec = digs.nd;
      // The shortest form switches to an exponent as if the precision were 6.
      if (shortest) eprec = 6;
      const int exp = digs.dp - 1;
      if (exp < -4 || exp >= eprec) {
        if (prec > digs.nd) prec = digs.nd;
        fmtE(dst, neg, digs, prec - 1, static_cast<char>(fmt + 'e' - 'g'));
        return;
      }
      if (prec > digs.dp) prec = digs.nd;
      fmtF(dst, neg, digs, std::max(prec - digs.dp, 0));
      return;
    }
    default:
      dst.push_back('%');
      dst.push_back(fmt);
  }
}

// 'f' with a given precision: to_chars rounds exactly; only precisions beyond any float's
// fractional digits are padded by hand.
void appendFixed(std::string& dst, double v, int prec) {
  constexpr int kMaxFraction = 1100;
  const int p = std::min(prec, kMaxFraction);
  char buf[kMaxFraction + 340];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, p);
  dst.append(buf, r.ptr);
  if (prec > p) dst.append(static_cast<size_t>(prec - p), '0');
}

}  // namespace

void AppendFloat(std::string& dst, double val, char fmt, int prec, int bitSize) {
  std::uint64_t bits;
  const FloatInfo* flt;
  if (bitSize == 32) {
    bits = std::bit_cast<std::uint32_t>(static_cast<float>(val));
    flt = &kFloat32;
  } else if (bitSize == 64) {
    bits = std::bit_cast<std::uint64_t>(val);
    flt = &kFloat64;
  } else {
    throw std::invalid_argument("strconv: illegal AppendFloat/FormatFloat bitSize");
  }
  const bool neg = (bits >> (flt->expbits + flt->mantbits)) != 0;
  int exp = static_cast<int>(bits >> flt->mantbits) & ((1 << flt->expbits) - 1);
  std::uint64_t mant = bits & ((std::uint64_t{1} << flt->mantbits) - 1);

  if (exp == (1 << flt->expbits) - 1) {
    dst += mant != 0 ? "NaN" : neg ? "-Inf" : "+Inf";
    return;
  }
  if (exp == 0) {
    ++exp;  // subnormal
  } else {
    mant |= std::uint64_t{1} << flt->mantbits;
  }
  exp += flt->bias;

  if (fmt == 'b') {
    fmtB(dst, neg, mant, exp, *flt);
    return;
  }
  if (fmt == 'x' || fmt == 'X') {
    fmtX(dst, prec, fmt, neg, mant, exp, *flt);
    return;
  }

  const double mag = std::fabs(val);
  const bool isZero = mant == 0;
  if (fmt == 'f' && prec >= 0) {
    // Sign first so -0 and negatives that round to zero keep their '-'.
    if (neg) dst.push_back('-');
    appendFixed(dst, bitSize == 32 ? static_cast<double>(static_cast<float>(mag)) : mag, prec);
    return;
  }

  Digits digs;
  const bool shortest = prec < 0;
  if (isZero) {
    digs.nd = 0;
    digs.dp = 0;
  } else if (shortest) {
    if (bitSize == 32) {
      shortestDigits(digs, static_cast<float>(mag));
    } else {
      shortestDigits(digs, mag);
    }
  } else {
    int digits = 1;
    if (fmt == 'e' || fmt == 'E') {
      digits = prec + 1;
    } else if (fmt == 'g' || fmt == 'G') {
      if (prec == 0) prec = 1;
      digits = prec;
    }
    fixedDigits(digs, bitSize == 32 ? static_cast<double>(static_cast<float>(mag)) : mag, digits);
  }
  if (shortest) {
    switch (fmt) {
      case 'e':
      case 'E': prec = std::max(digs.nd - 1, 0); break;
      case 'f': prec = std::max(digs.nd - digs.dp, 0); break;
      case 'g':
      case 'G': prec = digs.nd; break;
      default: break;
    }
  }
  formatDigits(dst, shortest, neg, digs, prec, fmt);
}

std::string FormatFloat(double f, char fmt, int prec, int bitSize) {
  std::string s;
  AppendFloat(s, f, fmt, prec, bitSize);
  return s;
}

}  // namespace govalue::strconv
