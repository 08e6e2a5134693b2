// Integer and bool formatting (FormatInt, FormatUint, Itoa, FormatBool) and NumError texts.
#include <stdexcept>

#include "govalue/strconv.h"

namespace govalue::strconv {
namespace {

// Turns integers and bools into text and builds the messages of number parsing errors. Signed and
// unsigned input meet in appendBits, which takes a magnitude with a sign flag and fills a local
// buffer from its end, because division yields the lowest digit first. The Append functions extend
// a string the caller owns, and the Format functions wrap them around a fresh one.
constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";

// Two-digit pairs make base 10, the common case, about twice as fast.
constexpr char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The base is checked before dst is touched, so a throw leaves dst as it was.
void appendBits(std::string& dst, std::uint64_t u, int base, bool neg) {
  if (base < 2 || base > 36) throw std::invalid_argument("strconv: illegal AppendInt/FormatInt base");
  // Base 2 needs the most room: 64 digits plus one byte for the sign.
  char buf[65];
  int i = sizeof buf;
  if (base == 10) {
    while (u >= 100) {
      // For 12345 this writes 45, then 23, and leaves 1 for the single digit branch after the
      // loop.
      unsigned pair = static_cast<unsigned>(u % 100) * 2;
      u /= 100;
      buf[--i] = kPairs[pair + 1];
      buf[--i] = kPairs[pair];
    }
    if (u >= 10) {
      buf[--i] = kPairs[u * 2 + 1];
      buf[--i] = kPairs[u * 2];
    } else {
      buf[--i] = static_cast<char>('0' + u);
    }
  } else if ((base & (base - 1)) == 0) {
    int shift = __builtin_ctz(static_cast<unsigned>(base));
    std::uint64_t mask = static_cast<std::uint64_t>(base) - 1;
    // The body runs before the test, so zero still yields one digit.
    do {
      buf[--i] = kDigits[u & mask];
      u >>= shift;
    } while (u != 0);
  } else {
    auto b = static_cast<std::uint64_t>(base);
    do {
      buf[--i] = kDigits[u % b];
      u /= b;
    } while (u != 0);
  }
  if (neg) buf[--i] = '-';
  dst.append(buf + i, sizeof buf - i);
}

}  // namespace

void AppendUint(std::string& dst, std::uint64_t i, int base) { appendBits(dst, i, base, false); }

void AppendInt(std::string& dst, std::int64_t i, int base) {
  // Negate in unsigned arithmetic so the most negative value needs no special case.
  std::uint64_t u = i < 0 ? 0 - static_cast<std::uint64_t>(i) : static_cast<std::uint64_t>(i);
  appendBits(dst, u, base, i < 0);
}

std::string FormatInt(std::int64_t i, int base) {
  std::string s;
  AppendInt(s, i, base);
  return s;
}

std::string FormatUint(std::uint64_t i, int base) {
  std::string s;
  AppendUint(s, i, base);
  return s;
}

std::string Itoa(std::int64_t i) { return FormatInt(i, 10); }

std::string_view FormatBool(bool b) { return b ? "true" : "false"; }

void AppendBool(std::string& dst, bool b) { dst.append(FormatBool(b)); }

std::string NumError::ErrText() const {
  switch (Err) {
    case ErrKind::Syntax: return "invalid syntax";
    case ErrKind::Range: return "value out of range";
    case ErrKind::Base: return "invalid base " + Itoa(Arg);
    case ErrKind::BitSize: return "invalid bit size " + Itoa(Arg);
  }
  return "invalid syntax";
}

// Num goes through AppendQuote, so control characters in the rejected input show up as escapes in
// the message.
std::string NumError::Error() const {
  std::string s = "strconv.";
  s += Func;
  s += ": parsing ";
  AppendQuote(s, Num);
  s += ": ";
  s += ErrText();
  return s;
}

}  // namespace govalue::strconv
