// Scanner: token kinds, literal text, automatic semicolons, comments and modes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gointerp/syntax/arena.h"
#include "gointerp/syntax/scanner.h"

namespace gointerp::syntax {
namespace {

// Scans short sources and compares the tokens, written out as text, with expected strings. Tokens
// drives a Scanner to EndOfFile and adds the literal where a token carries one, while
// CollectErrors gathers the messages that arrive through the sink, each with its offset. The last
// test drives the scanner directly, because it needs byte offsets that the text form leaves out.
struct CollectErrors : ScanErrorSink {
  void ScanError(size_t offset, std::string_view msg) override {
    errors.push_back(std::to_string(offset) + ": " + std::string(msg));
  }
  std::vector<std::string> errors;
};

// "TOKEN" for operators and keywords, "TOKEN(lit)" for literals, ";" and comments; "\n" shown as \n.
std::string Tokens(std::string_view src, unsigned mode = 0, std::vector<std::string>* errors = nullptr) {
  Arena arena;
  CollectErrors sink;
  // Locals are destroyed in reverse order, so the scanner goes before the arena and the sink it
  // was given pointers to.
  Scanner s(src, &sink, mode, &arena);
  std::string out;
  for (;;) {
    TokenItem t = s.Scan();
    if (t.tok == Token::EndOfFile) break;
    if (!out.empty()) out += ' ';
    out += TokenString(t.tok);
    if (IsLiteral(t.tok) || t.tok == Token::Comment || t.tok == Token::Semicolon || t.tok == Token::Illegal) {
      std::string lit(t.lit);
      // The replacement is a backslash and an n, with no newline in it, so searching again from
      // the same index still moves on and the loop ends.
      for (size_t i = 0; (i = lit.find('\n', i)) != std::string::npos;) lit.replace(i, 1, "\\n");
      out += "(" + lit + ")";
    }
  }
  if (errors != nullptr) *errors = sink.errors;
  return out;
}

TEST(SyntaxScanner, AutomaticSemicolons) {
  struct Case {
    const char* src;
    const char* want;
  };
  // Go ends a line with a semicolon after an identifier, a literal, a closing bracket, ++, -- or
  // one of return, break, continue and fallthrough. An inserted semicolon carries a newline as its
  // literal, even at the end of input, and a written one carries its own text. A block comment
  // holding a newline counts as a line end, so it splits x from y where a one-line comment does
  // not.
  const Case cases[] = {
      {"x\n", "IDENT(x) ;(\\n)"},
      {"x", "IDENT(x) ;(\\n)"},
      {"x;", "IDENT(x) ;(;)"},
      {"return\nbreak\ncontinue\nfallthrough\n", "return ;(\\n) break ;(\\n) continue ;(\\n) fallthrough ;(\\n)"},
      {"a++\nb--\n", "IDENT(a) ++ ;(\\n) IDENT(b) -- ;(\\n)"},
      {")\n]\n}\n", ") ;(\\n) ] ;(\\n) } ;(\\n)"},
      {"1\n1.5\n2i\n'a'\n\"s\"\n`r`\n",
       "INT(1) ;(\\n) FLOAT(1.5) ;(\\n) IMAG(2i) ;(\\n) CHAR('a') ;(\\n) STRING(\"s\") ;(\\n) STRING(`r`) ;(\\n)"},
      {"if\n+\n(\n{\nfunc\n", "if + ( { func"},
      {"x // note\ny", "IDENT(x) ;(\\n) IDENT(y) ;(\\n)"},
      {"x /* a */ y", "IDENT(x) IDENT(y) ;(\\n)"},
      {"x /* a\n */ y", "IDENT(x) ;(\\n) IDENT(y) ;(\\n)"},
      {"x /* a */ /* b */\ny", "IDENT(x) ;(\\n) IDENT(y) ;(\\n)"},
      {"x /* a */ // b\ny", "IDENT(x) ;(\\n) IDENT(y) ;(\\n)"},
      {"\n\n\nx\n\n\n", "IDENT(x) ;(\\n)"},
  };
  for (const Case& c : cases) EXPECT_EQ(Tokens(c.src), c.want) << c.src;
}

TEST(SyntaxScanner, CommentsModeReturnsCommentsAfterTheirSemicolon) {
  // The semicolon comes before the comment, although the newline that causes it lies after the
  // comment in the source.
  EXPECT_EQ(Tokens("x // note\ny", Scanner::kScanComments), "IDENT(x) ;(\\n) COMMENT(// note) IDENT(y) ;(\\n)");
  EXPECT_EQ(Tokens("x /* a */ y", Scanner::kScanComments), "IDENT(x) COMMENT(/* a */) IDENT(y) ;(\\n)");
  // A comment by itself ends no statement, so no semicolon follows it.
  EXPECT_EQ(Tokens("/* a\nb */", Scanner::kScanComments), "COMMENT(/* a\\nb */)");
  // Carriage returns are dropped from comment and raw string text, as Go does.
  EXPECT_EQ(Tokens("// x\r\n", Scanner::kScanComments), "COMMENT(// x)");
  EXPECT_EQ(Tokens("/* a\r\nb */", Scanner::kScanComments), "COMMENT(/* a\\nb */)");
  EXPECT_EQ(Tokens("`a\r\nb`"), "STRING(`a\\nb`) ;(\\n)");
}

TEST(SyntaxScanner, NoSemicolonsMode) {
  // Neither the line ends nor the end of input give a semicolon in this mode.
  EXPECT_EQ(Tokens("x\ny\n", Scanner::kDontInsertSemis), "IDENT(x) IDENT(y)");
}

TEST(SyntaxScanner, LiteralForms) {
  struct Case {
    const char* src;
    const char* want;
  };
  // A leading 0 does not make a number octal once a fraction follows, so 09.5 scans without an
  // error despite its 9. A dot before a digit starts a number, which is why x.5 gives an
  // identifier and a float rather than a selector.
  const Case cases[] = {
      {"0 42 1_000_000 0x1F 0X_ab 0o17 0O17 017 0b101 0B_1",
       "INT(0) INT(42) INT(1_000_000) INT(0x1F) INT(0X_ab) INT(0o17) INT(0O17) INT(017) INT(0b101) INT(0B_1)"},
      {"1.5 .5 1. 1e9 1E-9 0x1p-2 0x1.8P+1 0x.8p0 1_0.2_5 09.5 0e0",
       "FLOAT(1.5) FLOAT(.5) FLOAT(1.) FLOAT(1e9) FLOAT(1E-9) FLOAT(0x1p-2) FLOAT(0x1.8P+1) FLOAT(0x.8p0) "
       "FLOAT(1_0.2_5) FLOAT(09.5) FLOAT(0e0)"},
      {"2i 1.5i 0x10i 1e2i 0i 0123i", "IMAG(2i) IMAG(1.5i) IMAG(0x10i) IMAG(1e2i) IMAG(0i) IMAG(0123i)"},
      {R"('a' '\n' '\'' '\x41' '\101' '\u00e9' '\U0001F600' 'é')",
       R"(CHAR('a') CHAR('\n') CHAR('\'') CHAR('\x41') CHAR('\101') CHAR('\u00e9') CHAR('\U0001F600') CHAR('é'))"},
      {R"("" "a\tb" "\"q\"" "\\" "日本")", R"(STRING("") STRING("a\tb") STRING("\"q\"") STRING("\\") STRING("日本"))"},
      {"`a\\nb` `x\ny`", "STRING(`a\\nb`) STRING(`x\\ny`)"},
      {"x.5 a...", "IDENT(x) FLOAT(.5) IDENT(a) ..."},
      {"π 世界 _x x1 ŝ", "IDENT(π) IDENT(世界) IDENT(_x) IDENT(x1) IDENT(ŝ)"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> errors;
    std::string got = Tokens(c.src, Scanner::kDontInsertSemis, &errors);
    EXPECT_EQ(got, c.want) << c.src;
    // The streamed message is evaluated just on failure, so errors[0] is not read while the vector
    // is empty.
    EXPECT_TRUE(errors.empty()) << c.src << ": " << errors[0];
  }
}

TEST(SyntaxScanner, EveryOperatorAndKeyword) {
  const std::string ops =
      "+ - * / % & | ^ << >> &^ += -= *= /= %= &= |= ^= <<= >>= &^= && || <- ++ -- == < > = ! != <= >= := "
      "... ( [ { , . ) ] } ; : ~";
  std::string got = Tokens(ops, Scanner::kDontInsertSemis);
  // Every token prints as its own text; ";" also carries its literal.
  EXPECT_EQ(got, [&] {
    std::string s = ops;
    s.replace(s.find(" ; "), 3, " ;(;) ");
    return s;
  }());
  const std::string keywords =
      "break case chan const continue default defer else fallthrough for func go goto if import interface "
      "map package range return select struct switch type var";
  // Keywords print without a literal, so the output must equal the source; a word taken for an
  // identifier would show up as IDENT.
  EXPECT_EQ(Tokens(keywords, Scanner::kDontInsertSemis), keywords);
  // Near-keywords are identifiers.
  EXPECT_EQ(Tokens("Func fo imports _if", Scanner::kDontInsertSemis), "IDENT(Func) IDENT(fo) IDENT(imports) IDENT(_if)");
}

TEST(SyntaxScanner, PositionsAndByteOrderMark) {
  Arena arena;
  // The leading mark is skipped but its three bytes still count, so package starts at offset 3, x
  // at 14 and the end of input is at 20.
  std::string src = "\xEF\xBB\xBFpackage p\n\tx := 1";
  Scanner s(src, nullptr, 0, &arena);
  std::vector<size_t> offsets;
  for (TokenItem t = s.Scan(); t.tok != Token::EndOfFile; t = s.Scan()) offsets.push_back(OffsetOf(t.pos));
  // package, p, ';', x, :=, 1, ';' (at the end)
  EXPECT_EQ(offsets, (std::vector<size_t>{3, 11, 12, 14, 16, 19, 20}));
  // No sink was passed, so error_count is what shows that the leading mark raised no error.
  EXPECT_EQ(s.error_count(), 0);

  std::vector<std::string> errors;
  // Anywhere past the start the same three bytes are an error, reported at the offset of the mark
  // itself.
  Tokens("x\xEF\xBB\xBFy", 0, &errors);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "1: illegal byte order mark");
}

}  // namespace
}  // namespace gointerp::syntax
