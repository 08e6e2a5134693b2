// This file implements the parser: statements, NEW, binary operators with
// comparison chains, and primary operands.
#include "moxela/internal/ccl/ccl_parser.h"

#include <cstdlib>

#include "govalue/strconv.h"

namespace moxela::internal::ccl {

namespace {
// Turns the token list into a syntax tree by recursive descent with precedence climbing.
// parseStatement picks between an assignment, a NEW column and a bare expression; parseExpression
// joins operands by operator strength, and parsePrimary reads one operand, calling back into
// parseExpression for parentheses and call arguments. All of them share the position pos_, which
// moves forward as tokens are consumed. An error is returned at once through each level, and no
// partial tree comes with it.
const cclToken kEnd{cclTokenEOF, ""};

std::string upperASCII(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return out;
}
}  // namespace

bool isComparisonOperator(std::string_view t) {
  return t == "==" || t == "!=" || t == "<" || t == ">" || t == "<=" || t == ">=";
}

// A higher number binds tighter, so 2+3*4 groups as 2+(3*4). The range colon stands above the dot,
// so A.x:y groups as A.(x:y). parseExpression relies on comparisons being 3 and the next level 4.
int operatorPrecedence(cclTokenType type, std::string_view t) {
  if (type == cclTokenColon) return 8;
  if (type == cclTokenDot) return 7;
  if (t == "^") return 6;
  if (t == "*" || t == "/" || t == "%") return 5;
  if (t == "+" || t == "-" || t == "&") return 4;
  if (isComparisonOperator(t)) return 3;
  if (t == "&&") return 2;
  if (t == "||") return 1;
  return 0;
}

const cclToken& parser::current() const { return peek(0); }

const cclToken& parser::peek(size_t ahead) const {
  // Past the last token this gives the static end token, so callers can look ahead without a
  // bounds check and the reference stays valid.
  return pos_ + ahead < tokens_.size() ? tokens_[pos_ + ahead] : kEnd;
}

Result<NodePtr> parser::parseStatement() {
  const cclToken& t = current();
  if ((t.typ == cclTokenIdentifier || t.typ == cclTokenColIndex || t.typ == cclTokenColName) &&
      peek(1).typ == cclTokenAssign) {
    // A quoted column name gets its quotes back, so the target 'Price' stays distinct from the
    // identifier Price. [A] and A both give the target A.
    std::string target = t.typ == cclTokenColName ? "'" + t.value + "'" : t.value;
    advance();
    advance();
    Result<NodePtr> expr = parseExpression(0);
    if (!expr.ok()) return expr;
    return Node::assign(std::move(target), std::move(expr.value));
  }
  // Tested after the assignment form, so NEW = 1 assigns to a target called NEW. Within a larger
  // expression NEW(...) is parsed as an ordinary call.
  if (t.typ == cclTokenIdentifier && upperASCII(t.value) == "NEW") return parseNewFunction();
  return parseExpression(0);
}

Result<NodePtr> parser::parseNewFunction() {
  advance();  // NEW
  if (current().typ != cclTokenLParen) return fail("expected '(' after NEW");
  advance();
  if (current().typ != cclTokenString) return fail("NEW requires a string literal for column name");
  std::string name = current().value;
  advance();
  if (current().typ != cclTokenRParen) return fail("expected ')' after column name in NEW");
  advance();
  if (current().typ != cclTokenAssign) return fail("expected '=' after NEW('colName')");
  advance();
  Result<NodePtr> expr = parseExpression(0);
  if (!expr.ok()) return expr;
  return Node::newCol(std::move(name), std::move(expr.value));
}

// Reads operators of at least minPrecedence and leaves the first weaker one for the caller. For
// 2-3*4, the minus (4) asks for a right side of at least 5, which takes 3*4 whole.
Result<NodePtr> parser::parseExpression(int minPrecedence) {
  Result<NodePtr> left = parsePrimary();
  if (!left.ok()) return left;
  for (;;) {
    const cclToken& t = current();
    if (t.typ != cclTokenOperator && t.typ != cclTokenDot && t.typ != cclTokenColon) return left;
    int p = operatorPrecedence(t.typ, t.value);
    if (p < minPrecedence) return left;
    if (t.typ == cclTokenOperator && isComparisonOperator(t.value)) {
      // Collects a run of comparisons into one node. Operands are read from level 4 up, so in 1 <
      // x+1 < 9 the sum is one operand, while && ends the run. One operator makes a plain binary
      // node, two or more a chain.
      std::vector<std::string> ops;
      std::vector<NodePtr> values{left.value};
      while (current().typ == cclTokenOperator && isComparisonOperator(current().value)) {
        ops.push_back(current().value);
        advance();
        Result<NodePtr> next = parseExpression(4);
        if (!next.ok()) return next;
        values.push_back(std::move(next.value));
      }
      if (ops.size() == 1) left.value = Node::binary(ops[0], values[0], values[1]);
      else left.value = Node::chain(std::move(ops), std::move(values));
      continue;
    }
    std::string op = t.typ == cclTokenDot ? "." : t.typ == cclTokenColon ? ":" : t.value;
    advance();
    // Asking for p + 1 makes operators of equal strength group to the left: 2-3-4 becomes (2-3)-4,
    // and 2^3^2 becomes (2^3)^2.
    Result<NodePtr> right = parseExpression(p + 1);
    if (!right.ok()) return right;
    left.value = Node::binary(std::move(op), std::move(left.value), std::move(right.value));
  }
}

Result<NodePtr> parser::parsePrimary() {
  const cclToken t = current();
  advance();
  switch (t.typ) {
    case cclTokenIdentifier: {
      if (current().typ != cclTokenLParen) return Node::ident(t.value);
      advance();
      std::vector<NodePtr> args;
      // f() skips the loop and gets an empty argument list. Arguments restart at precedence 0, so
      // each may be a full expression.
      while (current().typ != cclTokenRParen && current().typ != cclTokenEOF) {
        Result<NodePtr> arg = parseExpression(0);
        if (!arg.ok()) return arg;
        args.push_back(std::move(arg.value));
        if (current().typ == cclTokenComma) advance();
      }
      if (current().typ == cclTokenRParen) advance();
      return Node::call(t.value, std::move(args));
    }
    case cclTokenNumber: {
      auto r = govalue::strconv::ParseFloat(t.value, 64);
      return Node::num(r.value);
    }
    case cclTokenString: return Node::str(t.value);
    case cclTokenLParen: {
      // Parentheses leave no node of their own; they act by making the inner expression a single
      // operand. Thus (a < b) < c is two nested binary nodes, not a chain.
      Result<NodePtr> inner = parseExpression(0);
      if (!inner.ok()) return inner;
      if (current().typ == cclTokenRParen) advance();
      return inner;
    }
    case cclTokenOperator: {
      if (t.value == "-") {
        // The operand is a primary, so the sign binds tighter than a binary operator: -2^2 is
        // (-2)^2. A number is negated in place, and anything else becomes 0 - operand.
        Result<NodePtr> operand = parsePrimary();
        if (!operand.ok()) return operand;
        if (operand.value->kind == NodeKind::Number) return Node::num(-operand.value->number);
        return Node::binary("-", Node::num(0), std::move(operand.value));
      }
      if (t.value == "+") return parsePrimary();
      return fail("unexpected operator in primary expression: %s", t.value);
    }
    case cclTokenBoolean: return Node::boolean_(t.value == "true");
    case cclTokenNil: return Node::nil();
    case cclTokenColIndex: return Node::colIndex(t.value);
    case cclTokenColName: return Node::colName(t.value);
    case cclTokenAt: return Node::at();
    case cclTokenHash: return Node::rowIndex();
    default: break;
  }
  return fail("unexpected token: {%d %s}", int(t.typ), t.value);
}

}  // namespace moxela::internal::ccl
