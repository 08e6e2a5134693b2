// Tests of the table calculation commands.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "datatable_test_support.h"
#include "moxela/ccl.h"

namespace moxela::testing {
namespace {

// Flattens the table's stored error to "function: message", or to an empty string when there is
// none, so a test can check for a warning or its absence with one comparison.
std::string lastWarning(DataTable& t) {
  auto e = t.Err();
  return e ? e->FuncName + ": " + e->Message : "";
}

// Both columns have empty names, so expressions reach them only by letter, and tableText prints
// nothing before their "=".
DataTableRef abTable() {
  return NewDataTable({named("", vals(1.0, 2.0, 3.0)), named("", vals(10.0, 20.0, 30.0))});
}

TEST(CclCommands, AddColUsingCCL) {
  auto t = abTable();
  t->AddColUsingCCL("double", "A * 2");
  EXPECT_EQ(tableText(*t), "=[1 2 3]; =[10 20 30]; double=[2 4 6]");
  // The name is already taken, so the new column becomes double_1. SUM gives the single value 6,
  // which fills all three rows.
  t->AddColUsingCCL("double", "SUM(A)");
  EXPECT_EQ(colText(*t, 3), "[6 6 6]");
  EXPECT_EQ(t->ColNames()[3], "double_1");
  t->AddColUsingCCL("share", "A / SUM(A)");
  EXPECT_EQ(colText(*t, 4), "[0.16666666666666666 0.3333333333333333 0.5]");
  // Both ends of a row range count: 0:2 is rows 0, 1 and 2, and each lands in its own row as a
  // list of the five columns present so far.
  t->AddColUsingCCL("rows", "@.0:2");
  EXPECT_EQ(colText(*t, 5), "[[1 10 2 6 0.16666666666666666] [2 20 4 6 0.3333333333333333] [3 30 6 6 0.5]]");
  EXPECT_EQ(lastWarning(*t), "");

  // Four rows against a range of three: a range over one column is a single list, repeated whole
  // in each row.
  auto four = NewDataTable({named("", vals(1.0, 2.0, 3.0, 4.0))});
  four->AddColUsingCCL("rows", "A.(0:2)");
  EXPECT_EQ(colText(*four, 1), "[[1 2 3] [1 2 3] [1 2 3] [1 2 3]]");
}

TEST(CclCommands, AddColPadsAndKeepsTheTableOnFailure) {
  auto t = NewDataTable({named("a", vals(1.0, 2.0)), named("b", vals(5.0))});
  // The short column b is padded with nil in the table itself, and nil adds as 0, so the second
  // row of c is 2 + 0 = 2.
  t->AddColUsingCCL("c", "['a'] + B");
  EXPECT_EQ(tableText(*t), "a=[1 2]; b=[5 <nil>]; c=[6 2]");

  // Taken after the padding above, so the comparisons below show only what the failing commands
  // changed, which must be nothing.
  const std::string before = tableText(*t);
  struct Fail {
    const char* expression;
    const char* warning;
  } cases[] = {
      {"A = 1", "CCL expression mode does not support assignment syntax (=). Use ExecuteCCL for statements with "
                "assignment"},
      {"['missing']", "column name 'missing' not found"},
      {"A / nil", "division by zero"},
      {"A +", "unexpected token: {0 }"},
  };
  for (const auto& c : cases) {
    t->AddColUsingCCL("d", c.expression);
    EXPECT_EQ(tableText(*t), before) << c.expression;
    std::string w = lastWarning(*t);
    // Only the start, up to "after ", and the cause are matched; the text between them is left
    // open.
    EXPECT_EQ(w.rfind("AddColUsingCCL: Failed to apply CCL on DataTable after ", 0), 0u) << w;
    EXPECT_NE(w.find(c.warning), std::string::npos) << w;
  }
}

TEST(CclCommands, EditColumns) {
  auto t = NewDataTable({named("x", vals(1.0, 2.0, 3.0)), named("y", vals(4.0, 5.0, 6.0)), named("z", vals(0.0))});
  DataList* first = nullptr;
  t->atomicDo([&](DataTable& tt) {
    first = tt.columns()[0].get();
    tt.columns()[2]->setName("x");  // two columns of one name
  });
  // ['x'] reads the third column, [0 nil nil], so A becomes 10 + 0, 20 + 0, 30 + 0. Reading the
  // first x would give 11, 22, 33.
  t->EditColByIndexUsingCCL("a", "A * 10 + ['x']");  // the name map keeps the later x
  EXPECT_EQ(colText(*t, 0), "[10 20 30]");
  // An edit replaces the column's contents, not its DataList object, so pointers to the column
  // stay good.
  t->atomicDo([&](DataTable& tt) { EXPECT_EQ(tt.columns()[0].get(), first); });
  t->EditColByNameUsingCCL("x", "#");  // the target is the first x
  EXPECT_EQ(tableText(*t), "x=[0 1 2]; y=[4 5 6]; x=[0 <nil> <nil>]");

  // Z is a well-formed letter past the last column and B2 is not a column letter at all; both get
  // the same message.
  t->EditColByIndexUsingCCL("Z", "1");
  EXPECT_EQ(lastWarning(*t), "EditColByIndexUsingCCL: Column index 'Z' out of range");
  t->EditColByIndexUsingCCL("B2", "1");
  EXPECT_EQ(lastWarning(*t), "EditColByIndexUsingCCL: Column index 'B2' out of range");
  t->EditColByNameUsingCCL("nope", "1");
  EXPECT_EQ(lastWarning(*t), "EditColByNameUsingCCL: Column 'nope' not found");
  t->EditColByNameUsingCCL("y", "B / nil");
  EXPECT_NE(lastWarning(*t).find("Failed to apply CCL on DataTable after"), std::string::npos);
  EXPECT_EQ(colText(*t, 1), "[4 5 6]");
}

TEST(CclCommands, ExecuteScripts) {
  auto t = abTable();
  // Statements run in order on the live table: c is computed as 1 + 10 = 11 before A is scaled.
  t->ExecuteCCL("NEW('c') = A + B; A = A * 10");
  EXPECT_EQ(tableText(*t), "=[10 20 30]; =[10 20 30]; c=[11 22 33]");
  t->ExecuteCCL("NEW('d') = c * 2\n['c'] = ['d'] + 1");
  EXPECT_EQ(tableText(*t), "=[10 20 30]; =[10 20 30]; c=[23 45 67]; d=[22 44 66]");

  auto p = abTable();
  // A failing statement stops the script but undoes nothing: A = 1 stays and B = 3 never runs.
  p->ExecuteCCL("A = 1; X1 = 2; B = 3");
  EXPECT_EQ(tableText(*p), "=[1 1 1]; =[10 20 30]");
  EXPECT_EQ(lastWarning(*p),
            "ExecuteCCL: Failed to execute CCL statement: assignment target column 'X1' does not exist");

  auto q = abTable();
  q->ExecuteCCL("SUM(A)");
  EXPECT_EQ(tableText(*q), "=[1 2 3]; =[10 20 30]");
  // The whole script is parsed before any of it runs, so the bad second statement also keeps B = 1
  // from being applied.
  q->ExecuteCCL("B = 1; A = (");
  EXPECT_EQ(tableText(*q), "=[1 2 3]; =[10 20 30]");
  EXPECT_EQ(lastWarning(*q), "ExecuteCCL: Failed to parse CCL statements: unexpected token: {0 }");
  q->ExecuteCCL("['gone'] = 1");
  EXPECT_EQ(lastWarning(*q),
            "ExecuteCCL: Failed to execute CCL statement: assignment target column 'gone' does not exist");
}

TEST(CclCommands, ExecuteAssignmentsMayChangeLengths) {
  auto t = NewDataTable({named("", vals(1.0, 2.0, 3.0, 4.0, 5.0))});
  // Assignment may shorten a column: two rows are selected, so A goes from five cells to two, each
  // a one-element list.
  t->ExecuteCCL("A = @.0:1");
  EXPECT_EQ(colText(*t, 0), "[[1] [2]]");
  t->ExecuteCCL("NEW('n') = 7");  // the row count stays the script's: now 2
  EXPECT_EQ(colText(*t, 1), "[7 7]");
}

TEST(CclCommands, LetterWordsReadLettersButAssignByName) {
  auto t = NewDataTable({named("price", vals(10.0, 20.0))});
  t->ExecuteCCL("['price'] = ['price'] * 1.5");
  EXPECT_EQ(colText(*t, 0), "[15 30]");
  // On the right, the bare word is taken as column letters far beyond this one-column table and
  // counts as 0; on the left it names the column. Read by name, the result would start at 15 *
  // 1.1.
  t->ExecuteCCL("price = price * 1.1");
  EXPECT_EQ(colText(*t, 0), "[0 0]");
}

TEST(CclCommands, UserFunctionsSeeASnapshot) {
  // A function with effects runs on the calling thread, once per row, and
  // the rows read stay as they were when the command began.
  auto t = NewDataTable({named("", vals(1.0, 2.0, 3.0))});
  std::atomic<int> calls{0};
  DataTable* table = t.get();
  internal::ccl::RegisterFunction("bump", [&](std::span<const Value> a) -> internal::ccl::Result<Value> {
    ++calls;
    // The first call already sets the last cell of A to 100, yet the third call still receives 3.
    // The write itself outlasts the command.
    table->UpdateElement(2, "A", Value::Float64(100));  // a nested job of the same table
    return a[0];
  });
  t->AddColUsingCCL("b", "BUMP(A)");
  EXPECT_EQ(calls.load(), 3);
  EXPECT_EQ(colText(*t, 1), "[1 2 3]");
  EXPECT_EQ(colText(*t, 0), "[1 2 100]");
}

TEST(CclCommands, AFaultInACommandBecomesAWarning) {
  auto t = abTable();
  internal::ccl::RegisterAggregateFunction("explode", [](internal::ccl::ValueLists) -> internal::ccl::Result<Value> {
    // The command catches the exception and puts its text in the warning; no column is added.
    throw std::logic_error("exploded");
  });
  t->AddColUsingCCL("x", "EXPLODE(A)");
  EXPECT_EQ(lastWarning(*t), "AddColUsingCCL: Panic recovered: exploded");
  EXPECT_EQ(t->NumCols(), 2);
}

TEST(CclCommands, CompactColumnsAreReadInPlaceAndResultsStayCompact) {
  auto t = NewDataTable({named("", vals(1.0, 4.0, 9.0, 16.0)), named("", vals(1.0, 2.0, 3.0, 4.0))});
  // IF evaluates only the branch it picks, so row 0 never reads row -1 and yields 0; row 1 gives 4
  // - 1 = 3.
  t->AddColUsingCCL("diff", "IF(# > 0, A - A.(#-1), 0)");
  t->EditColByIndexUsingCCL("B", "B / SUM(B)");
  t->AddColUsingCCL("total", "SUM(A)");
  t->atomicDo([&](DataTable& tt) {
    for (const auto& c : tt.columns()) EXPECT_TRUE(c->store().floats()) << c->name();
  });
  EXPECT_EQ(tableText(*t), "=[1 4 9 16]; =[0.1 0.2 0.3 0.4]; diff=[0 3 5 7]; total=[30 30 30 30]");
  EXPECT_EQ(lastWarning(*t), "");
  // A shifted reference past the first row fails on that row, as row by row.
  t->AddColUsingCCL("bad", "A - A.(#-1)");
  EXPECT_NE(lastWarning(*t).find("out of range"), std::string::npos) << lastWarning(*t);
  EXPECT_EQ(t->NumCols(), 4);
}

TEST(CclCommands, LargeTablesGiveTheSameResultsInParallel) {
  constexpr int64_t n = 200000;
  std::vector<Value> a(n), b(n);
  for (int64_t i = 0; i < n; ++i) {
    a[size_t(i)] = Value::Float64(double(i % 97) - 48);
    // Text sits at rows 7, 1007 and so on, so arithmetic on B fails while A stays purely numeric.
    b[size_t(i)] = i % 1000 == 7 ? Value::String("x") : Value::Float64(double(i));
  }
  auto t = NewDataTable({named("", a), named("", b)});
  t->AddColUsingCCL("c", "IF(A > 0, A, -A) + A / SUM(A)");
  std::vector<Value> c;
  t->atomicDo([&](DataTable& tt) { c = tt.columns()[2]->values(); });
  double sum = 0;
  // A holds small whole numbers, so this sum is exact in whatever order it is added, and the
  // results can be compared for equality below.
  for (auto& v : a) sum += v.toFloat();
  ASSERT_EQ(c.size(), size_t(n));
  for (int64_t i = 0; i < n; i += 997) {
    double x = a[size_t(i)].toFloat();
    EXPECT_EQ(c[size_t(i)].toFloat(), (x > 0 ? x : 0 - x) + x / sum) << i;
  }
  // The first failing row's error is the one reported.
  t->AddColUsingCCL("d", "B * 2");
  EXPECT_NE(lastWarning(*t).find("invalid operands for *: x, 2"), std::string::npos);
  // B & '' accepts the text cells too, so the first failure comes only at row 150001, deep in the
  // table.
  t->AddColUsingCCL("e", "IF(# > 150000, 1 / nil, B & '')");
  EXPECT_NE(lastWarning(*t).find("division by zero"), std::string::npos);
  // Only c was added; neither d nor e left a partial column behind.
  EXPECT_EQ(t->NumCols(), 3);
}

}  // namespace
}  // namespace moxela::testing
