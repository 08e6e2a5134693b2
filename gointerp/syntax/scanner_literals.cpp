// Scanning of number, rune and string literals and their escapes.
#include <cstdio>
#include <string>

#include "gointerp/syntax/arena.h"
#include "gointerp/syntax/scanner.h"
#include "gointerp/syntax/scanner_chars.h"
#include "gointerp/syntax/unicode.h"

namespace gointerp::syntax {

using namespace scanner_chars;

namespace {

// Turns the characters at the scanner's current position into number, rune and string literals.
// The methods share ch_, the current character, and offset_, its position, and advance through
// Next(); the text they return is a slice of src_, except where a raw string loses its carriage
// returns. Errors go to Error() and scanning carries on, so a malformed literal still yields text.
// ScanRune and ScanString pass what follows a backslash to ScanEscape, while ScanNumber gathers
// digit runs with Digits and checks underscores afterwards over the whole text.
int DigitVal(int32_t ch) {
  if ('0' <= ch && ch <= '9') return ch - '0';
  if ('a' <= Lower(ch) && Lower(ch) <= 'f') return Lower(ch) - 'a' + 10;
  // 16 is no digit in any base used here, so ScanEscape's d >= base test also rejects stray
  // characters and the end of input.
  return 16;
}

// Go's %q form of a single byte or rune, as used in number literal errors.
std::string QuoteRune(int32_t ch) {
  std::string s = "'";
  switch (ch) {
    case '\'': s += "\\'"; break;
    case '\\': s += "\\\\"; break;
    case '\n': s += "\\n"; break;
    case '\t': s += "\\t"; break;
    case '\r': s += "\\r"; break;
    default:
      if (ch >= 0x20 && ch < 0x7F) {
        s += static_cast<char>(ch);
      } else if (ch >= 0 && ch < 0x20) {
        char buf[8];
        snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned>(ch));
        s += buf;
      } else if (IsUnicodeGraphic(ch)) {
        AppendRune(s, ch);
      } else {
        char buf[16];
        snprintf(buf, sizeof buf, ch < 0x10000 ? "\\u%04x" : "\\U%08x", static_cast<unsigned>(ch));
        s += buf;
      }
  }
  s += "'";
  return s;
}

std::string_view LitName(char prefix) {
  switch (prefix) {
    case 'x': return "hexadecimal literal";
    case 'o': case '0': return "octal literal";
    case 'b': return "binary literal";
    default: return "decimal literal";
  }
}

// Index of the first misplaced '_' in a number literal, or -1.
int64_t InvalidSep(std::string_view x) {
  char x1 = ' ';
  // d holds the class of the last character: '0' for a digit, '_' for a separator, '.' for
  // anything else. Starting at '.' makes a leading underscore an error.
  char d = '.';
  size_t i = 0;
  if (x.size() >= 2 && x[0] == '0') {
    x1 = static_cast<char>(Lower(x[1]));
    if (x1 == 'x' || x1 == 'o' || x1 == 'b') {
      // The prefix counts as a digit, so 0x_1 passes while 0x1__2 fails at index 4.
      d = '0';
      i = 2;
    }
  }
  for (; i < x.size(); i++) {
    char p = d;
    d = x[i];
    if (d == '_') {
      if (p != '0') return static_cast<int64_t>(i);
    } else if (IsDecimal(d) || (x1 == 'x' && IsHex(d))) {
      d = '0';
    } else {
      // A separator must also have a digit after it: 1_.5 gives index 1.
      if (p == '_') return static_cast<int64_t>(i) - 1;
      d = '.';
    }
  }
  if (d == '_') return static_cast<int64_t>(x.size()) - 1;
  return -1;
}

}  // namespace

// Consumes a run of digits and underscores and returns a bit set: 1 if a digit was seen, 2 if an
// underscore was. For bases up to 10 it takes any decimal digit and notes the offset of the first
// one out of range, so 0b121 stays one literal with its '2' recorded instead of splitting in two.
// The caller sets *invalid to -1 beforehand; a value already recorded is kept by a later call.
size_t Scanner::Digits(int base, int64_t* invalid) {
  size_t digsep = 0;
  if (base <= 10) {
    int32_t max = '0' + base;
    while (IsDecimal(ch_) || ch_ == '_') {
      size_t ds = 1;
      if (ch_ == '_') {
        ds = 2;
      } else if (ch_ >= max && *invalid < 0) {
        *invalid = static_cast<int64_t>(offset_);
      }
      digsep |= ds;
      Next();
    }
  } else {
    while (IsHex(ch_) || ch_ == '_') {
      digsep |= ch_ == '_' ? 2 : 1;
      Next();
    }
  }
  return digsep;
}

Token Scanner::ScanNumber(std::string_view& lit) {
  size_t offs = offset_;
  Token tok = Token::Illegal;
  int base = 10;
  char prefix = 0;
  size_t digsep = 0;
  int64_t invalid = -1;

  if (ch_ != '.') {
    tok = Token::Int;
    if (ch_ == '0') {
      Next();
      switch (Lower(ch_)) {
        case 'x': Next(); base = 16; prefix = 'x'; break;
        case 'o': Next(); base = 8; prefix = 'o'; break;
        case 'b': Next(); base = 2; prefix = 'b'; break;
        // A plain leading zero is itself a digit, so digsep starts at 1 and a lone 0 passes the
        // check for missing digits.
        default: base = 8; prefix = '0'; digsep = 1; break;
      }
    }
    digsep |= Digits(base, &invalid);
  }

  if (ch_ == '.') {
    tok = Token::Float;
    if (prefix == 'o' || prefix == 'b') {
      Error(offset_, "invalid radix point in " + std::string(LitName(prefix)));
    }
    Next();
    digsep |= Digits(base, &invalid);
  }

  // Tested before the exponent is read, so exponent digits cannot make up for an empty mantissa
  // such as 0xp1.
  if ((digsep & 1) == 0) Error(offset_, std::string(LitName(prefix)) + " has no digits");

  int32_t e = Lower(ch_);
  if (e == 'e' || e == 'p') {
    // A hexadecimal mantissa has already taken any 'e' as a digit, so this catches literals such
    // as 0b1e3 and 0o1e3.
    if (e == 'e' && prefix != 0 && prefix != '0') {
      Error(offset_, QuoteRune(ch_) + " exponent requires decimal mantissa");
    } else if (e == 'p' && prefix != 'x') {
      Error(offset_, QuoteRune(ch_) + " exponent requires hexadecimal mantissa");
    }
    Next();
    tok = Token::Float;
    if (ch_ == '+' || ch_ == '-') Next();
    // Exponent digits are decimal whatever the mantissa's base, so none can be out of range and
    // this result is ignored.
    int64_t unused = -1;
    size_t ds = Digits(10, &unused);
    digsep |= ds;
    if ((ds & 1) == 0) Error(offset_, "exponent has no digits");
  } else if (prefix == 'x' && tok == Token::Float) {
    Error(offset_, "hexadecimal mantissa requires a 'p' exponent");
  }

  if (ch_ == 'i') {
    tok = Token::Imag;
    Next();
  }

  lit = src_.substr(offs, offset_ - offs);
  // The token kind must be final here: 08 is an error at the '8', but 08.5 and 08i are accepted
  // because a point, exponent or 'i' has changed tok.
  if (tok == Token::Int && invalid >= 0) {
    Error(static_cast<size_t>(invalid),
          "invalid digit " + QuoteRune(static_cast<uint8_t>(lit[static_cast<size_t>(invalid) - offs])) + " in " +
              std::string(LitName(prefix)));
  }
  if ((digsep & 2) != 0) {
    int64_t i = InvalidSep(lit);
    if (i >= 0) Error(offs + static_cast<size_t>(i), "'_' must separate successive digits");
  }
  return tok;
}

// Reads one escape whose backslash is already consumed; quote is the only quote character it
// accepts. On an unknown or cut-short escape the offending character stays unread, so a closing
// quote can still end the literal.
bool Scanner::ScanEscape(int32_t quote) {
  size_t offs = offset_;
  int n = 0;
  uint32_t base = 0, max = 0;
  switch (ch_) {
    case 'a': case 'b': case 'f': case 'n': case 'r': case 't': case 'v': case '\\':
      Next();
      return true;
    case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7':
      // No Next() here, unlike the lettered forms: the current character is the first of the three
      // octal digits. \377 gives 255 and passes; \400 gives 256 and fails.
      n = 3; base = 8; max = 255;
      break;
    case 'x':
      Next();
      n = 2; base = 16; max = 255;
      break;
    case 'u':
      Next();
      n = 4; base = 16; max = kMaxRune;
      break;
    case 'U':
      Next();
      n = 8; base = 16; max = kMaxRune;
      break;
    default:
      if (ch_ == quote) {
        Next();
        return true;
      }
      Error(offs, ch_ < 0 ? "escape sequence not terminated" : "unknown escape sequence");
      return false;
  }
  uint32_t x = 0;
  for (; n > 0; n--) {
    auto d = static_cast<uint32_t>(DigitVal(ch_));
    if (d >= base) {
      if (ch_ < 0) {
        Error(offset_, "escape sequence not terminated");
      } else {
        Error(offset_, "illegal character " + DescribeRune(ch_) + " in escape sequence");
      }
      return false;
    }
    x = x * base + d;
    Next();
  }
  if (x > max || (0xD800 <= x && x < 0xE000)) {
    Error(offs, "escape sequence is invalid Unicode code point");
    return false;
  }
  return true;
}

std::string_view Scanner::ScanRune() {
  size_t offs = offset_ - 1;  // opening quote already consumed
  bool valid = true;
  int n = 0;
  for (;;) {
    int32_t ch = ch_;
    if (ch == '\n' || ch < 0) {
      if (valid) {
        Error(offs, "rune literal not terminated");
        valid = false;
      }
      break;
    }
    Next();
    if (ch == '\'') break;
    // An escape counts as one character, so '\n' gives 1, while '' gives 0 and 'ab' gives 2.
    n++;
    if (ch == '\\') {
      // ScanEscape has already reported the problem; clearing valid keeps a second error from
      // being added for the same literal.
      if (!ScanEscape('\'')) valid = false;
    }
  }
  if (valid && n != 1) Error(offs, "illegal rune literal");
  return src_.substr(offs, offset_ - offs);
}

std::string_view Scanner::ScanString() {
  size_t offs = offset_ - 1;
  for (;;) {
    int32_t ch = ch_;
    if (ch == '\n' || ch < 0) {
      Error(offs, "string literal not terminated");
      break;
    }
    if (ch != '"' && ch != '\\') {
      SkipPlainBytes('"', '\\');
      // Reloading ch lets the tests below see the character the skip stopped at.
      ch = ch_;
    }
    Next();
    if (ch == '"') break;
    if (ch == '\\') ScanEscape('"');
  }
  return src_.substr(offs, offset_ - offs);
}

std::string_view Scanner::StripCR(std::string_view s, bool comment) {
  std::string out;
  out.reserve(s.size());
  for (size_t j = 0; j < s.size(); j++) {
    char ch = s[j];
    // In a /*-comment keep a '\r' between '*' and '/', or the comment would end early.
    if (ch != '\r' || (comment && out.size() > 2 && out.back() == '*' && j + 1 < s.size() && s[j + 1] == '/')) {
      out += ch;
    }
  }
  // out dies on return, so the stripped text has to be copied into the arena; with no arena, s
  // comes back with its carriage returns still in it.
  if (arena_ == nullptr) return s;
  return arena_->CopyString(out);
}

std::string_view Scanner::ScanRawString() {
  size_t offs = offset_ - 1;
  bool has_cr = false;
  for (;;) {
    int32_t ch = ch_;
    if (ch < 0) {
      Error(offs, "raw string literal not terminated");
      break;
    }
    if (ch != '`' && ch != '\r') {
      SkipPlainBytes('`');
      ch = ch_;
    }
    Next();
    if (ch == '`') break;
    if (ch == '\r') has_cr = true;
  }
  std::string_view lit = src_.substr(offs, offset_ - offs);
  // Only a literal that holds a '\r' pays for a copy; the others stay views of src_.
  if (has_cr) lit = StripCR(lit, false);
  return lit;
}

}  // namespace gointerp::syntax
