// Tokens of the calculation language and the tokenizer.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "moxela/internal/ccl/ccl_value.h"

namespace moxela::internal::ccl {

// Token kinds; the numbers appear in error messages, so they are fixed.
enum cclTokenType : int {
  cclTokenEOF = 0,
  cclTokenIdentifier = 1,
  cclTokenNumber = 2,
  cclTokenString = 3,
  cclTokenLParen = 4,
  cclTokenRParen = 5,
  cclTokenComma = 6,
  cclTokenOperator = 7,
  cclTokenBoolean = 8,
  cclTokenNil = 9,
  cclTokenColIndex = 10,
  cclTokenColName = 11,
  cclTokenAssign = 13,
  cclTokenDot = 14,
  cclTokenAt = 15,
  cclTokenHash = 16,
  cclTokenColon = 17,
};

struct cclToken {
  cclTokenType typ = cclTokenEOF;
  std::string value;
  bool operator==(const cclToken&) const = default;
};

// Whether a byte may start or continue a word (ASCII letters, '_', Latin-1 letters).
bool isLetter(unsigned char c);

// The token list, always ending with the end token, or the first error.
Result<std::vector<cclToken>> tokenize(std::string_view text);

}  // namespace moxela::internal::ccl
