// Go scanner: turns a byte span into tokens with automatic semicolon insertion.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "gointerp/syntax/position.h"
#include "gointerp/syntax/token.h"

namespace gointerp::syntax {

class Arena;

// Receives lexical errors at byte offsets.
class ScanErrorSink {
 public:
  virtual void ScanError(size_t offset, std::string_view msg) = 0;
  // A valid //line or /*line directive: positions from `next_offset` on are reported as
  // `filename`:`line`:`column` (column 0: unknown). `has_column` tells the
  // filename:line:col form, where an empty filename keeps the current one.
  // `text_offset` is where the directive's text starts.
  virtual void LineDirective(size_t next_offset, size_t text_offset, std::string_view filename, int line,
                             int column, bool has_column) {}

 protected:
  ~ScanErrorSink() = default;
};

// One scanned token. `lit` holds the source text of identifiers, keywords,
// literals and comments, ";" or "\n" for semicolons, and is empty otherwise.
struct TokenItem {
  Pos pos = kNoPos;
  Token tok = Token::EndOfFile;
  std::string_view lit;
};

class Scanner {
 public:
  enum Mode : unsigned {
    kScanComments = 1,      // return comments as Token::Comment
    kDontInsertSemis = 2,   // no automatic semicolons
  };

  // `src` must outlive the scanner and every literal it returns. Literals that
  // differ from the source (carriage returns removed) are copied into `arena`.
  Scanner(std::string_view src, ScanErrorSink* errors, unsigned mode, Arena* arena);

  TokenItem Scan();
  int error_count() const { return error_count_; }

 private:
  void Next();
  int32_t Peek() const;
  void SkipPlainBytes(char stop1 = 0, char stop2 = 0);
  void Error(size_t offset, std::string_view msg);
  void SkipWhitespace();
  std::string_view ScanIdentifier();
  Token ScanNumber(std::string_view& lit);
  size_t Digits(int base, int64_t* invalid);
  std::string_view ScanString();
  std::string_view ScanRune();
  std::string_view ScanRawString();
  bool ScanEscape(int32_t quote);
  std::string_view ScanComment();
  bool FindLineEnd();
  void UpdateLineInfo(size_t next, size_t offs, std::string_view text);
  std::string_view StripCR(std::string_view s, bool comment);
  Token Switch2(Token t0, Token t1);
  Token Switch3(Token t0, Token t1, int32_t ch2, Token t2);
  Token Switch4(Token t0, Token t1, int32_t ch2, Token t2, Token t3);

  std::string_view src_;
  ScanErrorSink* errors_;
  unsigned mode_;
  Arena* arena_;

  int32_t ch_ = ' ';       // current character, -1 at the end
  size_t offset_ = 0;      // offset of ch_
  size_t rd_offset_ = 0;   // offset after ch_
  size_t line_offset_ = 0; // offset of the current line's first byte
  bool insert_semi_ = false;
  int error_count_ = 0;
};

}  // namespace gointerp::syntax
