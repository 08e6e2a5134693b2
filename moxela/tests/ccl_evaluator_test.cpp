// Tests of the evaluator: references, functions, chains, row access, ranges
// and aggregates over a small table context.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ccl_test_support.h"

namespace moxela::testing {
namespace {

using govalue::Value;

// Columns A (numbers), B (texts), C (mixed), D named "price", E named "col_1".
CclTable sample() {
  CclTable t;
  t.columns = {
      col(1.0, -2.0, 3.0, 4.0, 5.0),
      col("x", "y", "z", "w", "v"),
      col(1.0, "x", "2", Value(), true),
      col(10.0, 20.0, 30.0, 40.0, 50.0),
      col(7.0, 8.0, 9.0, 10.0, 11.0),
  };
  t.colNames = {"", "", "", "price", "col_1"};
  // Row 3 has an empty name, so 'r3' is not found although the row exists, while 'r4' still
  // resolves to 4.
  t.rowNames = {"r0", "r1", "r2", "", "r4"};
  return t;
}

// The expression, the row it is evaluated on, and the expected result as type and value. A nil
// result is written "<nil>" alone and a failure starts with "error: ".
struct Case {
  const char* text;
  int64_t row;
  const char* want;
};

// Uses EXPECT rather than ASSERT, so one failing case does not hide those after it; the expression
// and row are printed because all cases share this line.
void check(const CclTable& t, std::span<const Case> cases) {
  for (const auto& c : cases) EXPECT_EQ(t.eval(c.text, c.row), c.want) << c.text << " @row " << c.row;
}

TEST(CclEvaluator, ReferencesAndLiterals) {
  // Spacing matters: "2 * -1" is -2, but "2*-1" reads "*-" as one operator and fails. The minus of
  // "-2^2" belongs to the number, giving 4. Letters past the last column, as in ZZ, read nil,
  // while A1 is neither pure letters nor a known name and fails. On row 3 the nil in C counts as
  // 0, so C + 1 is 1.
  const Case cases[] = {
      {"A", 1, "float64 -2"},
      {"[b]", 2, "string z"},
      {"['price'] * 2", 0, "float64 20"},
      {"col_1 + 1", 4, "float64 12"},
      {"ZZ", 0, "<nil>"},
      {"A1", 0, "error: invalid column index: A1"},
      {"#", 0, "float64 0"},
      {"# * 10", 3, "float64 30"},
      {"@", 1, "[]interface {} [-2 y x 20 8]"},
      {"nil", 0, "<nil>"},
      {"'a' & true & 1.5", 0, "string atrue1.5"},
      {"-2^2", 0, "float64 4"},
      {"2 * -1", 0, "float64 -2"},
      {"2*-1", 0, "error: unsupported operator: *-"},
      {"A ! B", 0, "error: invalid operands for !: 1, x"},
      {"5 / nil", 0, "error: division by zero"},
      {"C + 1", 3, "float64 1"},
      {"C + 1", 1, "error: invalid operands for +: x, 1"},
  };
  check(sample(), cases);
}

TEST(CclEvaluator, ComparisonChains) {
  // Each neighbouring pair must hold. On row 1 A is -2, so 0 < A fails and the chain is false;
  // grouping from the left would compare that false, as 0, with 10 and give true. The operator &
  // binds tighter than <, so "1 < 2 & 'x' < 3" compares 1 with the text "2x", which is false.
  const Case cases[] = {
      {"0 < A < 10", 0, "bool true"},
      {"0 < A < 10", 1, "bool false"},
      {"['price'] > 15 > 0", 1, "bool true"},
      {"1 < 2 < 'x' + 1", 0, "error: invalid operands for +: x, 1"},
      {"1 < 2 & 'x' < 3", 0, "bool false"},
      {"A > 1 && B == 'z'", 2, "bool true"},
  };
  check(sample(), cases);
}

// 5 / nil and 1/nil fail whenever they are evaluated, so a result without an error proves that the
// argument was skipped. On row 1 A is -2 and IF takes the last argument; on row 0 A is 1 and the
// division is reached.
TEST(CclEvaluator, ConditionalsEvaluateOnlyWhatTheyNeed) {
  // A text that is no boolean is an error for IF but counts as false in AND and OR. So AND(1, 'x',
  // 1/nil) stops at 'x', while 'yes' counts as true and lets AND go on to the failing division.
  // With no arguments AND is true and OR is false.
  const Case cases[] = {
      {"IF(A > 0, 5 / nil, 2)", 1, "float64 2"},
      {"IF(A > 0, 5 / nil, 2)", 0, "error: division by zero"},
      {"IF(A, 1)", 0, "error: IF requires 3 arguments"},
      {"if(B, 1, 2)", 0, "error: first argument to IF cannot be converted to boolean: string"},
      {"IF('maybe', 1, 2)", 0, "error: first argument to IF cannot be converted to boolean: string"},
      {"AND(1, 'x', 1/nil)", 0, "bool false"},
      {"AND()", 0, "bool true"},
      {"AND(1, 'yes', 1/nil)", 0, "error: division by zero"},
      {"OR('yes', 1/nil)", 0, "bool true"},
      {"OR('x', 0)", 0, "bool false"},
      {"OR()", 0, "bool false"},
  };
  check(sample(), cases);
}

TEST(CclEvaluator, ScalarFunctions) {
  CclTable t;
  // In the second column NaN and the exact text "#N/A" count as missing; the leading space makes
  // the last cell an ordinary text.
  t.columns = {col(7.0, 1.0, 12.0, 3.0), col(std::nan(""), 2.0, "#N/A", " #N/A")};
  // CASE takes condition and result pairs plus a default, hence the odd count; with A at 7, A > 10
  // fails and A > 5 gives 'mid'. Its errors give the argument's position from 0, so the second
  // condition is at 2. The time functions read a plain number as seconds (MINUTE(90) is 1.5) and a
  // date as the time since its own midnight, so 13:30 is 13.5 hours whatever the offset. Parts of
  // a nanosecond are dropped: 1.5 ns gives 1e-09.
  const Case cases[] = {
      {"CASE(A > 10, 'big', A > 5, 'mid', 'small')", 0, "string mid"},
      {"CASE(A > 10, 'big', A > 5, 'mid', 'small')", 1, "string small"},
      {"CASE(1, 2)", 0, "error: CASE requires at least 3 arguments"},
      {"CASE(1, 2, 3, 4)", 0, "error: CASE requires an odd number of arguments"},
      {"CASE('x', 1, 2)", 0, "error: condition at position 0 cannot be evaluated as boolean"},
      {"CASE(0, 1, 'x', 2, 3)", 0, "error: condition at position 2 cannot be evaluated as boolean"},
      {"CONCAT(A, '-', 1.5, nil)", 3, "string 3-1.5<nil>"},
      {"CONCAT(A)", 0, "error: CONCAT requires at least 2 arguments"},
      {"ISNA(B)", 0, "bool true"},
      {"ISNA(B)", 2, "bool true"},
      {"ISNA(B)", 3, "bool false"},
      {"ISNA()", 0, "error: ISNA requires 1 argument"},
      {"IFNA(B, 0)", 0, "float64 0"},
      {"IFNA(B, 0)", 1, "float64 2"},
      {"IFNA(B)", 1, "error: IFNA requires 2 arguments"},
      {"HOUR('1h30m')", 0, "float64 1.5"},
      {"MINUTE(90)", 0, "float64 1.5"},
      {"DAY('36h')", 0, "float64 1.5"},
      {"HOUR('2024-03-01T13:30:00Z')", 0, "float64 13.5"},
      {"HOUR('2024-03-01T13:30:00+08:00')", 0, "float64 13.5"},
      {"DAY('2024-03-01')", 0, "float64 0"},
      {"SECOND('0')", 0, "float64 0"},
      {"SECOND(nil)", 0, "float64 0"},
      {"SECOND(0.0000000015)", 0, "float64 1e-09"},
      {"HOUR('2024-03-02' - '2024-03-01')", 0, "float64 24"},
      {"SECOND('abc')", 0, "error: cannot parse duration or date from string: abc"},
      {"MINUTE('2024-03-01' + 1)", 0, "error: unsupported type for MINUTE: time.Time"},
      {"DAY(1, 2)", 0, "error: DAY requires 1 argument"},
      {"FOO(1)", 0, "error: undefined function: FOO"},
      {"concat('a', 'b')", 0, "string ab"},
  };
  check(t, cases);
}

TEST(CclEvaluator, Aggregates) {
  CclTable t;
  t.columns = {col(1.0, "x", "2", Value(), true), col(3.0, std::nan(""), "a", "b", Value()),
               col("p", "q", "r", "s", "t")};
  // SUM(A) adds 1, "2" and true as 1, which makes 4. AVG divides by those three, giving 1.33,
  // while COUNT takes every cell but nil and gives 4. COUNT(@) is 4 + 4 + 5 = 13. MAX and MIN pass
  // over NaN, but SUM carries it. SUM(@.2:2) covers only row 2, where "2" is the one number. AVG(A
  // * 2) fails at the 'x', since the operator meets it before the aggregate can skip it.
  const Case cases[] = {
      {"SUM(A)", 0, "float64 4"},
      {"sum(A)", 3, "float64 4"},
      {"COUNT(A)", 0, "float64 4"},
      {"AVG(A)", 0, "float64 1.3333333333333333"},
      {"MAX(B)", 0, "float64 3"},
      {"MIN(B)", 0, "float64 3"},
      {"MAX(C)", 0, "<nil>"},
      {"AVG(C)", 0, "float64 0"},
      {"SUM(A:B)", 0, "float64 NaN"},
      {"SUM(A, C)", 0, "float64 4"},
      {"SUM(A:C)", 0, "float64 NaN"},
      {"COUNT(@)", 0, "float64 13"},
      {"SUM(@.2:2)", 0, "float64 2"},
      {"COUNT(@.0:1)", 0, "float64 6"},
      {"SUM(0:4)", 0, "error: aggregate function SUM: raw row range cannot be used as a data source; use "
                      "@.start:end instead"},
      {"AVG(A * 2)", 0, "error: aggregate function AVG: invalid operands for *: x, 2"},
      {"COUNT(5)", 0, "float64 1"},
      {"SUM(A.#, B.#)", 0, "float64 4"},
      {"SUM(A.#, B.#)", 4, "float64 1"},
      {"SUM([1])", 0, "error: aggregate function SUM: invalid column index: 1"},
      {"SUM(['nope'])", 0, "error: column name 'nope' not found"},
      {"NOPE(A.#)", 0, "error: undefined function: NOPE"},
  };
  check(t, cases);

  // A row expression inside an aggregate is evaluated for each row: AVG(A * 2) averages 2, 4, 6
  // and 8. Outside the call A keeps the current row, so on row 3 the quotient is 4 / 10.
  CclTable n;
  n.columns = {col(1.0, 2.0, 3.0, 4.0)};
  EXPECT_EQ(n.eval("AVG(A * 2)"), "float64 5");
  EXPECT_EQ(n.eval("A / SUM(A)", 3), "float64 0.4");
  EXPECT_EQ(n.eval("SUM(IF(A > 2, A, 0))"), "float64 7");
}

TEST(CclEvaluator, RowAccessAndRanges) {
  // Row positions count from 0 and lose their fraction, so A.1.9 reads row 1. The dot binds
  // tighter than minus: on row 2 A.#-1 is 3 - 1, whereas A.(#-1) reads row 1. Ranges include both
  // ends. A reversed row range gives an empty list, but a reversed column range fails. ZZ is
  // column 26 * 26 + 26 - 1 = 701. A boolean may end a row range, where true is 1, but cannot
  // index a row directly.
  const Case cases[] = {
      {"A.0", 3, "float64 1"},
      {"A.-1", 0, "error: row index -1 out of range for column 0"},
      {"A.'r2'", 0, "float64 3"},
      {"A.'r3'", 0, "error: row name 'r3' not found"},
      {"A.true", 0, "error: invalid row index type: bool"},
      {"A.nil", 0, "error: invalid row index type: <nil>"},
      {"A.1.9", 0, "float64 -2"},
      {"A.(0/0)", 0, "error: row index -9223372036854775808 out of range for column 0"},
      {"A.(#-1)", 2, "float64 -2"},
      {"A.(#-1)", 0, "error: row index -1 out of range for column 0"},
      {"A.#-1", 2, "float64 2"},
      {"['price'].#", 4, "float64 50"},
      {"[B].2.5", 0, "string z"},
      {"@.3", 0, "[]interface {} [4 w <nil> 40 10]"},
      {"A.(1:3)", 0, "[]interface {} [-2 3 4]"},
      {"A.(3:1)", 0, "[]interface {} []"},
      {"A.('r1':'r2')", 0, "[]interface {} [-2 3]"},
      {"@.0:1", 0, "[]interface {} [[1 x 1 10 7] [-2 y x 20 8]]"},
      {"(A:C).2", 0, "[]interface {} [3 z 2]"},
      {"(1+1).0", 0, "error: invalid left operand for row access: float64"},
      {"A:C", 0, "ccl.ColumnRange {0 2}"},
      {"0:2", 0, "ccl.RowRange {0 2}"},
      {"'r1':'r4'", 0, "ccl.RowRange {1 4}"},
      {"C:A", 0, "error: invalid column range: start index 2 > end index 0"},
      {"A:ZZ", 0, "error: column index 701 out of range (total columns: 5)"},
      {"0:99", 0, "error: row index 99 out of range (total rows: 5)"},
      {"'r1':'zz'", 0, "error: invalid range operands: &{r1} : &{zz}"},
      {"1:true", 0, "ccl.RowRange {1 1}"},
      {"A.(0:9)", 0, "error: row index 9 out of range (total rows: 5)"},
  };
  check(sample(), cases);
}

TEST(CclEvaluator, AggregateWalkRestoresTheRowOrLogs) {
  CclTable t;
  t.columns = {col(1.0, 2.0), col(10.0, 20.0, 30.0)};
  // SUM(A * 2) is 6 and B on row 1 is 20. The walk must put the row back before B is read, or B
  // would come from another row.
  EXPECT_EQ(t.eval("SUM(A * 2) + B", 1), "float64 26");
  // The commands' walk may stand beyond the first column, where the row
  // cannot be set back; the result stands and a line is logged.
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(t.eval("SUM(A * 2) + B", 2), "float64 36");
  // Fetching the text also ends the capture, so a failure message below reaches the real standard
  // error.
  std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find(" ccl: failed to restore row index: row index 2 out of range\n"), std::string::npos) << log;
}

TEST(CclEvaluator, DepthLimitCountsEachEvaluation) {
  CclTable t;
  t.columns = {col(1.0)};
  // Addition groups to the left, so each plus sign nests the tree one level deeper: 99 of them
  // above the innermost 1 make 100 levels, the most that is allowed.
  auto sumOf = [](int plusSigns) {
    std::string s = "1";
    for (int i = 0; i < plusSigns; ++i) s += "+1";
    return s;
  };
  EXPECT_EQ(t.eval(sumOf(99)), "float64 100");
  EXPECT_EQ(t.eval(sumOf(100)),
            "error: evaluate: maximum recursion depth exceeded (100), possibly infinite recursion");
  EXPECT_EQ(t.eval(sumOf(99)), "float64 100");  // the next evaluation starts again at 0
}

// Tells whether a result can change with the current row. A alone does, but SUM(A) takes the whole
// column and A.0 a fixed row. Any use of # brings the dependence back, even inside an aggregate.
// An unknown function such as F is judged by its arguments.
TEST(CclEvaluator, RowDependence) {
  struct DepCase {
    const char* text;
    bool dependent;
  } cases[] = {
      {"1 + 2", false}, {"A", true},          {"SUM(A)", false},      {"SUM(A.#, B.#)", true},
      {"A.0", false},   {"A.#", true},        {"A:C", false},         {"0:4", false},
      {"@", true},      {"#", true},          {"F()", false},         {"F(A)", true},
      {"1 < A < 2", true}, {"A / SUM(A)", true}, {"IF(1, 2, 3)", false}, {"['x']:['y']", false},
  };
  for (const auto& c : cases) {
    auto n = internal::ccl::CompileExpression(c.text);
    ASSERT_TRUE(n.ok()) << c.text;
    EXPECT_EQ(internal::ccl::IsRowDependent(n.value), c.dependent) << c.text;
  }
}

TEST(CclEvaluator, StatementsAndRegisteredFunctions) {
  CclTable t;
  t.columns = {col(2.0, 3.0)};
  auto ctx = t.context();
  auto st = internal::ccl::compileStatement("NEW('n') = A * 2");
  ASSERT_TRUE(st.ok());
  // The result carries the target's name and the value for the current row only: on row 0, 2 * 2
  // is 4.
  auto r = internal::ccl::EvaluateStatement(st.value, ctx);
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(r.value.IsNewCol);
  EXPECT_EQ(r.value.NewColName, "n");
  EXPECT_EQ(govalue::fmt::toString(r.value.Value), "4");

  // A function that fails abnormally reports on standard output and gives nil.
  internal::ccl::RegisterFunction("test_boom", [](std::span<const Value>) -> internal::ccl::Result<Value> {
    throw std::runtime_error("boom");
  });
  ::testing::internal::CaptureStdout();
  // Registered in lower case and called in upper case: function names match without regard to
  // case.
  EXPECT_EQ(t.eval("TEST_BOOM(1)"), "<nil>");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "函數呼叫錯誤: boom\n");
  internal::ccl::RegisterAggregateFunction("Test_Span", [](internal::ccl::ValueLists lists)
                                                            -> internal::ccl::Result<Value> {
    // Packs both sizes into one number: test_span(A, 1) gets 2 lists, the first with 2 cells, so
    // 202; A.# gives 1 list of 1 cell, so 101.
    return Value::Int(int64_t(lists.size() * 100 + lists[0].size()));
  });
  EXPECT_EQ(t.eval("test_span(A, 1)"), "int 202");
  EXPECT_EQ(t.eval("test_span(A.#)"), "int 101");
}

}  // namespace
}  // namespace moxela::testing
