// Tests that the commands' whole-column evaluation (row-independent parts
// computed once, blocks of rows, parallel chunks) agrees with evaluating row
// by row.
#include <gtest/gtest.h>

#include "ccl_test_support.h"
#include "moxela/internal/ccl/ccl_block.h"
#include "moxela/internal/ccl/ccl_rows.h"

namespace moxela::testing {
namespace {

using govalue::Value;

// Cells of every kind the operators tell apart, in a repeating pattern.
Value cellFor(int64_t i, int column, bool numbersOnly) {
  switch ((i * (column + 3) + column) % 11) {
    case 0: return Value();
    case 1: return Value::String("2.5");
    case 2: return Value::Bool(i % 2 == 0);
    case 3: return Value::Int(i % 7 - 3);
    case 4: return numbersOnly ? Value::Int32(int32_t(i % 5)) : Value::String("2024-03-01");
    case 5: return Value::Float64(0);
    default: return Value::Float64(double(i % 13) - 6.5);
  }
}

CclTable mixedTable(int64_t rows, bool numbersOnly) {
  CclTable t;
  t.columns.resize(3);
  for (int64_t i = 0; i < rows; ++i)
    for (int c = 0; c < 3; ++c) t.columns[size_t(c)].push_back(cellFor(i, c, numbersOnly));
  t.columns[2].resize(size_t(rows - 5));  // a shorter column reads nil at the end
  return t;
}

// Every row's "%T %v", or the first failing row's error alone.
std::string rowByRow(const CclTable& t, const internal::ccl::NodePtr& expr, int64_t rows) {
  auto ctx = t.context();
  std::string out;
  for (int64_t k = 0; k < rows; ++k) {
    ctx.placeOnRow(k);
    auto v = internal::ccl::evaluateWithContext(expr, ctx);
    if (!v.ok()) return "error: " + *v.error;
    out += govalue::fmt::sprintf("%T %v|", v.value, v.value);
  }
  return out;
}

std::string whole(const CclTable& t, const internal::ccl::NodePtr& expr, int64_t rows) {
  auto ctx = t.context();
  auto r = internal::ccl::evaluateRows(expr, ctx, rows);
  if (!r.ok()) return "error: " + *r.error;
  std::string out;
  for (const auto& v : r.value) out += govalue::fmt::sprintf("%T %v|", v, v);
  return out;
}

TEST(CclRows, WholeColumnEvaluationAgreesWithRowByRow) {
  const int64_t rows = 3000;  // several blocks
  CclTable t = mixedTable(rows, false);
  CclTable numeric = mixedTable(rows, true);
  const char* expressions[] = {
      "A*2+B",
      "IF(A>0, A, -A)",
      "A / SUM(A)",
      "A + B + C",
      "A & '|' & C",
      "IF(ISNA(A), 0, A) < B",
      "IF(B, A, C)",
      "0 < A <= B",
      "A == C || B != nil",
      "CONCAT(A, B) & #",
      "IF(# > 2500, A / nil, 1)",
      "IF(A > 0, A / nil, 1)",
      "A - 1",
      "A.(#) + MAX(A) - COUNT(@)",
      "IF(C > 100, MAX(['nope']), C)",
      "2 ^ 3 * #",
      "AND(A, B > 0, C)",
      "OR(A < 0, B, C == nil)",
      "AND(A > 0, B / nil)",
      "OR()",
      "IF(# > 0, A - A.(#-1), 0)",
      "A.(#-1)",
      "IF(# < 2990, C.(# + 3), 0)",
      "A.(# / 2) * B",
      "B.(A)",
      "C.(#) & A.(2999 - #)",
  };
  for (const char* text : expressions) {
    auto node = internal::ccl::CompileExpression(text);
    ASSERT_TRUE(node.ok()) << text;
    auto bound = internal::ccl::Bind(node.value, t.nameMap());
    if (!bound.ok()) continue;
    EXPECT_EQ(whole(t, bound.value, rows), rowByRow(t, bound.value, rows)) << text;
    EXPECT_EQ(whole(numeric, bound.value, rows), rowByRow(numeric, bound.value, rows)) << text;
  }
}

TEST(CclRows, BlocksTakeOnlyTreesTheyCanEvaluateExactly) {
  auto reg = internal::ccl::currentRegistries();
  struct Case {
    const char* text;
    bool blocks;
  } cases[] = {
      {"A*2+B", true},       {"IF(A>0, A, -A)", true}, {"CONCAT(A, 1) & #", true}, {"0 < A < 1", true},
      {"A.(#-1)", true},     {"@", false},             {"@.(#-1)", false},       {"A.(#-1:#)", false},             {"AND(A, B)", true},        {"SUM(A.#)", false},
      {"IF(A, 1)", false},   {"NOSUCH(A)", false},
  };
  for (const auto& c : cases) {
    auto node = internal::ccl::CompileExpression(c.text);
    ASSERT_TRUE(node.ok()) << c.text;
    auto bound = internal::ccl::Bind(node.value, {});
    ASSERT_TRUE(bound.ok()) << c.text;
    EXPECT_EQ(internal::ccl::isBlockEvaluable(bound.value, *reg), c.blocks) << c.text;
  }
}

}  // namespace
}  // namespace moxela::testing
