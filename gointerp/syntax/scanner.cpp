// Hand-written Go scanner over a byte span: tokens, literals, comments, semicolons.
#include "gointerp/syntax/scanner.h"

#include <cstdint>
#include <string>

#include "gointerp/syntax/arena.h"
#include "gointerp/syntax/scanner_chars.h"
#include "gointerp/syntax/unicode.h"

namespace gointerp::syntax {

using namespace scanner_chars;

// Cuts Go source into tokens, one for each call of Scan, which dispatches on the current
// character. The scanner holds that character in ch_, its offset in offset_ and the offset of the
// following byte in rd_offset_; Next moves all three together, and code that jumps ahead or
// rewinds must keep them in step. insert_semi_ carries over from one token to the next and decides
// whether a line end becomes a semicolon. Errors are counted and passed to the sink, and scanning
// goes on after them. The constructor loads the first character, so Scan can start at once.
Scanner::Scanner(std::string_view src, ScanErrorSink* errors, unsigned mode, Arena* arena)
    : src_(src), errors_(errors), mode_(mode), arena_(arena) {
  Next();
  if (ch_ == kBom) Next();  // a leading byte order mark is ignored
}

void Scanner::Error(size_t offset, std::string_view msg) {
  // The sink may be null; the count still rises, so error_count() tells of failures either way.
  if (errors_ != nullptr) errors_->ScanError(offset, msg);
  error_count_++;
}

void Scanner::Next() {
  if (rd_offset_ < src_.size()) {
    offset_ = rd_offset_;
    // ch_ still holds the previous character here, so a newline in it means that the new offset
    // starts a line. ScanComment relies on this to accept //line at a line start.
    if (ch_ == '\n') line_offset_ = offset_;
    int32_t r = static_cast<uint8_t>(src_[rd_offset_]);
    int w = 1;
    if (r == 0) {
      Error(offset_, "illegal character NUL");
    } else if (r >= kRuneSelf) {
      DecodedRune d = DecodeRune(src_.substr(rd_offset_));
      r = d.rune;
      w = d.width;
      // The width tells bad input from a real U+FFFD in the source, which is valid UTF-8 and takes
      // three bytes.
      if (r == kRuneError && w == 1) {
        Error(offset_, "illegal UTF-8 encoding");
      } else if (r == kBom && offset_ > 0) {
        Error(offset_, "illegal byte order mark");
      }
    }
    rd_offset_ += static_cast<size_t>(w);
    ch_ = r;
  } else {
    // At the end offset_ equals the source size, so literals cut with offset_ as their end include
    // the last byte. Further calls leave the scanner in this state.
    offset_ = src_.size();
    if (ch_ == '\n') line_offset_ = offset_;
    ch_ = kEof;
  }
}

// Moves to the last of a run of bytes that need no checks (printable ASCII and tab, other
// than the stop bytes), so that the following Next() lands on the first byte that may.
void Scanner::SkipPlainBytes(char stop1, char stop2) {
  size_t i = rd_offset_;
  const size_t n = src_.size();
  while (i < n) {
    auto b = static_cast<uint8_t>(src_[i]);
    if ((b < 0x20 ? b != '\t' : b >= 0x7F) || b == static_cast<uint8_t>(stop1) || b == static_cast<uint8_t>(stop2)) {
      break;
    }
    i++;
  }
  // With "ab cd*", ch_ on 'a' and '*' as the stop, i ends at 5, so ch_ becomes 'd' at offset 4 and
  // the following Next() reads the '*'. If no byte qualifies, nothing changes.
  if (i > rd_offset_) {
    offset_ = i - 1;
    rd_offset_ = i;
    ch_ = static_cast<uint8_t>(src_[i - 1]);
  }
}

int32_t Scanner::Peek() const {
  // Gives the raw byte after ch_ without decoding it or moving; 0 stands for the end of the
  // source.
  return rd_offset_ < src_.size() ? static_cast<uint8_t>(src_[rd_offset_]) : 0;
}

// A newline stops the loop while insert_semi_ is set, so that Scan sees it and returns it as a
// semicolon.
void Scanner::SkipWhitespace() {
  while (ch_ == ' ' || ch_ == '\t' || (ch_ == '\n' && !insert_semi_) || ch_ == '\r') Next();
}

std::string_view Scanner::ScanIdentifier() {
  size_t offs = offset_;
  // Fast path over ASCII identifier bytes; the general loop handles the rest.
  size_t i = rd_offset_;
  while (i < src_.size()) {
    auto b = static_cast<uint8_t>(src_[i]);
    // Setting bit 0x20 folds 'A'..'Z' onto 'a'..'z', so one range test covers both cases; bytes of
    // 0x80 and above fail all the tests.
    if (('a' <= (b | 0x20) && (b | 0x20) <= 'z') || b == '_' || ('0' <= b && b <= '9')) {
      i++;
    } else {
      break;
    }
  }
  // Next() then reads the first byte after the run with full decoding. If that byte begins a
  // non-ASCII letter, the loop below carries on with the same identifier.
  rd_offset_ = i;
  Next();
  while (IsLetter(ch_) || IsDigit(ch_)) Next();
  return src_.substr(offs, offset_ - offs);
}

std::string_view Scanner::ScanComment() {
  // On entry the '/' has been consumed and ch_ is the second character of the comment, '/' or '*'.
  size_t offs = offset_ - 1;  // position of the initial '/'
  int num_cr = 0;
  int64_t next = -1;  // offset just after the comment and its newline; -1 when unterminated
  if (ch_ == '/') {
    // //-style comment; the final newline is not part of it.
    Next();
    while (ch_ != '\n' && ch_ >= 0) {
      if (ch_ == '\r') num_cr++;
      SkipPlainBytes();
      Next();
    }
    // The comment "//line a.go:5" followed by a newline covers bytes 0 to 12, so next is 14, the
    // first byte of the following line.
    next = static_cast<int64_t>(offset_) + (ch_ == '\n' ? 1 : 0);
  } else {
    // /*-style comment
    Next();
    bool closed = false;
    while (ch_ >= 0) {
      int32_t ch = ch_;
      if (ch == '\r') {
        num_cr++;
      } else if (ch != '*') {
        SkipPlainBytes('*');
        ch = ch_;
      }
      Next();
      if (ch == '*' && ch_ == '/') {
        Next();
        closed = true;
        break;
      }
    }
    if (!closed) {
      Error(offs, "comment not terminated");
      next = -1;
    } else {
      next = static_cast<int64_t>(offset_);
    }
  }
  std::string_view lit = src_.substr(offs, offset_ - offs);
  // A //-comment line may end in "\r\n": drop that final '\r' first.
  if (num_cr > 0 && lit.size() >= 2 && lit[1] == '/' && lit.back() == '\r') {
    // Without this, a directive in a file with "\r\n" line ends would have '\r' after its last
    // digit and be rejected as an invalid number.
    lit.remove_suffix(1);
    num_cr--;
  }
  // Line directives: //line at the start of a line, or /*line anywhere.
  if (next >= 0 && (lit[1] == '*' || offs == line_offset_) && lit.substr(2, 5) == "line ") {
    UpdateLineInfo(static_cast<size_t>(next), offs, lit);
  }
  if (num_cr > 0) lit = StripCR(lit, lit[1] == '*');
  return lit;
}

namespace {

// Position after the last ':' of text and the number after it: {0, 0, false} without a ':'.
struct TrailingNumber {
  size_t index;
  int64_t value;
  bool ok;
};
TrailingNumber TrailingDigits(std::string_view text) {
  // Searching from the right keeps earlier colons in the remaining text, where a second call can
  // look for a line number before the column.
  size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) return {0, 0, false};
  std::string_view digits = text.substr(colon + 1);
  uint64_t n = 0;
  bool ok = !digits.empty();
  for (char c : digits) {
    if (c < '0' || c > '9' || n > (UINT64_MAX - 9) / 10) {
      ok = false;
      break;
    }
    n = n * 10 + static_cast<uint64_t>(c - '0');
  }
  return {colon + 1, ok ? static_cast<int64_t>(n) : 0, ok};
}

}  // namespace

void Scanner::UpdateLineInfo(size_t next, size_t offs, std::string_view text) {
  if (text[1] == '*') text.remove_suffix(2);  // drop "*/"
  text.remove_prefix(7);                      // drop "//line " or "/*line "
  // offs advances along with text, so offs + i in the errors below is the source offset of the
  // number.
  offs += 7;

  TrailingNumber last = TrailingDigits(text);
  // With a colon the index is at least 1, so 0 can only mean that there is none. Such a comment is
  // passed over silently, while a colon followed by a bad number is an error.
  if (last.index == 0) return;  // not a line directive
  size_t i = last.index;
  if (!last.ok) {
    Error(offs + i, "invalid line number: " + std::string(text.substr(i)));
    return;
  }
  constexpr int64_t kMaxLineCol = (int64_t{1} << 30) - 1;
  int64_t line = 0;
  int64_t col = 0;
  // For "a.go:10:5" the last number is 5 at index 8, and this call sees "a.go:10" and finds 10 at
  // index 5. For "a:b.go:7" it finds no number after the first colon, so 7 is the line and
  // "a:b.go" the filename.
  TrailingNumber prev = TrailingDigits(text.substr(0, i - 1));
  if (prev.ok) {
    // //line filename:line:col
    size_t i2 = i;
    i = prev.index;
    line = prev.value;
    col = last.value;
    if (col == 0 || col > kMaxLineCol) {
      Error(offs + i2, "invalid column number: " + std::string(text.substr(i2)));
      return;
    }
    // From here text ends with the line number in both forms, so the error below quotes that
    // number alone.
    text = text.substr(0, i2 - 1);  // drop ":col"
  } else {
    // //line filename:line
    line = last.value;
  }
  if (line == 0 || line > kMaxLineCol) {
    Error(offs + i, "invalid line number: " + std::string(text.substr(i)));
    return;
  }
  if (errors_ != nullptr) {
    // The directive goes to the sink alone; the scanner's own offsets and token positions stay
    // those of the source text.
    errors_->LineDirective(next, offs, text.substr(0, i - 1), static_cast<int>(line), static_cast<int>(col), prev.ok);
  }
}

bool Scanner::FindLineEnd() {
  // Initial '/' already consumed; restore the scanner afterwards.
  size_t start = offset_ - 1;
  size_t saved_line_offset = line_offset_;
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
        // Go treats a general comment containing newlines like a newline, so the rest of the
        // comment need not be read.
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
  // The count is put back as well, or errors in the comment would be counted again by the real
  // scan.
  error_count_ = saved_errors;
  line_offset_ = saved_line_offset;
  // ch_ must be reset before Next() runs: if the look-ahead stopped on a newline, Next() would
  // otherwise move line_offset_ to the slash.
  ch_ = '/';
  offset_ = start;
  rd_offset_ = start + 1;
  Next();  // consume the initial '/' again
  return result;
}

// In all three Switch helpers the operator's first character is already consumed and ch_ is the
// one after it. Characters are taken only when they extend the operator, so the longest match
// wins.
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
  // For '<' the four results are "<" as t0, "<=" as t1, "<<" as t2 and "<<=" as t3.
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
  // Only a skipped comment goes round again; every other path returns. For "x\n" the first call
  // returns the identifier and sets insert_semi_, and the second stops at the newline and returns
  // a semicolon with the literal "\n".
  for (;;) {
    SkipWhitespace();
    TokenItem item;
    item.pos = PosAt(offset_);
    bool insert_semi = false;
    int32_t ch = ch_;
    if (IsLetter(ch)) {
      item.lit = ScanIdentifier();
      // Go has no one-letter keywords, so one-byte names skip the lookup.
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
      // The look-ahead separates ".5", a number, from the period in "x.y". A number may end a
      // statement, so a line end after it yields a semicolon.
      insert_semi = true;
      item.tok = ScanNumber(item.lit);
    } else {
      // In the cases below, ch is the character that starts the token and ch_ is already the one
      // after it.
      Next();  // always make progress
      switch (ch) {
        case kEof:
          // A last line without a newline still gets its semicolon; clearing the flag makes the
          // following call return EndOfFile.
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
          // Both further dots are checked before either is consumed, so ".." comes out as two
          // periods.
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
            // In "x // c" the semicolon has to come before the comment, and it takes the position
            // of the comment's '/'.
            if (insert_semi_ && FindLineEnd()) {
              // Return the semicolon first; the comment is scanned next time.
              ch_ = '/';
              offset_ = OffsetOf(item.pos);
              rd_offset_ = offset_ + 1;
              // With the flag cleared, the next call scans the comment itself instead of returning
              // another semicolon.
              insert_semi_ = false;
              item.tok = Token::Semicolon;
              item.lit = "\n";
              return item;
            }
            std::string_view comment = ScanComment();
            if ((mode_ & kScanComments) == 0) {
              // No semicolon is lost here: either none was pending, or FindLineEnd found another
              // token on the same line.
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
          // "<-" is tested first because Switch4 knows only '=' and a repeated '<' as
          // continuations.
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
          if (ch != kBom) Error(OffsetOf(item.pos), "illegal character " + DescribeRune(ch));
          // In "x #" the illegal '#' leaves the flag set by x alone, so the line end still yields
          // a semicolon.
          insert_semi = insert_semi_;  // keep the semicolon decision
          item.tok = Token::Illegal;
          item.lit = src_.substr(OffsetOf(item.pos), offset_ - OffsetOf(item.pos));
          break;
      }
    }
    // With kDontInsertSemis the flag keeps its initial false, so newlines are skipped as plain
    // whitespace.
    if ((mode_ & kDontInsertSemis) == 0) insert_semi_ = insert_semi;
    return item;
  }
}

}  // namespace gointerp::syntax
