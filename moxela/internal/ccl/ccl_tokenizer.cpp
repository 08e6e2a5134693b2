// This file implements the tokenizer of the calculation language.
#include "moxela/internal/ccl/ccl_tokenizer.h"

namespace moxela::internal::ccl {

// Cuts an expression text into a flat token list in one pass from left to right, looking at single
// bytes. The first byte of a token picks a branch of the loop in tokenize, which pushes the token,
// moves the position past it and starts the loop again; a byte that fits no branch ends the run
// with an error. The list also serves as memory between steps, since a "." or a digit is read
// differently depending on the token pushed last.
bool isLetter(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_') return true;
  return c == 0xAA || c == 0xB5 || c == 0xBA || (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || c >= 0xF8;
}

namespace {

bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

bool isSpace(unsigned char c) {
  return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ' ' || c == 0x85 || c == 0xA0;
}

bool isArithmetic(unsigned char c) {
  return c == '+' || c == '-' || c == '*' || c == '/' || c == '%' || c == '^';
}

// After these tokens a "." followed by a digit is row access, not a number.
bool takesRowAccess(const std::vector<cclToken>& tokens) {
  if (tokens.empty()) return false;
  switch (tokens.back().typ) {
    // In "A.1" the dot follows an identifier, so the tokens are A, a dot and 1; in "2+.5" it
    // follows an operator, so .5 is one number.
    case cclTokenIdentifier:
    case cclTokenRParen:
    case cclTokenColIndex:
    case cclTokenColName:
    case cclTokenAt:
      return true;
    default:
      return false;
  }
}

}  // namespace

Result<std::vector<cclToken>> tokenize(std::string_view text) {
  std::vector<cclToken> tokens;
  size_t i = 0;
  const size_t n = text.size();
  // A read past the end gives 0, which matches none of the characters tested below, so the
  // branches can look ahead without checking the length.
  auto at = [&](size_t k) -> unsigned char { return k < n ? (unsigned char)text[k] : 0; };
  auto push = [&](cclTokenType t, std::string_view v) { tokens.push_back(cclToken{t, std::string(v)}); };

  while (i < n) {
    unsigned char c = at(i);
    if (isSpace(c)) {
      ++i;
      continue;
    }
    if (isLetter(c)) {
      size_t j = i;
      while (j < n && (isLetter(at(j)) || isDigit(at(j)))) ++j;
      std::string_view w = text.substr(i, j - i);
      // The whole word must match in its exact case: "Null" and "nil2" become identifiers.
      if (w == "nil" || w == "null") push(cclTokenNil, w);
      else if (w == "true" || w == "false") push(cclTokenBoolean, w);
      else push(cclTokenIdentifier, w);
      i = j;
      continue;
    }
    if ((c == '!' || c == '<' || c == '>')) {
      if (at(i + 1) == '=') {
        push(cclTokenOperator, text.substr(i, 2));
        i += 2;
      } else {
        push(cclTokenOperator, text.substr(i, 1));
        ++i;
      }
      continue;
    }
    if (c == '"' || c == '\'') {
      // There are no escapes: the text runs to the next quote of the same kind, so a double-quoted
      // text may hold an apostrophe.
      size_t end = text.find(char(c), i + 1);
      if (end == std::string_view::npos) return fail("unclosed string starting with %c", int(c));
      push(cclTokenString, text.substr(i + 1, end - i - 1));
      i = end + 1;
      continue;
    }
    switch (c) {
      case '#': push(cclTokenHash, "#"); ++i; continue;
      case '@': push(cclTokenAt, "@"); ++i; continue;
      case ':': push(cclTokenColon, ":"); ++i; continue;
      case '(': push(cclTokenLParen, "("); ++i; continue;
      case ')': push(cclTokenRParen, ")"); ++i; continue;
      case ',': push(cclTokenComma, ","); ++i; continue;
      default: break;
    }
    if (c == '&') {
      if (at(i + 1) == '&') {
        push(cclTokenOperator, "&&");
        i += 2;
      } else {
        push(cclTokenOperator, "&");
        ++i;
      }
      continue;
    }
    if (c == '|') {
      if (at(i + 1) == '|') {
        push(cclTokenOperator, "||");
        i += 2;
        continue;
      }
      return fail("invalid operator: single '|' is not supported, use '||' for logical OR");
    }
    if (c == '=') {
      if (at(i + 1) == '=') {
        push(cclTokenOperator, "==");
        i += 2;
      } else {
        push(cclTokenAssign, "=");
        ++i;
      }
      continue;
    }
    if (c == '[') {
      if (i + 1 >= n) return fail("unclosed bracket at end of input");
      unsigned char q = at(i + 1);
      if (q == '"' || q == '\'') {
        // The search is for the closing quote, so a "]" inside the quoted name does not end the
        // reference.
        size_t end = text.find(char(q), i + 2);
        if (end == std::string_view::npos) return fail("unclosed string in bracket column reference");
        if (at(end + 1) != ']') return fail("expected ']' after column name reference");
        push(cclTokenColName, text.substr(i + 2, end - i - 2));
        i = end + 2;
        continue;
      }
      // An unquoted reference stops at white space as well, so "[A B]" fails while "[A]" gives the
      // text A.
      size_t j = i + 1;
      while (j < n && at(j) != ']' && !isSpace(at(j))) ++j;
      if (j >= n || at(j) != ']') return fail("expected ']' after column index reference");
      push(cclTokenColIndex, text.substr(i + 1, j - i - 1));
      i = j + 1;
      continue;
    }
    if (c == '.') {
      if (isDigit(at(i + 1)) && !takesRowAccess(tokens)) {
        size_t j = i + 1;
        while (j < n && isDigit(at(j))) ++j;
        push(cclTokenNumber, text.substr(i, j - i));
        i = j;
      } else {
        push(cclTokenDot, ".");
        ++i;
      }
      continue;
    }
    if (isDigit(c)) {
      size_t j = i;
      while (j < n && isDigit(at(j))) ++j;
      // The dot joins the number only when a digit follows: "1.5" is one token, "1." is the number
      // 1 and then a dot.
      if (at(j) == '.' && isDigit(at(j + 1)) && !takesRowAccess(tokens)) {
        ++j;
        while (j < n && isDigit(at(j))) ++j;
      }
      push(cclTokenNumber, text.substr(i, j - i));
      i = j;
      continue;
    }
    if (isArithmetic(c)) {
      // Neighbouring signs form one token: "2*-3" gives 2, "*-" and 3, while "2* -3" gives "*" and
      // "-" apart.
      size_t j = i;
      while (j < n && isArithmetic(at(j))) ++j;
      push(cclTokenOperator, text.substr(i, j - i));
      i = j;
      continue;
    }
    return fail("unexpected character: %c", int(c));
  }
  tokens.push_back(cclToken{cclTokenEOF, ""});
  return tokens;
}

}  // namespace moxela::internal::ccl
