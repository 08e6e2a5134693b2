// Tests that the commands' whole-column evaluation (row-independent parts
// computed once, blocks of rows, parallel chunks) agrees with evaluating row
// by row.
#include <gtest/gtest.h>

#include <cmath>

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

// Columns of one type each, as a table holds them compactly: floats with the
// awkward numbers, ints, flags, a shorter float column and number texts.
CclTable typedTable(int64_t rows) {
  const double specials[] = {0.0, -0.0, std::nan(""), INFINITY, -INFINITY, 1.5, -2.25};
  CclTable t;
  t.columns.resize(6);
  for (int64_t i = 0; i < rows; ++i) {
    t.columns[0].push_back(Value::Float64(i % 5 == 0 ? specials[(i / 5) % 7] : double(i % 17) - 8.5));
    t.columns[1].push_back(Value::Int(i % 9 - 4));
    t.columns[2].push_back(Value::Bool(i % 3 == 0));
    if (i < rows - 5) t.columns[3].push_back(Value::Float64(double(i % 4)));
    t.columns[4].push_back(Value::String(std::to_string(i % 6)));
    t.columns[5].push_back(Value::Int64(i % 4 - 1));
  }
  return t;
}

TEST(CclRows, TypedColumnsGiveWhatValuesGive) {
  // Whole-column evaluation over compact columns against row by row over the
  // same cells held as values: every value and type, every first error, at
  // the edge rows of shifted references and past the end of a shorter column.
  const int64_t rows = 3000;
  CclTable typed = typedTable(rows);
  CclTable values = typed;
  values.asValues = true;
  const char* expressions[] = {
      "A*2+B",
      "A - A.(#-1)",
      "IF(# > 0, A - A.(#-1), 0)",
      "A.(#+1)",
      "IF(# < 2999, A.(#+1), -1)",
      "A.(#-2) + B.(#-1)",
      "IF(# < 2990, D.(#+3), 0)",
      "D.(#+3)",
      "A.(# - 0.5)",
      "IF(# > 1, F.(#-2) * B, 1)",
      "C.(#-1)",
      "A / B",
      "B / 0",
      "A / D",
      "IF(# < 2995, A / D, 0)",
      "IF(C, A, B)",
      "IF(C, B, B * 2)",
      "IF(A > 0, B, F)",
      "IF(A, B, B)",
      "IF(B, 1, 0)",
      "A == A",
      "A != A",
      "A < B <= 3",
      "C + 1",
      "C & A",
      "-A",
      "A ^ 2",
      "AND(C, A)",
      "OR(A, B, D)",
      "E * 2 + A",
      "E & B",
      "A + nil",
      "IF(ISNA(A), -1, A) + B",
      "IFNA(D, 7) * 2",
      "ISNA(D.(#+2))",
      "SUM(A) + #",
      "A / SUM(B)",
      "MAX(D) - MIN(D) + A",
      "AVG(D) * B",
      "COUNT(A) + SUM(D, A) + F",
      "MAX(A) + MIN(A) + B",
  };
  for (const char* text : expressions) {
    auto node = internal::ccl::CompileExpression(text);
    ASSERT_TRUE(node.ok()) << text;
    auto bound = internal::ccl::Bind(node.value, typed.nameMap());
    ASSERT_TRUE(bound.ok()) << text;
    EXPECT_EQ(whole(typed, bound.value, rows), rowByRow(values, bound.value, rows)) << text;
  }
}

TEST(CclRows, AggregatesOverNumberColumnsKeepTheFirstOfEqualsAndPassOverNaN) {
  // Zeros of both signs compare equal: the one met first stands, whichever
  // form the column is held in; NaN is never the best and a column of NaN alone
  // has no best at all.
  const double nan = std::nan("");
  CclTable typed;
  typed.columns = {{Value::Float64(-0.0), Value::Float64(0.0), Value::Float64(nan)},
                   {Value::Float64(nan), Value::Float64(0.0), Value::Float64(-0.0)},
                   {Value::Float64(nan), Value::Float64(nan), Value::Float64(nan)}};
  CclTable values = typed;
  values.asValues = true;
  struct Case {
    const char* text;
    const char* want;
  } cases[] = {
      {"MAX(A)", "float64 -0"}, {"MIN(A)", "float64 -0"}, {"MAX(B)", "float64 0"},
      {"MIN(B)", "float64 0"},  {"MAX(C)", "<nil>"}, {"MIN(C, A)", "float64 -0"},
      {"SUM(C)", "float64 NaN"}, {"AVG(A, B)", "float64 NaN"}, {"COUNT(C)", "float64 3"},
  };
  for (const auto& c : cases) {
    auto plain = internal::ccl::Bind(internal::ccl::CompileExpression(c.text).value, typed.nameMap());
    ASSERT_TRUE(plain.ok()) << c.text;
    auto ctx = typed.context();
    EXPECT_EQ(resultText(internal::ccl::evaluateWithContext(plain.value, ctx)), c.want) << c.text;
    EXPECT_EQ(whole(typed, plain.value, 3), rowByRow(values, plain.value, 3)) << c.text;
  }
}

// A source that is not a table: every read goes through the fifteen
// operations of the table context inside, so aggregates walk its rows one by
// one as any other source's.
class ForwardingContext final : public internal::ccl::Context {
 public:
  explicit ForwardingContext(internal::ccl::dataTableContext inner) : in_(std::move(inner)) {}
  ccl::Result<std::vector<Value>> GetAllData() override { return in_.GetAllData(); }
  ccl::Result<Value> GetCell(int64_t c, int64_t r) override { return in_.GetCell(c, r); }
  ccl::Result<Value> GetCellByName(std::string_view n, int64_t r) override { return in_.GetCellByName(n, r); }
  Value GetCol(int64_t c) override { return in_.GetCol(c); }
  ccl::Result<Value> GetColByName(std::string_view n) override { return in_.GetColByName(n); }
  int64_t GetColCount() override { return in_.GetColCount(); }
  ccl::Result<std::vector<Value>> GetColData(int64_t c) override { return in_.GetColData(c); }
  ccl::Result<std::vector<Value>> GetColDataByName(std::string_view n) override { return in_.GetColDataByName(n); }
  ccl::Result<int64_t> GetColIndexByName(std::string_view n) override { return in_.GetColIndexByName(n); }
  Value GetCurrentRow() override { return in_.GetCurrentRow(); }
  ccl::Result<Value> GetRowAt(int64_t r) override { return in_.GetRowAt(r); }
  int64_t GetRowCount() override { return in_.GetRowCount(); }
  int64_t GetRowIndex() override { return in_.GetRowIndex(); }
  ccl::Result<int64_t> GetRowIndexByName(std::string_view n) override { return in_.GetRowIndexByName(n); }
  ccl::Status SetRowIndex(int64_t r) override { return in_.SetRowIndex(r); }

 private:
  internal::ccl::dataTableContext in_;
};

TEST(CclRows, AggregatesOfRowExpressionsGiveWhatTheRowWalkGives) {
  // A table source evaluates an aggregate's row-dependent argument in blocks
  // of rows; another source walks the rows. Both give the same value or the
  // same first error, over compact columns and over columns of values.
  const int64_t rows = 3000;
  CclTable typed = typedTable(rows);
  CclTable values = typed;
  values.asValues = true;
  CclTable mixed = mixedTable(rows, false);
  const char* expressions[] = {
      "SUM(A * 2)",
      "AVG(A * 2 + B)",
      "MAX(A - B) + MIN(D / 2)",
      "SUM(A / B)",
      "COUNT(IF(C, A, nil))",
      "SUM(IF(C, A, E))",
      "AVG(E * 2)",
      "SUM(A, B * 2, D - 1)",
      "COUNT(A & B)",
      "SUM(A ^ 2) / COUNT(A)",
      "MAX(A > 0)",
      "SUM(IF(A > 100, 1 / 0, A))",
      "SUM(IF(B > 3, A & 'x', A))",
      "SUM(A + 'x')",
      "SUM(CONCAT(A, B))",
      "SUM(D * 2)",
      "MIN(A / (D - 3))",
      "AVG(IF(B > 3, E, A))",
      "SUM(A * 2, IF(F > 1, 'x', A))",
  };
  for (const char* text : expressions) {
    for (const CclTable* t : {&typed, &values, &mixed}) {
      auto bound = internal::ccl::Bind(internal::ccl::CompileExpression(text).value, t->nameMap());
      ASSERT_TRUE(bound.ok()) << text;
      auto table = t->context();
      ForwardingContext walked(t->context());
      EXPECT_EQ(resultText(internal::ccl::evaluateWithContext(bound.value, table)),
                resultText(internal::ccl::evaluateWithContext(bound.value, walked)))
          << text;
    }
  }
}

TEST(CclRows, AnAggregateCallsAFunctionOfItsOwnOncePerRow) {
  // Numbers folded as they come are walked again for their values when a
  // later argument gives texts; a function with effects is still called once
  // per row, in every argument's place.
  int64_t calls = 0;
  internal::ccl::RegisterFunction("TICK_ONCE_PER_ROW", [&calls](std::span<const Value> a) -> ccl::Result<Value> {
    ++calls;
    return a.empty() ? Value() : a[0];
  });
  CclTable t = typedTable(3000);
  struct Case {
    const char* text;
    const char* want;
  } cases[] = {
      {"SUM(A * 2, TICK_ONCE_PER_ROW(B), A & 'x')", "float64 NaN"},
      {"COUNT(TICK_ONCE_PER_ROW(A), B * 2, E & 1)", "float64 9000"},
      {"MAX(A - 1, TICK_ONCE_PER_ROW(D))", "float64 +Inf"},
  };
  for (const auto& c : cases) {
    calls = 0;
    auto bound = internal::ccl::Bind(internal::ccl::CompileExpression(c.text).value, t.nameMap());
    ASSERT_TRUE(bound.ok()) << c.text;
    auto ctx = t.context();
    EXPECT_EQ(resultText(internal::ccl::evaluateWithContext(bound.value, ctx)), c.want) << c.text;
    EXPECT_EQ(calls, 3000) << c.text;
  }
}

TEST(CclRows, AnAggregateArgumentNearTheDepthLimitFailsAsRowsFail) {
  // The argument's levels count below the call's own: with SUM at the top, an
  // argument of 98 additions evaluates and one of 99 passes the limit, in
  // blocks as in rows.
  CclTable t;
  t.columns = {{Value::Float64(1), Value::Float64(2)}};
  auto nested = [](int additions) {
    std::string text = "SUM(A";
    for (int i = 0; i < additions; ++i) text += " + 0";
    return text + ")";
  };
  for (int additions : {98, 99}) {
    auto node = internal::ccl::Bind(internal::ccl::CompileExpression(nested(additions)).value, t.nameMap());
    ASSERT_TRUE(node.ok()) << additions;
    auto table = t.context();
    ForwardingContext walked(t.context());
    std::string got = resultText(internal::ccl::evaluateWithContext(node.value, table));
    EXPECT_EQ(got, resultText(internal::ccl::evaluateWithContext(node.value, walked))) << additions;
    EXPECT_EQ(got, additions == 98 ? "float64 3" : "error: aggregate function SUM: evaluate: maximum recursion depth exceeded (100), possibly infinite recursion");
  }
}

TEST(CclRows, ResultsOfOneNumberOrFlagTypeAreCompact) {
  CclTable t = typedTable(3000);
  struct Case {
    const char* text;
    const char* type;  // of the compact result; "" for values
  } cases[] = {
      {"A*2+B", "float64"},   {"IF(# > 0, A - A.(#-1), 0)", "float64"}, {"A > B", "bool"},
      {"IF(C, B, B)", "int"}, {"IF(C, A, B)", ""},                      {"E & B", "string"},
      {"B.(#)", "int"},
  };
  for (const auto& c : cases) {
    auto bound = internal::ccl::Bind(internal::ccl::CompileExpression(c.text).value, t.nameMap());
    ASSERT_TRUE(bound.ok()) << c.text;
    auto ctx = t.context();
    auto r = internal::ccl::evaluateRows(bound.value, ctx, 3000);
    ASSERT_TRUE(r.ok()) << c.text;
    const govalue::Type* type = r.value.compactType();
    EXPECT_EQ(type ? type->string() : "", c.type) << c.text;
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
