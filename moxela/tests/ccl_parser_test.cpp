// Tests of the parser and the compiler's modes and binding.
#include <gtest/gtest.h>

#include "moxela/internal/ccl/ccl_compiler.h"

namespace moxela::internal::ccl {
namespace {

// Parses in expression mode, which refuses assignments, and returns the dumped tree or the error,
// so that one table can hold good and bad input.
std::string exprText(std::string_view text) {
  auto r = CompileExpression(text);
  return r.ok() ? nodeDump(r.value) : "error: " + *r.error;
}

// The same for statement mode, where a target and "=" may come before the expression.
std::string statementText(std::string_view text) {
  auto r = compileStatement(text);
  return r.ok() ? nodeDump(r.value) : "error: " + *r.error;
}

// The input and its dumped tree. Parentheses surround each binary operation, so the dump shows the
// grouping even where the input has none.
struct Case {
  const char* text;
  const char* tree;
};

TEST(CclParser, ExpressionsGroupByPrecedence) {
  // Several comparisons in a row become one chain node, while a single one stays a binary
  // operation. Operators of one level group to the left, so 2^3^2 is 8^2. The colon binds tighter
  // than the dot, which makes A:C.2 a row of the range A:C. A minus before a number joins the
  // literal, but before a reference it becomes 0 - A. A missing closing parenthesis at the end and
  // a missing comma between arguments are accepted.
  const Case cases[] = {
      {"A + B * 2", "(A + (B * 2))"},
      {"A > B + 1", "(A > (B + 1))"},
      {"A > 1 && B < 2 || C", "(((A > 1) && (B < 2)) || C)"},
      {"0 < A <= 10", "chain(0 < A <= 10)"},
      {"A + 1 > B > C", "chain((A + 1) > B > C)"},
      {"A.#-1", "((A . #) - 1)"},
      {"A.(#-1)", "(A . (# - 1))"},
      {"@.0:4", "(@ . (0 : 4))"},
      {"A:C.2", "((A : C) . 2)"},
      {"SUM(A) / COUNT(A)", "(SUM(A) / COUNT(A))"},
      {"2^3^2", "((2 ^ 3) ^ 2)"},
      {"10-4-3", "((10 - 4) - 3)"},
      {"-2^2", "(-2 ^ 2)"},
      {"-A^2", "((0 - A) ^ 2)"},
      {"- -1", "1"},
      {"+A", "A"},
      {"2*-1", "(2 *- 1)"},
      {"A ! B", "(A ! B)"},
      {"IF(A > 1, 'hi', 'lo')", "IF((A > 1), 'hi', 'lo')"},
      {"F()", "F()"},
      {"F(1", "F(1)"},
      {"F(1 2)", "F(1, 2)"},
      {"(A + 1", "(A + 1)"},
      {".5 + 007", "(0.5 + 7)"},
      {"[B] & ['unit price'] & @ & # & nil & true", "((((([B] & ['unit price']) & @) & #) & nil) & true)"},
      {"new + 1", "(new + 1)"},
      {"A == 1", "(A == 1)"},
  };
  for (const auto& c : cases) EXPECT_EQ(exprText(c.text), c.tree) << c.text;
}

TEST(CclParser, Statements) {
  // What follows "new" decides its meaning: before "=" it is an ordinary target, otherwise it must
  // be followed by a quoted name in parentheses. A statement without "=" is a plain expression.
  const Case cases[] = {
      {"A = B * 2", "A = (B * 2)"},
      {"[C] = 1", "C = 1"},
      {"['total'] = 1", "'total' = 1"},
      {"new = 5", "new = 5"},
      {"NEW('x') = A * 2", "NEW('x') = (A * 2)"},
      {"New(\"y z\") = 1", "NEW('y z') = 1"},
      {"A + 1", "(A + 1)"},
      {"NEW(x) = 1", "error: NEW requires a string literal for column name"},
      {"NEW('x') 1", "error: expected '=' after NEW('colName')"},
      {"NEW 'x'", "error: expected '(' after NEW"},
      {"NEW('x' = 1", "error: expected ')' after column name in NEW"},
      {"A = B = C", "error: unexpected token after the end of the expression: {13 =}"},
  };
  for (const auto& c : cases) EXPECT_EQ(statementText(c.text), c.tree) << c.text;
}

TEST(CclParser, Failures) {
  // "--" is read as one operator and fails, unlike "- -1" with a space. Anything left over after a
  // complete expression is an error, so "F(1) 2" fails.
  const Case cases[] = {
      {"", "error: unexpected token: {0 }"},
      {"A +", "error: unexpected token: {0 }"},
      {"!A", "error: unexpected operator in primary expression: !"},
      {"--1", "error: unexpected operator in primary expression: --"},
      {"(,", "error: unexpected token: {6 ,}"},
      {"A = 1", "error: CCL expression mode does not support assignment syntax (=). Use ExecuteCCL for statements "
                "with assignment"},
      {"NEW('x')", "error: CCL expression mode does not support NEW function. Use ExecuteCCL for creating new "
                   "columns"},
      {"A | B", "error: invalid operator: single '|' is not supported, use '||' for logical OR"},
      {"A B", "error: unexpected token after the end of the expression: {1 B}"},
      {"F(1) 2", "error: unexpected token after the end of the expression: {2 2}"},
      {"(A))", "error: unexpected token after the end of the expression: {5 )}"},
  };
  for (const auto& c : cases) EXPECT_EQ(exprText(c.text), c.tree) << c.text;
  EXPECT_EQ(statementText("= 1"), "error: unexpected token: {13 =}");
}

TEST(CclCompiler, ScriptsSplitOutsideQuotes) {
  // The semicolon inside the quotes belongs to the text, so the script splits in two and not
  // three.
  auto two = CompileMultiline("A = 1; B = 'x;y'");
  ASSERT_TRUE(two.ok());
  ASSERT_EQ(two.value.size(), 2u);
  EXPECT_EQ(nodeDump(two.value[1]), "B = 'x;y'");

  // The name holds a backslash followed by n, not a line break, so that line stays whole. The
  // blank pieces are dropped, which leaves 3 statements.
  auto lines = CompileMultiline("A = 1\nNEW(\"n\\nm\") = 2\n\n  ;;\r\nC = A");
  ASSERT_TRUE(lines.ok());
  ASSERT_EQ(lines.value.size(), 3u);
  EXPECT_EQ(nodeDump(lines.value[2]), "C = A");

  // The literal is written in two parts because A is a hexadecimal digit and would otherwise be
  // read as part of the escape before it.
  auto spaced = CompileMultiline("\xe3\x80\x80" "A = 1\xc2\xa0;\xe2\x80\x83");
  ASSERT_TRUE(spaced.ok()) << *spaced.error;
  ASSERT_EQ(spaced.value.size(), 1u);

  auto empty = CompileMultiline(" \n;\n ; ");
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty.value.empty());

  // One bad statement fails the whole script: the first line is valid, yet no statements are
  // returned.
  auto bad = CompileMultiline("A = 1\nB = (");
  EXPECT_FALSE(bad.ok());
  EXPECT_EQ(*bad.error, "unexpected token: {0 }");
  EXPECT_TRUE(bad.value.empty());
}

TEST(CclCompiler, BindingPrefersLetters) {
  ColumnNameMap names{{"amount_2", 4}, {"price", 1}, {"total", 2}, {"A1", 3}};
  // A bare word of letters only is a column position, counted in base 26 from A as 1 and then less
  // 1: ZZ is 26 * 26 + 26 - 1 = 701. Words with other characters are looked up by name, so A1
  // becomes $3. A bare name that is not found, such as x2, stays as it is, but a quoted one in
  // brackets is an error.
  struct BindCase {
    const char* text;
    const char* tree;
  } cases[] = {
      {"amount_2 * 2", "($4 * 2)"},
      {"price", "$7634150"},  // the letters PRICE, not the column named price
      {"['price'] + ['total']", "($1 + $2)"},
      {"A1 + x2", "($3 + x2)"},
      {"ZZ + [b] + [b1]", "(($701 + $1) + [b1])"},
      {"SUM(A, 0 < B < C)", "SUM($0, chain(0 < $1 < $2))"},
      {"['missing'] + 1", "error: column name 'missing' not found"},
  };
  for (const auto& c : cases) {
    auto node = CompileExpression(c.text);
    ASSERT_TRUE(node.ok()) << c.text;
    auto bound = Bind(node.value, names);
    EXPECT_EQ(bound.ok() ? nodeDump(bound.value) : "error: " + *bound.error, c.tree) << c.text;
  }
  // Binding a statement replaces the references on the right and leaves the new column's name
  // alone.
  auto statement = compileStatement("NEW('n') = ['price'] * 2");
  ASSERT_TRUE(statement.ok());
  auto bound = Bind(statement.value, names);
  ASSERT_TRUE(bound.ok());
  EXPECT_EQ(nodeDump(bound.value), "NEW('n') = ($1 * 2)");
  EXPECT_EQ(nodeDump(statement.value), "NEW('n') = (['price'] * 2)");  // the given tree is unchanged
}

}  // namespace
}  // namespace moxela::internal::ccl
