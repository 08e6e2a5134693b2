// Hand-written Go scanner over a byte span: tokens, literals, comments, semicolons.
#include "gointerp/syntax/scanner.h"

#include <cstdio>
#include <string>

#include "gointerp/syntax/arena.h"
#include "gointerp/syntax/unicode.h"

namespace gointerp::syntax {
namespace {

constexpr int32_t kEof = -1;
constexpr int32_t kBom = 0xFEFF;

inline int32_t Lower(int32_t ch) { return ('a' - 'A') | ch; }
inline bool IsDecimal(int32_t ch) { return '0' <= ch && ch <= '9'; }
inline bool IsHex(int32_t ch) { return IsDecimal(ch) || ('a' <= Lower(ch) && Lower(ch) <= 'f'); }
inline bool IsLetter(int32_t ch) {
  return ('a' <= Lower(ch) && Lower(ch) <= 'z') || ch == '_' || (ch >= kRuneSelf && IsUnicodeLetter(ch));
}
inline bool IsDigit(int32_t ch) { return IsDecimal(ch) || (ch >= kRuneSelf && IsUnicodeDigit(ch)); }

int DigitVal(int32_t ch) {
  if ('0' <= ch && ch <= '9') return ch - '0';
  if ('a' <= Lower(ch) && Lower(ch) <= 'f') return Lower(ch) - 'a' + 10;
  return 16;
}

// Go's %#U form: U+0041 'A'.
std::string RuneDescription(int32_t ch) {
  char buf[16];
  snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(ch));
  std::string s = buf;
  if (ch >= 0 && IsUnicodeGraphic(ch)) {
    s += " '";
    AppendRune(s, ch);
    s += "'";
  }
  return s;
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
  char d = '.';
  size_t i = 0;
  if (x.size() >= 2 && x[0] == '0') {
    x1 = static_cast<char>(Lower(x[1]));
    if (x1 == 'x' || x1 == 'o' || x1 == 'b') {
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
      if (p == '_') return static_cast<int64_t>(i) - 1;
      d = '.';
    }
  }
  if (d == '_') return static_cast<int64_t>(x.size()) - 1;
  return -1;
}

}  // namespace

Scanner::Scanner(std::string_view src, ScanErrorSink* errors, unsigned mode, Arena* arena)
    : src_(src), errors_(errors), mode_(mode), arena_(arena) {
  Next();
  if (ch_ == kBom) Next();  // a leading byte order mark is ignored
}

void Scanner::Error(size_t offset, std::string_view msg) {
  if (errors_ != nullptr) errors_->ScanError(offset, msg);
  error_count_++;
}

void Scanner::Next() {
  if (rd_offset_ < src_.size()) {
    offset_ = rd_offset_;
    int32_t r = static_cast<uint8_t>(src_[rd_offset_]);
    int w = 1;
    if (r == 0) {
      Error(offset_, "illegal character NUL");
    } else if (r >= kRuneSelf) {
      DecodedRune d = DecodeRune(src_.substr(rd_offset_));
      r = d.rune;
      w = d.width;
      if (r == kRuneError && w == 1) {
        Error(offset_, "illegal UTF-8 encoding");
      } else if (r == kBom && offset_ > 0) {
        Error(offset_, "illegal byte order mark");
      }
    }
    rd_offset_ += static_cast<size_t>(w);
    ch_ = r;
  } else {
    offset_ = src_.size();
    ch_ = kEof;
  }
}

int32_t Scanner::Peek() const {
  return rd_offset_ < src_.size() ? static_cast<uint8_t>(src_[rd_offset_]) : 0;
}

void Scanner::SkipWhitespace() {
  while (ch_ == ' ' || ch_ == '\t' || (ch_ == '\n' && !insert_semi_) || ch_ == '\r') Next();
}

std::string_view Scanner::ScanIdentifier() {
  size_t offs = offset_;
  // Fast path over ASCII identifier bytes; the general loop handles the rest.
  size_t i = rd_offset_;
  while (i < src_.size()) {
    auto b = static_cast<uint8_t>(src_[i]);
    if (('a' <= (b | 0x20) && (b | 0x20) <= 'z') || b == '_' || ('0' <= b && b <= '9')) {
      i++;
    } else {
      break;
    }
  }
  rd_offset_ = i;
  Next();
  while (IsLetter(ch_) || IsDigit(ch_)) Next();
  return src_.substr(offs, offset_ - offs);
}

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

  if ((digsep & 1) == 0) Error(offset_, std::string(LitName(prefix)) + " has no digits");

  int32_t e = Lower(ch_);
  if (e == 'e' || e == 'p') {
    if (e == 'e' && prefix != 0 && prefix != '0') {
      Error(offset_, QuoteRune(ch_) + " exponent requires decimal mantissa");
    } else if (e == 'p' && prefix != 'x') {
      Error(offset_, QuoteRune(ch_) + " exponent requires hexadecimal mantissa");
    }
    Next();
    tok = Token::Float;
    if (ch_ == '+' || ch_ == '-') Next();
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

bool Scanner::ScanEscape(int32_t quote) {
  size_t offs = offset_;
  int n = 0;
  uint32_t base = 0, max = 0;
  switch (ch_) {
    case 'a': case 'b': case 'f': case 'n': case 'r': case 't': case 'v': case '\\':
      Next();
      return true;
    case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7':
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
        Error(offset_, "illegal character " + RuneDescription(ch_) + " in escape sequence");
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
    n++;
    if (ch == '\\') {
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
    Next();
    if (ch == '`') break;
    if (ch == '\r') has_cr = true;
  }
  std::string_view lit = src_.substr(offs, offset_ - offs);
  if (has_cr) lit = StripCR(lit, false);
  return lit;
}

std::string_view Scanner::ScanComment() {
  size_t offs = offset_ - 1;  // position of the initial '/'
  int num_cr = 0;
  if (ch_ == '/') {
    // //-style comment; the final newline is not part of it.
    Next();
    while (ch_ != '\n' && ch_ >= 0) {
      if (ch_ == '\r') num_cr++;
      Next();
    }
  } else {
    // /*-style comment
    Next();
    bool closed = false;
    while (ch_ >= 0) {
      int32_t ch = ch_;
      if (ch == '\r') num_cr++;
      Next();
      if (ch == '*' && ch_ == '/') {
        Next();
        closed = true;
        break;
      }
    }
    if (!closed) Error(offs, "comment not terminated");
  }
  std::string_view lit = src_.substr(offs, offset_ - offs);
  // A //-comment line may end in "\r\n": drop that final '\r' first.
  if (num_cr > 0 && lit.size() >= 2 && lit[1] == '/' && lit.back() == '\r') {
    lit.remove_suffix(1);
    num_cr--;
  }
  if (num_cr > 0) lit = StripCR(lit, lit[1] == '*');
  return lit;
}

bool Scanner::FindLineEnd() {
  // Initial '/' already consumed; restore the scanner afterwards.
  size_t start = offset_ - 1;
  int saved_errors = error_count_;
  ScanErrorSink* saved_sink = errors_;
  errors_ = nullptr;  // errors inside the look-ahead are reported when the comment is really scanned
  bool result = false;
  for (;;) {
    if (ch_ != '/' && ch_ != '*') break;
    if (ch_ == '/') {
      result = true;  // a //-style comment always ends the line
      break;
    }
    Next();
    bool found_newline = false;
    while (ch_ >= 0) {
      int32_t ch = ch_;
      if (ch == '\n') {
        found_newline = true;
        break;
      }
      Next();
      if (ch == '*' && ch_ == '/') {
        Next();
        break;
      }
    }
    if (found_newline) {
      result = true;
      break;
    }
    SkipWhitespace();  // insert_semi_ is set, so newlines stop it
    if (ch_ < 0 || ch_ == '\n') {
      result = true;
      break;
    }
    if (ch_ != '/') break;  // a token follows on the same line
    Next();
  }
  errors_ = saved_sink;
  error_count_ = saved_errors;
  ch_ = '/';
  offset_ = start;
  rd_offset_ = start + 1;
  Next();  // consume the initial '/' again
  return result;
}

Token Scanner::Switch2(Token t0, Token t1) {
  if (ch_ == '=') {
    Next();
    return t1;
  }
  return t0;
}

Token Scanner::Switch3(Token t0, Token t1, int32_t ch2, Token t2) {
  if (ch_ == '=') {
    Next();
    return t1;
  }
  if (ch_ == ch2) {
    Next();
    return t2;
  }
  return t0;
}

Token Scanner::Switch4(Token t0, Token t1, int32_t ch2, Token t2, Token t3) {
  if (ch_ == '=') {
    Next();
    return t1;
  }
  if (ch_ == ch2) {
    Next();
    if (ch_ == '=') {
      Next();
      return t3;
    }
    return t2;
  }
  return t0;
}

TokenItem Scanner::Scan() {
  for (;;) {
    SkipWhitespace();
    TokenItem item;
    item.pos = PosAt(offset_);
    bool insert_semi = false;
    int32_t ch = ch_;
    if (IsLetter(ch)) {
      item.lit = ScanIdentifier();
      if (item.lit.size() > 1) {
        item.tok = LookupKeyword(item.lit);
        switch (item.tok) {
          case Token::Ident: case Token::Break: case Token::Continue: case Token::Fallthrough: case Token::Return:
            insert_semi = true;
            break;
          default:
            break;
        }
      } else {
        insert_semi = true;
        item.tok = Token::Ident;
      }
    } else if (IsDecimal(ch) || (ch == '.' && IsDecimal(Peek()))) {
      insert_semi = true;
      item.tok = ScanNumber(item.lit);
    } else {
      Next();  // always make progress
      switch (ch) {
        case kEof:
          if (insert_semi_) {
            insert_semi_ = false;
            item.tok = Token::Semicolon;
            item.lit = "\n";
            return item;
          }
          item.tok = Token::EndOfFile;
          break;
        case '\n':
          // Only reached when insert_semi_ stopped SkipWhitespace.
          insert_semi_ = false;
          item.tok = Token::Semicolon;
          item.lit = "\n";
          return item;
        case '"':
          insert_semi = true;
          item.tok = Token::String;
          item.lit = ScanString();
          break;
        case '\'':
          insert_semi = true;
          item.tok = Token::Char;
          item.lit = ScanRune();
          break;
        case '`':
          insert_semi = true;
          item.tok = Token::String;
          item.lit = ScanRawString();
          break;
        case ':':
          item.tok = Switch2(Token::Colon, Token::Define);
          break;
        case '.':
          item.tok = Token::Period;
          if (ch_ == '.' && Peek() == '.') {
            Next();
            Next();
            item.tok = Token::Ellipsis;
          }
          break;
        case ',': item.tok = Token::Comma; break;
        case ';':
          item.tok = Token::Semicolon;
          item.lit = ";";
          break;
        case '(': item.tok = Token::LParen; break;
        case ')': insert_semi = true; item.tok = Token::RParen; break;
        case '[': item.tok = Token::LBrack; break;
        case ']': insert_semi = true; item.tok = Token::RBrack; break;
        case '{': item.tok = Token::LBrace; break;
        case '}': insert_semi = true; item.tok = Token::RBrace; break;
        case '+':
          item.tok = Switch3(Token::Add, Token::AddAssign, '+', Token::Inc);
          insert_semi = item.tok == Token::Inc;
          break;
        case '-':
          item.tok = Switch3(Token::Sub, Token::SubAssign, '-', Token::Dec);
          insert_semi = item.tok == Token::Dec;
          break;
        case '*': item.tok = Switch2(Token::Mul, Token::MulAssign); break;
        case '/':
          if (ch_ == '/' || ch_ == '*') {
            if (insert_semi_ && FindLineEnd()) {
              // Return the semicolon first; the comment is scanned next time.
              ch_ = '/';
              offset_ = OffsetOf(item.pos);
              rd_offset_ = offset_ + 1;
              insert_semi_ = false;
              item.tok = Token::Semicolon;
              item.lit = "\n";
              return item;
            }
            std::string_view comment = ScanComment();
            if ((mode_ & kScanComments) == 0) {
              insert_semi_ = false;  // the newline was consumed
              continue;
            }
            item.tok = Token::Comment;
            item.lit = comment;
          } else {
            item.tok = Switch2(Token::Quo, Token::QuoAssign);
          }
          break;
        case '%': item.tok = Switch2(Token::Rem, Token::RemAssign); break;
        case '^': item.tok = Switch2(Token::Xor, Token::XorAssign); break;
        case '<':
          if (ch_ == '-') {
            Next();
            item.tok = Token::Arrow;
          } else {
            item.tok = Switch4(Token::Lss, Token::Leq, '<', Token::Shl, Token::ShlAssign);
          }
          break;
        case '>': item.tok = Switch4(Token::Gtr, Token::Geq, '>', Token::Shr, Token::ShrAssign); break;
        case '=': item.tok = Switch2(Token::Assign, Token::Eql); break;
        case '!': item.tok = Switch2(Token::Not, Token::Neq); break;
        case '&':
          if (ch_ == '^') {
            Next();
            item.tok = Switch2(Token::AndNot, Token::AndNotAssign);
          } else {
            item.tok = Switch3(Token::And, Token::AndAssign, '&', Token::LAnd);
          }
          break;
        case '|': item.tok = Switch3(Token::Or, Token::OrAssign, '|', Token::LOr); break;
        case '~': item.tok = Token::Tilde; break;
        default:
          // Next() already reported byte order marks in the wrong place.
          if (ch != kBom) Error(OffsetOf(item.pos), "illegal character " + RuneDescription(ch));
          insert_semi = insert_semi_;  // keep the semicolon decision
          item.tok = Token::Illegal;
          item.lit = src_.substr(OffsetOf(item.pos), offset_ - OffsetOf(item.pos));
          break;
      }
    }
    if ((mode_ & kDontInsertSemis) == 0) insert_semi_ = insert_semi;
    return item;
  }
}

}  // namespace gointerp::syntax
