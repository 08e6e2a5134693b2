// Tests of DataTable cell, column and row access, column names and letters,
// row names and the table name.
#include <gtest/gtest.h>

#include "moxela/tests/datatable_test_support.h"

namespace moxela {
namespace {

using namespace moxela::testing;

// Checks how DataTable cells, columns, rows and names are addressed, changed and reported. abTable
// gives many tests a ragged table, where a row can exist in one column and not in the other. A
// test calls one operation, compares the table's text form, name=[cells] per column, and reads the
// last warning from the table. Much of the rest concerns unique names: a name already taken gets
// the first free suffix _1, _2 and so on, and a row's or column's own present name counts as
// taken.
DataTableRef abTable() {
  // A: 1 2 3, B: x y (shorter, as a replaced column can leave it)
  DataTableRef t = NewDataTable({named("a", vals(1, 2, 3))});
  t->AppendCols(std::vector<DataListRef>{named("price", vals("x", "y"))});
  // The column is cut directly in the table's storage, so that it has two cells whether or not
  // AppendCols filled it up to three.
  t->atomicDo([](DataTable& tt) { tt.columns()[1]->values().resize(2); });
  return t;
}

TEST(DataTableAccess, GetElementAddressing) {
  struct Case {
    int64_t row;
    std::string letters;
    std::string want;
    std::string warning;
  };
  // Letters are accepted in either case. A column that does not exist, or text that is not
  // letters, gives nil without a warning; a row beyond the end of an existing column gives nil
  // with one.
  std::vector<Case> cases = {
      {-1, "b", "y", ""},  // counted back from column B's own end
      {0, "A", "1", ""},
      {-3, "a", "1", ""},
      {0, "zz", "<nil>", ""},
      {0, "1", "<nil>", ""},
      {2, "B", "<nil>", "GetElement: Row index is out of range, returning nil"},
  };
  // A new table for each case keeps a warning of one case from showing up in the next.
  for (const auto& c : cases) {
    DataTableRef t = abTable();
    EXPECT_EQ(govalue::fmt::toString(t->GetElement(c.row, c.letters)), c.want) << c.row << c.letters;
    EXPECT_EQ(lastWarning(*t), c.warning) << c.row << c.letters;
  }
  DataTableRef t = abTable();
  EXPECT_EQ(govalue::fmt::toString(t->GetElementByNumberIndex(-1, 1)), "y");
  EXPECT_TRUE(t->GetElementByNumberIndex(0, 2).isNil());
  EXPECT_EQ(lastWarning(*t), "");
  t->GetElementByNumberIndex(5, 0);
  EXPECT_EQ(lastWarning(*t), "GetElementByNumberIndex: Row index is out of range, returning nil");
}

TEST(DataTableAccess, GetColReturnsIndependentCopies) {
  DataTableRef t = abTable();
  DataListRef a = t->GetCol("a");
  ASSERT_TRUE(a);
  EXPECT_EQ(render(a->Data()), "[1 2 3]");
  // Changing the returned list must leave the table as it was; compare UpdateCol, which takes in
  // the caller's own list.
  a->Update(0, Value::Int(100));
  EXPECT_EQ(colText(*t, 0), "[1 2 3]");
  DataListRef p = t->GetCol("price");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->GetName(), "price");

  // The log is shared, so it is drained and cleared first; the count below then covers the one
  // failing GetCol, which logs two entries.
  internal::waitErrorQueueDrained();
  ClearErrors();
  EXPECT_FALSE(t->GetCol("nothing"));
  EXPECT_EQ(lastWarning(*t), "GetCol: Column 'nothing' not found, returning nil");
  internal::waitErrorQueueDrained();
  EXPECT_EQ(GetErrorsByPackage("DataTable").size(), 2u);

  EXPECT_EQ(render(t->GetColByNumber(-1)->Data()), "[x y]");
  EXPECT_FALSE(t->GetColByNumber(2));
  EXPECT_EQ(lastWarning(*t), "GetColByNumber: Col index is out of range, returning nil");
}

TEST(DataTableAccess, GetRowAndGetRowByNameOnRaggedTable) {
  DataTableRef t = abTable();
  t->SetRowNameByIndex(2, "last");
  DataListRef r = t->GetRow(-1);
  // Rows are counted by the longest column, so -1 is row 2, and column B, which has no such cell,
  // gives nil. GetRowByName below leaves that cell out and returns [3].
  EXPECT_EQ(render(r->Data()), "[3 <nil>]");
  EXPECT_EQ(r->GetName(), "last");
  EXPECT_EQ(render(t->GetRowByName("last")->Data()), "[3]");
  EXPECT_FALSE(t->GetRowByName("none"));
  EXPECT_EQ(lastWarning(*t), "GetRowByName: Row name 'none' not found, returning nil");
  EXPECT_FALSE(t->GetRow(3));
}

TEST(DataTableAccess, Updates) {
  DataTableRef t = abTable();
  // -1 counts from the end of column B itself, so it hits y at index 1 and not the table's row 2.
  t->UpdateElement(-1, "b", Value::String("z"));
  EXPECT_EQ(colText(*t, 1), "[x z]");
  // UpdateElement does not lengthen a short column, and unlike GetElement it also warns about a
  // column that does not exist.
  t->UpdateElement(2, "B", Value::Int(0));
  EXPECT_EQ(lastWarning(*t), "UpdateElement: Row index is out of range, returning");
  t->UpdateElement(0, "C", Value::Int(0));
  EXPECT_EQ(lastWarning(*t), "UpdateElement: Col index does not exist, returning");

  DataListRef shorter = named("s", vals(7));
  t->UpdateCol("A", shorter);
  // Column A now has one cell, so the row count comes from column B, which has two.
  EXPECT_EQ(t->NumRows(), 2);
  shorter->Append(vals(8));  // the column is the caller's own list
  EXPECT_EQ(colText(*t, 0), "[7 8]");
  t->UpdateColByNumber(-3, shorter);
  EXPECT_EQ(lastWarning(*t), "UpdateColByNumber: Index out of bounds");
}

TEST(DataTableAccess, UpdateRow) {
  DataTableRef t = NewDataTable({unnamed(vals(1, 2)), unnamed(vals(3, 4))});
  // A list with more values than there are columns is refused as a whole; no cell is written.
  t->UpdateRow(0, unnamed(vals(9, 9, 9)));
  EXPECT_EQ(lastWarning(*t), "UpdateRow: DataList has more elements than DataTable columns, returning");
  t->UpdateRow(2, unnamed(vals(9)));
  EXPECT_EQ(lastWarning(*t), "UpdateRow: Index out of bounds");
  EXPECT_EQ(tableText(*t), "=[1 2]; =[3 4]");
  t->SetRowNameByIndex(1, "r");
  // The list has one value, so column B keeps its cell. Its name is given to the row, and as the
  // row itself already holds r, the result is r_1.
  t->UpdateRow(1, named("r", vals(5)));
  EXPECT_EQ(tableText(*t), "=[1 5]; =[3 4]");
  EXPECT_EQ(rowNamesText(*t), ",r_1");
  // A column too short for the row grows to hold it.
  t->atomicDo([](DataTable& tt) { tt.columns()[1]->values().resize(1); });
  t->UpdateRow(1, unnamed(vals(6, 7)));
  EXPECT_EQ(tableText(*t), "=[1 6]; =[3 7]");
}

TEST(DataTableAccess, SetColToRowNames) {
  DataTableRef t = NewDataTable({named("k", vals("a", Value(), 3, "a")), named("v", vals(1, 2, 3, 4))});
  // "a" is the column's letter here, as its name is k. Its cells become row names, with nil as an
  // empty name, 3 as text and the second a as a_1, and the column is then removed.
  t->SetColToRowNames("a");
  EXPECT_EQ(rowNamesText(*t), "a,,3,a_1");
  EXPECT_EQ(tableText(*t), "v=[1 2 3 4]");
  t->SetColToRowNames("zz");
  // The letters appear in upper case in the message, and the failed look-up removes no column.
  EXPECT_EQ(lastWarning(*t), "GetCol: Column 'ZZ' not found, returning nil");
  EXPECT_EQ(t->NumCols(), 1);
}

TEST(DataTableAccess, SetRowToColNames) {
  DataTableRef t = NewDataTable({unnamed(vals("id", 1, 2)), unnamed(vals("id", 3, 4)), unnamed(vals(Value(), 5, 6))});
  t->SetRowNames(std::vector<std::string>{"h", "r1", "r2"});
  // The row's cells become column names, nil giving an empty one and the second id becoming id_1.
  // The row then leaves the table together with its own name h.
  t->SetRowToColNames(0);
  EXPECT_EQ(tableText(*t), "id=[1 2]; id_1=[3 4]; =[5 6]");
  EXPECT_EQ(rowNamesText(*t), "r1,r2");
  t->SetRowToColNames(7);
  EXPECT_EQ(lastWarning(*t), "GetRow: Row index is out of range, returning nil");
  EXPECT_EQ(t->NumRows(), 2);
}

TEST(DataTableColNames, SetColNames) {
  struct Case {
    std::vector<std::string> before, names;
    std::string want;
  };
  // Names are set from left to right, each old one staying taken until its column is renamed. For
  // a, b to b, a: b is still held by the second column, so the first becomes b_1 and frees a,
  // which the second then gets. Columns without a new name lose theirs, and surplus names add
  // columns of nils.
  std::vector<Case> cases = {
      {{"a", "b"}, {"a", "b"}, "a_1=[1 2]; b_1=[3 4]"},
      {{"a", "b"}, {"b", "a"}, "b_1=[1 2]; a=[3 4]"},
      {{"a", "b"}, {"x"}, "x=[1 2]; =[3 4]"},
      {{"a"}, {"x", "y", "z"}, "x=[1 2]; y=[<nil> <nil>]; z=[<nil> <nil>]"},
  };
  for (const auto& c : cases) {
    std::vector<DataListRef> cols;
    // Column i holds 2i + 1 and 2i + 2, so the first is [1 2] and the second [3 4].
    for (size_t i = 0; i < c.before.size(); ++i)
      cols.push_back(named(c.before[i], vals(int(2 * i + 1), int(2 * i + 2))));
    DataTableRef t = NewDataTable(cols);
    t->SetColNames(c.names);
    EXPECT_EQ(tableText(*t), c.want);
  }
}

// Names freed during the call are reused exactly as one rename at a time would.
TEST(DataTableColNames, SetColNamesReusesNamesFreedInTheCall) {
  DataTableRef t = NewDataTable({named("x_1", vals(1)), named("x", vals(2)), named("q", vals(3))});
  // Renaming the first column to a frees x_1. The second asks for x, which it holds itself, and
  // gets x_1, which frees x for the third.
  t->SetColNames(std::vector<std::string>{"a", "x", "x"});
  EXPECT_EQ(joined(t->ColNames()), "a,x_1,x");

  DataTableRef many = NewDataTable();
  // The table starts empty, so each name adds a column; the first is x and the 2000th is x_1999.
  many->SetColNames(std::vector<std::string>(2000, "x"));
  auto names = many->ColNames();
  EXPECT_EQ(names.front(), "x");
  EXPECT_EQ(names.back(), "x_1999");
}

TEST(DataTableColNames, NumbersLettersAndNames) {
  DataTableRef t = NewDataTable({named("p", vals(1)), named("q", vals(2)), named("r", vals(3))});
  t->SetColNameByNumber(-1, "p");
  EXPECT_EQ(joined(t->ColNames()), "p,q,p_1");
  // The column already holds p and the last one holds p_1, so the next free name is p_2.
  t->SetColNameByNumber(0, "p");
  EXPECT_EQ(joined(t->Headers()), "p_2,q,p_1");
  t->SetColNameByNumber(3, "x");
  EXPECT_EQ(lastWarning(*t), "SetColNameByNumber: Index out of bounds");
  t->SetColNameByIndex("1", "x");
  EXPECT_EQ(lastWarning(*t), "SetColNameByIndex: invalid column index: 1");
  // The letter d is valid but means column 3, one past the end, hence a different warning from
  // that for "1".
  t->SetColNameByIndex("d", "x");
  EXPECT_EQ(lastWarning(*t), "SetColNameByIndex: Index out of bounds");

  EXPECT_EQ(t->GetColIndexByNumber(-1), "C");
  EXPECT_EQ(t->GetColIndexByNumber(3), "");
  EXPECT_EQ(lastWarning(*t), "GetColIndexByNumber: Column number not found: 3, returning empty string");
  // The message shows the number after the column count was added: -5 + 3 = -2.
  EXPECT_EQ(t->GetColIndexByNumber(-5), "");
  EXPECT_EQ(lastWarning(*t), "GetColIndexByNumber: Column number not found: -2, returning empty string");
  // "aa" is the letter code after z, column 26. It is valid as letters, so the warning comes from
  // the look-up by number.
  EXPECT_EQ(t->GetColNameByIndex("aa"), "");
  EXPECT_EQ(lastWarning(*t), "GetColNameByNumber: index out of range");
  EXPECT_EQ(t->GetColNameByIndex("1"), "");
  EXPECT_EQ(lastWarning(*t), "GetColNameByIndex: invalid column index: 1");
  EXPECT_EQ(t->GetColNameByIndex("b"), "q");
  EXPECT_EQ(t->GetColIndexByName("q"), "B");
  EXPECT_EQ(t->GetColIndexByName("zz"), "");
  EXPECT_EQ(lastWarning(*t), "GetColIndexByName: Column name not found: zz, returning empty string");
  EXPECT_EQ(t->GetColNumberByName("zz"), -1);
  EXPECT_EQ(lastWarning(*t), "GetColNumberByName: Column name not found: zz, returning -1");

  // ChangeColName sets the name as given, without a suffix, so two columns can share one; the
  // look-up by name returns the first of them.
  t->ChangeColName("q", "p_1");
  EXPECT_EQ(joined(t->ColNames()), "p_2,p_1,p_1");
  EXPECT_EQ(t->GetColNumberByName("p_1"), 1);
}

TEST(DataTableColNames, NamesToFirstRowAndDrop) {
  DataTableRef t = NewDataTable({named("x", vals(1, 2)), unnamed(vals(3, 4))});
  t->ColNamesToFirstRow();
  // The names move into a new first row and the columns are left unnamed. The second column had no
  // name, so its new cell is an empty string.
  EXPECT_EQ(tableText(*t), "=[x 1 2]; =[ 3 4]");
  EXPECT_EQ(t->NumRows(), 3);
  DataTableRef empty = NewDataTable();
  empty->ColNamesToFirstRow();
  EXPECT_EQ(lastWarning(*empty), "ColNamesToFirstRow: No columns to set names");
  empty->DropColNames();
  EXPECT_EQ(lastWarning(*empty), "DropColNames: No columns to drop names");
  DataTableRef n = NewDataTable({named("x", vals(1))});
  n->DropColNames();
  EXPECT_EQ(joined(n->ColNames()), "");
}

TEST(DataTableRowNames, SetRowNameByIndex) {
  DataTableRef t = NewDataTable({unnamed(vals(1, 2, 3))});
  t->SetRowNameByIndex(-1, "last");
  EXPECT_EQ(rowNamesText(*t), ",,last");
  t->SetRowNameByIndex(3, "x");
  EXPECT_EQ(lastWarning(*t), "SetRowNameByIndex: Row index 3 is out of range, returning");
  // Here the message shows the index as the caller gave it, not after counting from the end.
  t->SetRowNameByIndex(-10, "x");
  EXPECT_EQ(lastWarning(*t), "SetRowNameByIndex: Row index -10 is out of range, returning");
  t->SetRowNameByIndex(0, "a");
  t->SetRowNameByIndex(1, "a");
  // Row 0 already holds a and row 1 holds a_1, so giving a once more yields a_2.
  t->SetRowNameByIndex(0, "a");
  EXPECT_EQ(rowNamesText(*t), "a_2,a_1,last");
  // The empty string takes the name away; it gets no suffix, and several rows can be without a
  // name.
  t->SetRowNameByIndex(2, "");
  EXPECT_EQ(rowNamesText(*t), "a_2,a_1,");
}

TEST(DataTableRowNames, SetRowNames) {
  struct Case {
    std::vector<std::string> before, names;
    std::string want;
  };
  // As with columns, swapping a and b gives b_1 and a, and rows without a new name lose theirs.
  // Surplus names are dropped, though: no rows are added for s and t.
  std::vector<Case> cases = {
      {{}, {"a", "a"}, "a,a_1,"},
      {{"a", "b", ""}, {"b", "a"}, "b_1,a,"},
      {{"a", "b", "c"}, {"x"}, "x,,"},
      {{}, {"p", "q", "r", "s", "t"}, "p,q,r"},
  };
  for (const auto& c : cases) {
    DataTableRef t = NewDataTable({unnamed(vals(1, 2, 3))});
    if (!c.before.empty()) t->SetRowNames(c.before);
    t->SetRowNames(c.names);
    EXPECT_EQ(rowNamesText(*t), c.want);
  }
}

// Naming many rows at once: names given once are bound as they are (in
// slices side by side); a name given twice makes the later row's unique
// against the names of the rows before it, as on a small table.
TEST(DataTableRowNames, SetRowNamesOnManyRows) {
  constexpr int kRows = 120000;
  std::vector<Value> cells(kRows, Value::Int(1));
  struct Case {
    std::vector<std::pair<int, std::string>> changed;  // row -> name given instead of "n<row>"
    std::vector<std::pair<int, std::string>> want;     // row -> name it ends with
  };
  // In the second case row 5 keeps n5, so row 100000 becomes n5_1. Row 110000 asks for exactly
  // that name, now taken, and ends as n5_1_1.
  std::vector<Case> cases = {
      {{}, {{0, "n0"}, {5, "n5"}, {119999, "n119999"}}},
      {{{100000, "n5"}, {110000, "n5_1"}, {7, ""}}, {{5, "n5"}, {100000, "n5_1"}, {110000, "n5_1_1"}, {7, ""}}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> names;
    for (int r = 0; r < kRows; ++r) names.push_back("n" + std::to_string(r));
    for (const auto& [r, n] : c.changed) names[size_t(r)] = n;
    DataTableRef t = NewDataTable({unnamed(cells)});
    t->SetRowNames(names);
    for (const auto& [r, n] : c.want) {
      EXPECT_EQ(t->GetRowNameByIndex(r).first, n) << r;
      // An empty name is not looked up, since it does not identify a row.
      if (!n.empty()) EXPECT_EQ(t->GetRowIndexByName(n), std::make_pair(int64_t(r), true)) << n;
    }
    EXPECT_EQ(t->GetRowIndexByName("n119998"), std::make_pair(int64_t(119998), true));
  }
}

TEST(DataTableRowNames, LookupsRenamesAndDrops) {
  DataTableRef t = NewDataTable({unnamed(vals(1, 2, 3))});
  EXPECT_EQ(t->GetRowIndexByName("m"), std::make_pair(int64_t(-1), false));
  EXPECT_EQ(lastWarning(*t), "GetRowIndexByName: Row name not found: m, returning -1");
  t->DropRowNames();
  EXPECT_EQ(lastWarning(*t), "DropRowNames: No row names to drop");
  // The earlier warnings are cleared so that the null checks below speak for the calls in between.
  t->ClearErr();
  t->SetRowNames(std::vector<std::string>{"", "m", "b"});
  EXPECT_EQ(rowNamesText(*t), ",m,b");
  // An index out of range is reported by the false in the pair, without a warning on the table.
  EXPECT_EQ(t->GetRowNameByIndex(7), std::make_pair(std::string(), false));
  EXPECT_EQ(t->GetRowNameByIndex(-2), std::make_pair(std::string("m"), true));
  EXPECT_EQ(t->Err(), nullptr);
  // A row name belongs to one row: giving b to row 1 takes it from row 2, which ends up unnamed.
  // ChangeColName, in contrast, leaves both columns with the name.
  t->ChangeRowName("m", "b");
  EXPECT_EQ(rowNamesText(*t), ",b,");
  t->ChangeRowName("zz", "q");
  EXPECT_EQ(rowNamesText(*t), ",b,");
  EXPECT_EQ(t->Err(), nullptr);
  t->ChangeRowName("b", "");
  EXPECT_EQ(rowNamesText(*t), ",,");
}

TEST(DataTableRowNames, RowNamesToFirstCol) {
  DataTableRef t = NewDataTable({named("a", vals(1, 2, 3)), named("b", vals(4, 5, 6))});
  t->SetRowNames(std::vector<std::string>{"r0", "", "r2"});
  t->RowNamesToFirstCol();
  // The names become an unnamed first column, the missing one an empty cell, seen as two spaces in
  // a row. The old columns move one place right, and the row names are cleared.
  EXPECT_EQ(tableText(*t), "=[r0  r2]; a=[1 2 3]; b=[4 5 6]");
  EXPECT_EQ(rowNamesText(*t), ",,");
}

TEST(DataTableName, GetAndSet) {
  DataTableRef t = NewDataTable();
  EXPECT_EQ(t->GetName(), "");
  // SetName returns the same table, so calls can be chained.
  EXPECT_EQ(t->SetName("sales").get(), t.get());
  EXPECT_EQ(t->GetName(), "sales");
}

}  // namespace
}  // namespace moxela
