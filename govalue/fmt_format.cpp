// This file implements the primitive formatters of fmt: padding, integers, floats, strings and runes.
#include <cstring>

#include "govalue/fmt_state.h"
#include "govalue/strconv.h"
#include "govalue/utf8.h"

namespace govalue::fmt::detail {

// Turns single values into text at the end of buf, under the flags f, the width wid and the
// precision prec set by the caller. Integers are written from the last digit backwards into a
// scratch buffer, so suffixes come first and the sign last; pad then adds the width. Where zeros
// would land in front of a sign or prefix, the zero flag is switched off around pad and restored
// afterwards, because the same flags serve the following elements of a composite.
void Formatter::writePadding(int n) {
  if (n <= 0) return;
  buf.append(size_t(n), f.zero ? '0' : ' ');
}

void Formatter::pad(std::string_view s) {
  if (!f.widPresent || wid == 0) {
    buf += s;
    return;
  }
  // Width counts runes, not bytes: a two-byte é in width 4 gets three padding characters. Text
  // wider than wid gives a negative count, which writePadding ignores.
  int width = wid - int(utf8::RuneCount(s));
  if (!f.minus) {
    writePadding(width);
    buf += s;
  } else {
    buf += s;
    writePadding(width);
  }
}

void Formatter::fmtUnicode(uint64_t u) {
  char tmp[96];
  int i = sizeof(tmp);
  int p = 4;
  if (f.precPresent && prec > 4) p = prec;
  std::string big;
  char* b = tmp;
  // Up to 60 digits fit in tmp along with U+ and a quoted character of at most seven bytes; a
  // larger precision moves to the heap.
  if (p > 60) {
    big.resize(size_t(p) + 32);
    b = big.data();
    i = int(big.size());
  }
  if (f.sharp && u <= uint64_t(utf8::MaxRune) && strconv::IsPrint(utf8::Rune(u))) {
    b[--i] = '\'';
    char enc[4];
    int n = utf8::EncodeRune(enc, utf8::Rune(u));
    i -= n;
    std::memcpy(b + i, enc, size_t(n));
    b[--i] = '\'';
    b[--i] = ' ';
  }
  while (u >= 16) {
    b[--i] = udigits[u & 0xF];
    --p;
    u >>= 4;
  }
  b[--i] = udigits[u];
  --p;
  // At least four digits are written: 0x41 yields 4 and 1, p is then 2, and two zeros make U+0041.
  while (p > 0) {
    b[--i] = '0';
    --p;
  }
  b[--i] = '+';
  b[--i] = 'U';
  bool oldZero = f.zero;
  f.zero = false;
  pad(std::string_view(b + i, size_t((b == tmp ? int(sizeof(tmp)) : int(big.size())) - i)));
  f.zero = oldZero;
}

void Formatter::fmtInteger(uint64_t u, int base, bool isSigned, char32_t verb, std::string_view digits) {
  bool negative = isSigned && int64_t(u) < 0;
  // Unsigned negation gives the right magnitude even for the smallest int64, which has no positive
  // counterpart.
  if (negative) u = -u;
  // Without width or precision the longest result is 64 binary digits, a two-character prefix and
  // a sign, 67 bytes.
  std::string storage(size_t(68 + (f.widPresent || f.precPresent ? 3 + wid + prec : 0)), '\0');
  char* b = storage.data();
  int i = int(storage.size());
  int p = 0;
  if (f.precPresent) {
    p = prec;
    // Zero with an explicit precision of zero has no digits at all, just the width in spaces.
    if (p == 0 && u == 0) {
      bool oldZero = f.zero;
      f.zero = false;
      writePadding(wid);
      f.zero = oldZero;
      return;
    }
  } else if (f.zero && f.widPresent) {
    p = wid;
    // Zero padding is done as extra digits, with one column kept for the sign: %05d of -42 asks
    // for four digits and gives -0042. A base prefix is not counted, so %#06x of 255 gives
    // 0x0000ff.
    if (negative || f.plus || f.space) --p;
  }
  switch (base) {
    case 10:
      while (u >= 10) {
        b[--i] = char('0' + u % 10);
        u /= 10;
      }
      break;
    case 16:
      while (u >= 16) {
        b[--i] = digits[u & 0xF];
        u >>= 4;
      }
      break;
    case 8:
      while (u >= 8) {
        b[--i] = char('0' + (u & 7));
        u >>= 3;
      }
      break;
    case 2:
      while (u >= 2) {
        b[--i] = char('0' + (u & 1));
        u >>= 1;
      }
      break;
  }
  // The loops stop with one digit left in u, so a value of zero still prints 0.
  b[--i] = digits[u];
  while (i > 0 && p > int(storage.size()) - i) b[--i] = '0';
  if (f.sharp) {
    switch (base) {
      case 2:
        b[--i] = 'b';
        b[--i] = '0';
        break;
      case 8:
        // Octal needs just one leading zero, so none is added when zero padding or the value 0
        // already supplies it.
        if (b[i] != '0') b[--i] = '0';
        break;
      case 16:
        b[--i] = digits[16];
        b[--i] = '0';
        break;
    }
  }
  if (verb == 'O') {
    b[--i] = 'o';
    b[--i] = '0';
  }
  if (negative) b[--i] = '-';
  else if (f.plus) b[--i] = '+';
  else if (f.space) b[--i] = ' ';
  bool oldZero = f.zero;
  f.zero = false;
  pad(std::string_view(b + i, storage.size() - size_t(i)));
  f.zero = oldZero;
}

std::string_view Formatter::truncate(std::string_view s) const {
  if (!f.precPresent) return s;
  int n = prec;
  size_t i = 0;
  while (i < s.size()) {
    // Precision counts runes and the cut falls between them: two runes of "héy" are the three
    // bytes of "hé".
    if (--n < 0) return s.substr(0, i);
    i += size_t(utf8::DecodeRune(s.substr(i)).size);
  }
  return s;
}

void Formatter::fmtSbx(std::string_view s, std::string_view digits) {
  int length = int(s.size());
  if (f.precPresent && prec < length) length = prec;
  int width = 2 * length;
  if (width > 0) {
    if (f.space) {
      if (f.sharp) width *= 2;
      // The full width is worked out first because padding may precede the text. For "hi", the
      // space flag gives 4 + 1 = 5 (68 69), and with the sharp flag 8 + 1 = 9 (0x68 0x69).
      width += length - 1;
    } else if (f.sharp) {
      width += 2;
    }
  } else {
    if (f.widPresent) writePadding(wid);
    return;
  }
  if (f.widPresent && wid > width && !f.minus) writePadding(wid - width);
  if (f.sharp) {
    buf += '0';
    buf += digits[16];
  }
  for (int i = 0; i < length; ++i) {
    if (f.space && i > 0) {
      buf += ' ';
      if (f.sharp) {
        buf += '0';
        buf += digits[16];
      }
    }
    unsigned char c = static_cast<unsigned char>(s[size_t(i)]);
    buf += digits[c >> 4];
    buf += digits[c & 0xF];
  }
  if (f.widPresent && wid > width && f.minus) writePadding(wid - width);
}

void Formatter::fmtQ(std::string_view s) {
  // Cutting before quoting makes the precision count source runes, not quotes or escapes.
  s = truncate(s);
  if (f.sharp && strconv::CanBackquote(s)) {
    std::string q;
    q.reserve(s.size() + 2);
    q += '`';
    q += s;
    q += '`';
    pad(q);
    return;
  }
  std::string q;
  if (f.plus) strconv::AppendQuoteToASCII(q, s);
  else strconv::AppendQuote(q, s);
  pad(q);
}

void Formatter::fmtC(uint64_t c) {
  // The range test comes before narrowing to Rune; a negative integer arrives as a huge unsigned
  // number and becomes RuneError.
  utf8::Rune r = c > uint64_t(utf8::MaxRune) ? utf8::RuneError : utf8::Rune(c);
  char enc[4];
  int n = utf8::EncodeRune(enc, r);
  pad(std::string_view(enc, size_t(n)));
}

void Formatter::fmtQc(uint64_t c) {
  utf8::Rune r = c > uint64_t(utf8::MaxRune) ? utf8::RuneError : utf8::Rune(c);
  std::string q;
  if (f.plus) strconv::AppendQuoteRuneToASCII(q, r);
  else strconv::AppendQuoteRune(q, r);
  pad(q);
}

void Formatter::fmtFloat(double v, int size, char verb, int precision) {
  if (f.precPresent) precision = prec;
  std::string num = "+";
  strconv::AppendFloat(num, v, verb, precision, size);
  // A sign is kept in num[0] from here on: -1.5 arrives as +-1.5 and loses the extra plus.
  if (num[1] == '-' || num[1] == '+') num.erase(0, 1);
  else num[0] = '+';
  if (f.space && num[0] == '+' && !f.plus) num[0] = ' ';
  if (num[1] == 'I' || num[1] == 'N') {
    bool oldZero = f.zero;
    f.zero = false;
    if (num[1] == 'N' && !f.space && !f.plus) num.erase(0, 1);
    pad(num);
    f.zero = oldZero;
    return;
  }
  if (f.sharp && verb != 'b') {
    int digits = 0;
    switch (verb) {
      case 'v':
      case 'g':
      case 'G':
      case 'x':
        // digits is the number of significant digits still owed. For %#g of 1.5 it starts at 6,
        // the two digits leave 4, and the result is 1.50000.
        digits = precision;
        if (digits == -1) digits = 6;
        break;
    }
    std::string tail;
    bool hasDecimalPoint = false, sawNonzeroDigit = false;
    for (size_t i = 1; i < num.size(); ++i) {
      char c = num[i];
      if (c == '.') {
        hasDecimalPoint = true;
        continue;
      }
      // The exponent is set aside so that added zeros go before it. In hexadecimal output e is a
      // digit and p marks the exponent.
      if (c == 'p' || c == 'P' || ((c == 'e' || c == 'E') && verb != 'x' && verb != 'X')) {
        tail = num.substr(i);
        num.resize(i);
        break;
      }
      if (c != '0') sawNonzeroDigit = true;
      if (sawNonzeroDigit) --digits;
    }
    if (!hasDecimalPoint) {
      if (num.size() == 2 && num[1] == '0') --digits;
      num += '.';
    }
    while (digits > 0) {
      num += '0';
      --digits;
    }
    num += tail;
  }
  if (f.plus || num[0] != '+') {
    // Zeros go between sign and digits: -3.14 in width 8 becomes -0003.14.
    if (f.zero && f.widPresent && wid > int(num.size())) {
      buf += num[0];
      writePadding(wid - int(num.size()));
      buf.append(num, 1);
      return;
    }
    pad(num);
    return;
  }
  pad(std::string_view(num).substr(1));
}

}  // namespace govalue::fmt::detail
