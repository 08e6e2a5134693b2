// Tests of the table shorthand's addressing and change: Col, Row, At, Push, CCL and UseDT.
#include <thread>

#include "moxs_test_support.h"

namespace moxela::testing {
namespace {

using moxs::listOf;
using moxs::Name;
using moxs::tableOf;
namespace dt = moxs::dt;

// Columns A (1, 2) named "a" and B (3, 4) named "b"; the rows are named "r1" and "r2".
Value sample() {
  // Each column has a letter that differs in case from its name, A against "a", so letter and name
  // lookups can both be tried.
  DataTableRef t = NewDataTable({col("a", vals(1, 2)), col("b", vals(3, 4))});
  std::vector<std::string> rowNames = {"r1", "r2"};
  t->SetRowNames(rowNames);
  return moxs::UseDT(t);
}

const std::string kColRange = "[WARNING] DataTable.GetColByNumber: Col index is out of range, returning nil";

TEST_F(ShorthandTest, TableColByEveryAddressKind) {
  Value s = sample();
  // Five addresses for the first column: position, position from the end, letter, name as text,
  // and name marker. With two columns, -2 is the first.
  for (const Value& address : {Value::Int(0), Value::Int(-2), Value::String("A"), Value::String("a"), Name("a")}) {
    Value c = dt::Col(s, address);
    EXPECT_TRUE(moxs::isListShorthandRef(c));
    // The trailing "a" is the list's name, so the column must keep its name whichever address
    // found it.
    EXPECT_EQ(listText(listOf(c)), "[int:1 int:2] a") << govalue::fmt::sprintf("%v", address);
  }
  EXPECT_TRUE(logged().empty());
  // A column that does not exist still returns a value that can be unwrapped; the list inside is
  // then missing.
  EXPECT_EQ(listText(listOf(dt::Col(s, Value::Int(2)))), "nil list");
  EXPECT_EQ(listText(listOf(dt::Col(s, Name("zz")))), "nil list");
  EXPECT_EQ(listText(listOf(dt::Col(s, Value::String("zz")))), "nil list");
  auto warnings = logged();
  // A lower bound is used because a failed name lookup may log more than one record; the first two
  // and the last are pinned.
  ASSERT_GE(warnings.size(), 3u);
  EXPECT_EQ(warnings[0], kColRange);
  // The name marker ends in a lookup by number, so a missing name gives the same range message as
  // position 2. A missing text ends in the not-found message instead.
  EXPECT_EQ(warnings[1], kColRange);
  EXPECT_EQ(warnings.back(), "[WARNING] DataTable.GetCol: Column 'zz' not found, returning nil");
  // A name that no column has warns on the intermediate table, not on the shorthand's own.
  EXPECT_EQ(tableOf(s)->Err()->Message, "Column 'zz' not found, returning nil");
  // A number that is not an integer is refused by its type. The record is marked FATAL, yet the
  // call returns and the test goes on.
  EXPECT_EQ(listText(listOf(dt::Col(s, Value::Float64(1.5)))), "nil list");
  EXPECT_EQ(logged(), std::vector<std::string>{"[FATAL] DT.Col: got unexpected type float64"});
}

TEST_F(ShorthandTest, TableColIsACopy) {
  Value s = sample();
  // Appending to the returned column, found by position or by name, must leave the table as it
  // was.
  listOf(dt::Col(s, Value::Int(0)))->Append(vals(9));
  listOf(dt::Col(s, Name("a")))->Append(vals(9));
  EXPECT_EQ(tableText(tableOf(s)), "a=[int:1 int:2] | b=[int:3 int:4] / rows: r1,r2");
}

TEST_F(ShorthandTest, TableRowByNumberAndName) {
  Value s = sample();
  for (const Value& address : {Value::Int(1), Value::Int(-1), Name("r2")})
    EXPECT_EQ(listText(listOf(dt::Row(s, address))), "[int:2 int:4] r2");
  // Reading the log here proves the three lookups silent and leaves it empty for the two failures
  // below.
  EXPECT_TRUE(logged().empty());
  EXPECT_EQ(listText(listOf(dt::Row(s, Name("none")))), "nil list");
  // Text is no row address, even though a row is called "r2"; rows take a number or a name marker.
  // For columns the same text form is accepted.
  EXPECT_EQ(listText(listOf(dt::Row(s, Value::String("r2")))), "nil list");
  EXPECT_EQ(logged(), (std::vector<std::string>{
                          "[WARNING] DataTable.GetRow: Row index is out of range, returning nil",
                          "[FATAL] DT.Row: got unexpected type string"}));
}

TEST_F(ShorthandTest, TableAtByRowAndColumnKinds) {
  Value s = sample();
  struct Case {
    Value row, col;
    std::string want;
    std::string warning;
  };
  // Rows count from the end with negative numbers, but a negative column number finds nothing
  // here, although Col accepts one. A missing column or name gives nil silently, while a row
  // number out of range warns. When both kinds are wrong, the column's type is the one reported:
  // nil in the row with 0.0 and nil.
  std::vector<Case> cases = {
      {Value::Int(0), Value::Int(1), "int:3", ""},
      {Value::Int(0), Value::String("B"), "int:3", ""},
      {Value::Int(0), Value::String("b"), "int:3", ""},
      {Value::Int(0), Name("b"), "int:3", ""},
      {Name("r1"), Name("b"), "int:3", ""},
      {Name("r2"), Value::Int(0), "int:2", ""},
      {Name("r2"), Value::String("B"), "int:4", ""},
      {Value::Int(-1), Value::Int(0), "int:2", ""},
      {Value::Int(1), Name("a"), "int:2", ""},
      // Nothing found, without a warning.
      {Value::Int(0), Value::String("Z"), "<nil>", ""},
      {Value::Int(0), Value::Int(5), "<nil>", ""},
      {Value::Int(0), Value::Int(-1), "<nil>", ""},
      {Name("none"), Value::Int(0), "<nil>", ""},
      {Value::Int(0), Name("none"), "<nil>", ""},
      {Name("r1"), Name("none"), "<nil>", ""},
      // Refused kinds: the column's is named first.
      {Value::String("0"), Value::Int(1), "<nil>", "[WARNING] DT.At: got unexpected type string. Returning nil."},
      {Value::Int(0), Value::Float64(1.5), "<nil>", "[WARNING] DT.At: got unexpected type float64. Returning nil."},
      {Value::Float64(0), Value(), "<nil>", "[WARNING] DT.At: got unexpected type <nil>. Returning nil."},
      {Value::Int(5), Value::Int(0), "<nil>",
       "[WARNING] DataTable.GetElementByNumberIndex: Row index is out of range, returning nil"},
  };
  for (const auto& c : cases) {
    std::string what = govalue::fmt::sprintf("(%v, %v)", c.row, c.col);
    EXPECT_EQ(typed(dt::At(s, c.row, c.col)), c.want) << what;
    std::vector<std::string> want;
    if (!c.warning.empty()) want.push_back(c.warning);
    // An empty expectation is compared too, so cells without a listed warning must log nothing.
    // Reading the log also clears it for the next case.
    EXPECT_EQ(logged(), want) << what;
  }
}

TEST_F(ShorthandTest, TablePushColumns) {
  Value s = moxs::UseDT(NewDataTable({col("a", vals(1, 2))}));
  DataListRef a = col("a", vals(5));
  Value listsSlice = makeSlice(dataListType(), {dataListValue(a), dataListValue(col("", vals(6)))});
  // The elements here are shorthand values, not pointers, because the slice's element type is the
  // struct itself.
  Value shorthands = makeSlice(moxs::dlType(), {moxs::makeRecord(moxs::dlType(), std::vector<Value>{dataListValue(a)})});
  struct Case {
    Value value;
    std::string added;  // the columns appended after "a=[int:1 int:2] | "
  };
  // A second "a" becomes "a_1", unnamed columns stay unnamed, and short columns are filled with
  // nil to the table's two rows. In a column map the keys are row positions, as numbers or
  // letters, so B: 6, A: 5 gives 5, 6 whatever the order of the entries. An empty map adds no
  // column.
  std::vector<Case> cases = {
      {dataListValue(a), "a_1=[int:5 <nil>]"},
      {moxs::newListShorthand(col("", vals(7, 8))), "=[int:7 int:8]"},
      {listsSlice, "a_1=[int:5 <nil>] | =[int:6 <nil>]"},
      {shorthands, "a_1=[int:5 <nil>]"},
      {colMap({{Value::Int(0), Value::Int(5)}, {Value::Int(1), Value::Int(6)}}), "=[int:5 int:6]"},
      {colMap({{Value::String("B"), Value::Int(6)}, {Value::String("A"), Value::Int(5)}}), "=[int:5 int:6]"},
      {colMap({}), ""},
      // Position 1 of an empty column addresses no cell yet: it adds one, but the value is not stored.
      {makeSlice(moxs::ColType(), {colMap({{Value::Int(0), Value::Int(5)}}), colMap({{Value::Int(1), Value::Int(6)}})}),
       "=[int:5 <nil>] | =[<nil> <nil>]"},
  };
  for (const auto& c : cases) {
    // Push changes the table, so each case works on its own copy and starts from the single column
    // "a".
    Value t = moxs::UseDT(tableOf(s)->Clone());
    EXPECT_EQ(dt::Push(t, c.value).object(), t.object());
    std::string want = "a=[int:1 int:2]" + (c.added.empty() ? "" : " | " + c.added);
    EXPECT_EQ(tableText(tableOf(t)), want) << govalue::fmt::sprintf("%T", c.value);
    EXPECT_TRUE(logged().empty());
  }
}

TEST_F(ShorthandTest, TablePushRows) {
  Value s = moxs::UseDT(NewDataTable({col("a", vals(1)), col("b", vals(2))}));
  Value letters = row({{Value::String("A"), Value::Int(3)}, {Value::String("B"), Value::Int(4)}});
  // The inner push adds 3, 4. The outer one sets only b, so a is filled with nil in that row.
  dt::Push(dt::Push(s, letters), row({{Name("b"), Value::Int(6)}}));
  // An empty row still adds a row, here nil in both columns, unlike an empty column map, which
  // adds nothing.
  dt::Push(s, row({}));
  // The third row mixes a number and a name as keys and is refused alone; the two before it are
  // kept. The table ends with six rows: 1 2, 3 4, nil 6, nil nil, 7 nil, nil 8.
  Value three = makeSlice(moxs::RowType(), {row({{Value::Int(0), Value::Int(7)}}), row({{Value::Int(1), Value::Int(8)}}),
                                            row({{Value::Int(0), Value::Int(9)}, {Name("x"), Value::Int(0)}})});
  dt::Push(s, three);
  EXPECT_EQ(tableText(tableOf(s)), "a=[int:1 int:3 <nil> <nil> int:7 <nil>] | b=[int:2 int:4 int:6 <nil> <nil> int:8]");
  EXPECT_EQ(logged(), std::vector<std::string>{"[FATAL] DT.Push: got unexpected type map[interface {}]interface {}"});
}

TEST_F(ShorthandTest, TablePushRefusesOtherKinds) {
  Value s = sample();
  // A single shorthand by value is refused, although a pointer to one and a slice of such values
  // are accepted.
  Value shorthandValue = moxs::makeRecord(moxs::dlType(), std::vector<Value>{dataListValue(col("", vals(1)))});
  Value twoD = makeSlice(govalue::sliceOf(govalue::types::Any()), {makeSlice(govalue::types::Any(), vals(1))});
  Value textMap = makeMap(govalue::mapOf(govalue::types::String(), govalue::types::Any()), {});
  for (const Value& v : {twoD, textMap, shorthandValue, Value()}) dt::Push(s, v);
  EXPECT_EQ(logged(), (std::vector<std::string>{"[FATAL] DT.Push: got unexpected type [][]interface {}",
                                                "[FATAL] DT.Push: got unexpected type map[string]interface {}",
                                                "[FATAL] DT.Push: got unexpected type moxs.dl",
                                                "[FATAL] DT.Push: got unexpected type <nil>"}));
  // Refused values must leave the columns and the row names untouched.
  EXPECT_EQ(tableText(tableOf(s)), "a=[int:1 int:2] | b=[int:3 int:4] / rows: r1,r2");
}

TEST_F(ShorthandTest, TableCCLGivesANewShorthandOverTheSameTable) {
  Value s = sample();
  // The formula changes the table in place, so the new column is visible through the old shorthand
  // too. Its values are 1 + 3 = 4 and 2 + 4 = 6, as floats.
  Value r = dt::CCL(s, "NEW('c') = A + B");
  EXPECT_NE(r.object(), s.object());
  EXPECT_EQ(tableOf(r).get(), tableOf(s).get());
  EXPECT_EQ(tableText(tableOf(s)), "a=[int:1 int:2] | b=[int:3 int:4] | c=[f:4 f:6] / rows: r1,r2");
}

TEST_F(ShorthandTest, UseDTTakesTablesAndShorthands) {
  DataTableRef t = NewDataTable();
  // UseDT wraps without copying, so the pointer must be the very same table. That holds for a
  // table, a wrapped table value and a shorthand by value.
  EXPECT_EQ(tableOf(moxs::UseDT(dataTableValue(t))).get(), t.get());
  Value byValue = moxs::makeRecord(moxs::dtType(), std::vector<Value>{dataTableValue(t)});
  EXPECT_EQ(tableOf(moxs::UseDT(byValue)).get(), t.get());
  // A null table is accepted without a log record and gives a shorthand that holds no table.
  EXPECT_FALSE(tableOf(moxs::UseDT(DataTableRef())));
  EXPECT_TRUE(logged().empty());
  // A refused kind gives a nil value, not an empty shorthand, and its record names moxs.PtrDT.
  EXPECT_TRUE(moxs::UseDT(Value::Int(1)).isNil());
  EXPECT_EQ(logged(), std::vector<std::string>{"[FATAL] moxs.PtrDT: got unexpected type int"});
}

TEST_F(ShorthandTest, OperationsOnAShorthandWithoutATablePanic) {
  Value none = dt::Of(Value());
  EXPECT_FALSE(tableOf(none));
  // Without a table each operation must panic, not log and return nil; the log is checked to be
  // empty at the end.
  EXPECT_THROW(dt::Col(none, Value::Int(0)), govalue::GoPanic);
  EXPECT_THROW(dt::Row(none, Value::Int(0)), govalue::GoPanic);
  EXPECT_THROW(dt::At(none, Value::Int(0), Value::Int(0)), govalue::GoPanic);
  EXPECT_THROW(dt::Push(none, row({})), govalue::GoPanic);
  EXPECT_THROW(dt::CCL(moxs::newTableShorthand(DataTableRef()), "A = 1"), govalue::GoPanic);
  EXPECT_TRUE(logged().empty());
}

// A Rows batch is one job of the table: batches pushed from several threads never interleave.
TEST_F(ShorthandTest, TablePushOfRowsIsOneJob) {
  Value s = moxs::UseDT(NewDataTable());
  // In total 4 * 20 * 10 = 800 rows, enough batches for the threads to compete for the table.
  constexpr int kThreads = 4, kBatches = 20, kRows = 10;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The thread number is copied because the loop variable changes. The rest is captured by
    // reference, which needs the threads to be joined before those variables go out of scope.
    threads.emplace_back([&, t] {
      for (int b = 0; b < kBatches; ++b) {
        // The ten rows of a batch carry the number of the pushing thread, which marks where each
        // row came from.
        std::vector<Value> rows(kRows, row({{Value::Int(0), Value::Int(t)}}));
        dt::Push(s, makeSlice(moxs::RowType(), rows));
      }
    });
  }
  // The column may be read only after the last push is done.
  for (auto& th : threads) th.join();
  std::vector<Value> cells = tableOf(s)->GetColByNumber(0)->Data();
  ASSERT_EQ(cells.size(), size_t(kThreads * kBatches * kRows));
  // Each batch has ten rows, so unbroken batches start at multiples of ten and each group of ten
  // holds one thread number. Two batches mixed together would put different numbers into a group.
  // The order of the batches themselves is left open.
  for (size_t i = 0; i < cells.size(); i += kRows) {
    for (size_t k = 1; k < kRows; ++k) ASSERT_EQ(cells[i + k].toInt(), cells[i].toInt()) << "row " << i + k;
  }
}

}  // namespace
}  // namespace moxela::testing
