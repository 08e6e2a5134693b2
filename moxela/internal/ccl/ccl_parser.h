// The precedence-climbing parser of statements and expressions.
#pragma once

#include <span>
#include <vector>

#include "moxela/internal/ccl/ccl_node.h"
#include "moxela/internal/ccl/ccl_tokenizer.h"

namespace moxela::internal::ccl {

class parser {
 public:
  explicit parser(std::span<const cclToken> tokens) : tokens_(tokens) {}

  Result<NodePtr> parseStatement();
  Result<NodePtr> parseNewFunction();
  Result<NodePtr> parseExpression(int minPrecedence);
  Result<NodePtr> parsePrimary();
  // The token where parsing stopped (the end token when all was read).
  const cclToken& rest() const { return current(); }

 private:
  const cclToken& current() const;
  const cclToken& peek(size_t ahead) const;
  void advance() { ++pos_; }

  std::span<const cclToken> tokens_;
  size_t pos_ = 0;
};

// The precedence of an operator token's text (0 for texts no table knows).
int operatorPrecedence(cclTokenType type, std::string_view text);
bool isComparisonOperator(std::string_view text);

}  // namespace moxela::internal::ccl
