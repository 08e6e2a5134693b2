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
  char* d = nullptr;
  int nd = 0;
  int dp = 0;
};

// Reads to_chars scientific output ("d.ddde+XX" or "de-XXX") in place: the leading digit is moved
// over the point so the digits become contiguous.
Digits readScientific(char* first, char* last) {
  char* e = last - 1;
  while (*e != 'e') --e;
  int exp = 0;
  for (const char* p = e + 2; p < last; ++p) exp = exp * 10 + (*p - '0');
  if (e[1] == '-') exp = -exp;
  Digits digs;
  if (e - first > 1) {
    first[1] = first[0];
    digs.d = first + 1;
    digs.nd = static_cast<int>(e - first - 1);
  } else {
    digs.d = first;
    digs.nd = 1;
  }
  while (digs.nd > 0 && digs.d[digs.nd - 1] == '0') --digs.nd;
  digs.dp = digs.nd == 0 ? 0 : exp + 1;
  return digs;
}

// The scratch space digits live in: enough for kMaxDigits digits and to_chars' decoration.
using DigitBuffer = char[kMaxDigits + 32];

template <class F>
Digits shortestDigits(DigitBuffer& buf, F v) {
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  return readScientific(buf, r.ptr);
}

// Rounds v to n significant digits, ties to even on the exact binary value.
Digits fixedDigits(DigitBuffer& buf, double v, int n) {
  n = std::min(n, kMaxDigits);
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, n - 1);
  return readScientific(buf, r.ptr);
}

// At least two digits; hex exponents of subnormals reach four.
// Rounds shortest digits to n significant digits when that provably equals rounding the exact value,
// which saves the slower exact conversion. exactDigits: digit counts that always read back uniquely
// (15 for float64, 6 for float32). Returns false when the exact value is needed.
bool roundShortest(Digits& digs, int n, int exactDigits) {
  // A shorter form padded with zeros is the nearest n-digit decimal: the value is within half an ulp
  // of it, and n-digit decimals are spaced further apart than an ulp.
  if (digs.nd <= n) return n <= exactDigits;
  // Otherwise no n-digit rounding midpoint lies between the value and its shortest form (it would be
  // a shorter or closer form), except the shortest form itself ending in that midpoint's 5.
  const char next = digs.d[n];
  if (next == '5' && n + 1 == digs.nd) return false;
  digs.nd = n;
  if (next >= '5') {
    int i = n - 1;
    while (i >= 0 && digs.d[i] == '9') --i;
    if (i < 0) {  // 99..9 rounds up to 1 with a larger exponent
      digs.d[0] = '1';
      digs.nd = 1;
      ++digs.dp;
      return true;
    }
    ++digs.d[i];
    digs.nd = i + 1;
  }
  while (digs.nd > 0 && digs.d[digs.nd - 1] == '0') --digs.nd;
  return true;
}

char* putExponent(char* p, int exp) {
  if (exp >= 1000) {
    *p++ = static_cast<char>('0' + exp / 1000);
    exp %= 1000;
    *p++ = static_cast<char>('0' + exp / 100);
    exp %= 100;
  } else if (exp >= 100) {
    *p++ = static_cast<char>('0' + exp / 100);
    exp %= 100;
  }
  *p++ = static_cast<char>('0' + exp / 10);
  *p++ = static_cast<char>('0' + exp % 10);
  return p;
}

char* putZeros(char* p, int n) {
  if (n <= 0) return p;
  std::memset(p, '0', static_cast<size_t>(n));
  return p + n;
}

// %e: -d.ddddde±dd
size_t boundE(int prec) { return static_cast<size_t>(prec) + 10; }
char* fmtE(char* p, bool neg, const Digits& digs, int prec, char fmt) {
  if (neg) *p++ = '-';
  *p++ = digs.nd != 0 ? digs.d[0] : '0';
  if (prec > 0) {
    *p++ = '.';
    int m = std::min(digs.nd, prec + 1);
    if (m > 1) {
      std::memcpy(p, digs.d + 1, static_cast<size_t>(m - 1));
      p += m - 1;
    }
    p = putZeros(p, prec - std::max(m - 1, 0));
  }
  *p++ = fmt;
  int exp = digs.nd == 0 ? 0 : digs.dp - 1;
  *p++ = exp < 0 ? '-' : '+';
  return putExponent(p, exp < 0 ? -exp : exp);
}

// %f: -ddddddd.ddddd
size_t boundF(const Digits& digs, int prec) { return static_cast<size_t>(std::max(digs.dp, 1)) + static_cast<size_t>(prec) + 3; }
char* fmtF(char* p, bool neg, const Digits& digs, int prec) {
  if (neg) *p++ = '-';
  if (digs.dp > 0) {
    int m = std::min(digs.nd, digs.dp);
    std::memcpy(p, digs.d, static_cast<size_t>(m));
    p = putZeros(p + m, digs.dp - m);
  } else {
    *p++ = '0';
  }
  if (prec > 0) {
    *p++ = '.';
    for (int i = 1; i <= prec; ++i) {
      int j = digs.dp + i - 1;
      *p++ = j >= 0 && j < digs.nd ? digs.d[j] : '0';
    }
  }
  return p;
}

// Writes at most bound bytes through write(char*) -> end, onto the end of dst.
template <class Write>
void appendBounded(std::string& dst, size_t bound, Write write) {
  if (bound <= 512) {
    char buf[512];
    dst.append(buf, write(buf));
    return;
  }
  size_t old = dst.size();
  dst.resize(old + bound);
  char* end = write(dst.data() + old);
  dst.resize(static_cast<size_t>(end - dst.data()));
}

void appendExponentDigits(std::string& dst, int exp) {
  char buf[8];
  dst.append(buf, putExponent(buf, exp));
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
  appendExponentDigits(dst, exp < 0 ? -exp : exp);
}

void formatDigits(std::string& dst, bool shortest, bool neg, const Digits& digs, int prec, char fmt) {
  switch (fmt) {
    case 'e':
    case 'E':
      appendBounded(dst, boundE(prec), [&](char* p) { return fmtE(p, neg, digs, prec, fmt); });
      return;
    case 'f':
      appendBounded(dst, boundF(digs, prec), [&](char* p) { return fmtF(p, neg, digs, prec); });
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
        const char e = static_cast<char>(fmt + 'e' - 'g');
        appendBounded(dst, boundE(prec - 1), [&](char* p) { return fmtE(p, neg, digs, prec - 1, e); });
        return;
      }
      if (prec > digs.dp) prec = digs.nd;
      const int fprec = std::max(prec - digs.dp, 0);
      appendBounded(dst, boundF(digs, fprec), [&](char* p) { return fmtF(p, neg, digs, fprec); });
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
  const bool subnormal = exp == 0;
  if (subnormal) {
    ++exp;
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

  DigitBuffer buf;
  Digits digs;
  const bool shortest = prec < 0;
  if (isZero) {
    digs = Digits{};
  } else if (shortest) {
    digs = bitSize == 32 ? shortestDigits(buf, static_cast<float>(mag)) : shortestDigits(buf, mag);
  } else {
    int digits = 1;
    if (fmt == 'e' || fmt == 'E') {
      digits = prec + 1;
    } else if (fmt == 'g' || fmt == 'G') {
      if (prec == 0) prec = 1;
      digits = prec;
    }
    const bool viaShortest = (fmt == 'e' || fmt == 'E' || fmt == 'g' || fmt == 'G') && digits <= 17;
    if (viaShortest) digs = bitSize == 32 ? shortestDigits(buf, static_cast<float>(mag)) : shortestDigits(buf, mag);
    // Subnormals have fewer bits, so the padding argument in roundShortest does not hold for them.
    const int exactDigits = subnormal ? 0 : bitSize == 32 ? 6 : 15;
    if (!viaShortest || !roundShortest(digs, digits, exactDigits))
      digs = fixedDigits(buf, bitSize == 32 ? static_cast<double>(static_cast<float>(mag)) : mag, digits);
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
