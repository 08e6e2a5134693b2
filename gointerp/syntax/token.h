// Lexical tokens of Go: the token set, operator precedence and keyword lookup.
#pragma once

#include <cstdint>
#include <string_view>

namespace gointerp::syntax {

// Token kinds, grouped so that category tests are range compares.
enum class Token : uint8_t {
  Illegal,
  EndOfFile,
  Comment,

  // Literals: identifiers and basic literals.
  LiteralBegin,
  Ident = LiteralBegin,  // main
  Int,                   // 12345
  Float,                 // 123.45
  Imag,                  // 123.45i
  Char,                  // 'a'
  String,                // "abc"
  LiteralEnd = String,

  // Operators and delimiters.
  OperatorBegin,
  Add = OperatorBegin,  // +
  Sub,                  // -
  Mul,                  // *
  Quo,                  // /
  Rem,                  // %
  And,                  // &
  Or,                   // |
  Xor,                  // ^
  Shl,                  // <<
  Shr,                  // >>
  AndNot,               // &^
  AddAssign,            // +=
  SubAssign,            // -=
  MulAssign,            // *=
  QuoAssign,            // /=
  RemAssign,            // %=
  AndAssign,            // &=
  OrAssign,             // |=
  XorAssign,            // ^=
  ShlAssign,            // <<=
  ShrAssign,            // >>=
  AndNotAssign,         // &^=
  LAnd,                 // &&
  LOr,                  // ||
  Arrow,                // <-
  Inc,                  // ++
  Dec,                  // --
  Eql,                  // ==
  Lss,                  // <
  Gtr,                  // >
  Assign,               // =
  Not,                  // !
  Neq,                  // !=
  Leq,                  // <=
  Geq,                  // >=
  Define,               // :=
  Ellipsis,             // ...
  LParen,               // (
  LBrack,               // [
  LBrace,               // {
  Comma,                // ,
  Period,               // .
  RParen,               // )
  RBrack,               // ]
  RBrace,               // }
  Semicolon,            // ;
  Colon,                // :
  Tilde,                // ~
  OperatorEnd = Tilde,

  // Keywords.
  KeywordBegin,
  Break = KeywordBegin,
  Case,
  Chan,
  Const,
  Continue,
  Default,
  Defer,
  Else,
  Fallthrough,
  For,
  Func,
  Go,
  Goto,
  If,
  Import,
  Interface,
  Map,
  Package,
  Range,
  Return,
  Select,
  Struct,
  Switch,
  Type,
  Var,
  KeywordEnd = Var,
};

inline constexpr int kLowestPrec = 0;
inline constexpr int kUnaryPrec = 6;
inline constexpr int kHighestPrec = 7;

// The token's text as Go prints it: "+", "func", "IDENT", "EOF"...
std::string_view TokenString(Token tok);

// Binary operator precedence (1..5), or kLowestPrec for non-operators.
int Precedence(Token tok);

// The keyword token spelled by `ident`, or Token::Ident.
Token LookupKeyword(std::string_view ident);

// True when `name` is a Go keyword.
inline bool IsKeyword(std::string_view name) { return LookupKeyword(name) != Token::Ident; }

inline constexpr bool IsLiteral(Token t) { return t >= Token::LiteralBegin && t <= Token::LiteralEnd; }
inline constexpr bool IsOperator(Token t) { return t >= Token::OperatorBegin && t <= Token::OperatorEnd; }
inline constexpr bool IsKeywordToken(Token t) { return t >= Token::KeywordBegin && t <= Token::KeywordEnd; }

}  // namespace gointerp::syntax
