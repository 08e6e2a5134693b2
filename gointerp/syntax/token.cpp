// Token names, operator precedence and keyword lookup.
#include "gointerp/syntax/token.h"

#include <array>

namespace gointerp::syntax {
namespace {

// Gives tokens their text and binary precedence, and turns words into keyword tokens, all from
// constant data. kNames is indexed by the enum value, so its entries must stay in the order of
// Token: an entry added on one side only would shift every later name. Keyword lookup is separate
// from that table and spells the words again, so a new keyword needs an entry in both.
constexpr std::array<std::string_view, static_cast<size_t>(Token::KeywordEnd) + 1> kNames = {
    "ILLEGAL", "EOF", "COMMENT",
    "IDENT", "INT", "FLOAT", "IMAG", "CHAR", "STRING",
    "+", "-", "*", "/", "%", "&", "|", "^", "<<", ">>", "&^",
    "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "<<=", ">>=", "&^=",
    "&&", "||", "<-", "++", "--", "==", "<", ">", "=", "!", "!=", "<=", ">=", ":=", "...",
    "(", "[", "{", ",", ".", ")", "]", "}", ";", ":", "~",
    "break", "case", "chan", "const", "continue", "default", "defer", "else", "fallthrough",
    "for", "func", "go", "goto", "if", "import", "interface", "map", "package", "range",
    "return", "select", "struct", "switch", "type", "var",
};

}  // namespace

std::string_view TokenString(Token tok) {
  auto i = static_cast<size_t>(tok);
  // The bound covers values cast to Token from beyond KeywordEnd.
  return i < kNames.size() ? kNames[i] : std::string_view("token(?)");
}

// A higher number binds tighter: in a + b * c, Mul's 5 beats Add's 4, so b * c groups first.
int Precedence(Token tok) {
  switch (tok) {
    case Token::LOr:
      return 1;
    case Token::LAnd:
      return 2;
    case Token::Eql: case Token::Neq: case Token::Lss: case Token::Leq: case Token::Gtr: case Token::Geq:
      return 3;
    case Token::Add: case Token::Sub: case Token::Or: case Token::Xor:
      return 4;
    case Token::Mul: case Token::Quo: case Token::Rem: case Token::Shl: case Token::Shr: case Token::And:
    case Token::AndNot:
      return 5;
    default:
      // Assignments, '!' and '<-' land here too; 0 lies below every binary level, so a loop asking
      // for at least 1 stops at them.
      return kLowestPrec;
  }
}

// Matches whole words in exact case: "For" fails the first-byte range, and "form" passes it but
// equals none of the 'f' keywords, so both are identifiers.
Token LookupKeyword(std::string_view s) {
  // Keywords are 2..11 bytes of lower-case letters; dispatch on the first byte.
  if (s.size() < 2 || s.size() > 11 || s[0] < 'b' || s[0] > 'v') return Token::Ident;
  // Settles the last candidate for a letter, where a mismatch means an ordinary identifier.
  auto is = [&](std::string_view kw, Token t) { return s == kw ? t : Token::Ident; };
  switch (s[0]) {
    case 'b': return is("break", Token::Break);
    case 'c':
      if (s == "case") return Token::Case;
      if (s == "chan") return Token::Chan;
      if (s == "const") return Token::Const;
      return is("continue", Token::Continue);
    case 'd':
      if (s == "default") return Token::Default;
      return is("defer", Token::Defer);
    case 'e': return is("else", Token::Else);
    case 'f':
      if (s == "for") return Token::For;
      if (s == "func") return Token::Func;
      return is("fallthrough", Token::Fallthrough);
    case 'g':
      if (s == "go") return Token::Go;
      return is("goto", Token::Goto);
    case 'i':
      if (s == "if") return Token::If;
      if (s == "import") return Token::Import;
      return is("interface", Token::Interface);
    case 'm': return is("map", Token::Map);
    case 'p': return is("package", Token::Package);
    case 'r':
      if (s == "range") return Token::Range;
      return is("return", Token::Return);
    case 's':
      if (s == "select") return Token::Select;
      if (s == "struct") return Token::Struct;
      return is("switch", Token::Switch);
    case 't': return is("type", Token::Type);
    case 'v': return is("var", Token::Var);
    default: return Token::Ident;
  }
}

}  // namespace gointerp::syntax
