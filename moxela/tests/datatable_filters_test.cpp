// Tests of the DataTable filters: views, new tables of rows, column copies,
// and views used from two threads at once.
#include <gtest/gtest.h>

#include <thread>

#include "moxela/tests/datatable_test_support.h"

namespace moxela {
namespace {

using namespace moxela::testing;

// Built anew on each call, so a test may change its table freely. Letters go by position: A is the
// column named "a".
DataTableRef abc() {
  DataTableRef t = NewDataTable({named("a", vals(1, 2, 3)), named("b", vals(4, 5, 6)), named("c", vals(7, 8, 9))});
  t->SetRowNames(std::vector<std::string>{"r0", "r1", "r2"});
  t->SetName("src");
  return t;
}

// Tells the empty result table from a view that merely has no columns. Such a view still carries
// details of its source, so FilterColsByColNameContains("zz") gives no columns and yet does not
// count as empty here.
bool isEmptyResult(DataTable& t) {
  bool out = false;
  t.atomicDo([&](DataTable& tt) {
    out = tt.columns().empty() && !tt.rowNameIndex() && tt.name().empty() && tt.GetCreationTimestamp() == 0;
  });
  return out;
}

TEST(DataTableFilters, ColumnViewsByLetters) {
  struct Case {
    std::function<DataTableRef(DataTable&)> filter;
    std::string cols;  // "" with empty = true means the empty result table
    bool empty;
  };
  // Letters match in either case and may lie past the last column: less than "Z" takes all three
  // columns, equal to "D" takes none. "1" is not a letter and gives the empty result. Names are
  // matched with their case, so "B" does not find "b".
  std::vector<Case> cases = {
      {[](DataTable& t) { return t.FilterColsByColIndexGreaterThan("B"); }, "c", false},
      {[](DataTable& t) { return t.FilterColsByColIndexGreaterThan("C"); }, "", true},
      {[](DataTable& t) { return t.FilterColsByColIndexLessThan("a"); }, "", true},
      {[](DataTable& t) { return t.FilterColsByColIndexLessThan("Z"); }, "a,b,c", false},
      {[](DataTable& t) { return t.FilterColsByColIndexLessThanOrEqualTo("B"); }, "a,b", false},
      {[](DataTable& t) { return t.FilterColsByColIndexGreaterThanOrEqualTo("b"); }, "b,c", false},
      {[](DataTable& t) { return t.FilterColsByColIndexEqualTo("c"); }, "c", false},
      {[](DataTable& t) { return t.FilterColsByColIndexEqualTo("D"); }, "", true},
      {[](DataTable& t) { return t.FilterColsByColIndexEqualTo("1"); }, "", true},
      {[](DataTable& t) { return t.FilterColsByColNameEqualTo("b"); }, "b", false},
      {[](DataTable& t) { return t.FilterColsByColNameEqualTo("B"); }, "", true},
      {[](DataTable& t) { return t.FilterColsByColNameContains(""); }, "a,b,c", false},
      {[](DataTable& t) { return t.FilterColsByColNameContains("zz"); }, "", false},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    DataTableRef t = abc();
    DataTableRef v = cases[i].filter(*t);
    EXPECT_EQ(isEmptyResult(*v), cases[i].empty) << i;
    EXPECT_EQ(joined(v->ColNames()), cases[i].cols) << i;
    // The empty result has no creation time to compare. A view leaves out the source's name "src"
    // but keeps its creation time.
    if (!cases[i].empty) {
      EXPECT_EQ(v->GetName(), "") << i;
      EXPECT_EQ(v->GetCreationTimestamp(), t->GetCreationTimestamp()) << i;
    }
  }
}

TEST(DataTableFilters, ViewsShareCellsAndRowNamesButNotTheColumnList) {
  DataTableRef t = abc();
  DataTableRef v = t->FilterColsByColIndexLessThanOrEqualTo("B");
  v->UpdateElement(0, "A", Value::Int(100));
  EXPECT_EQ(colText(*t, 0), "[100 2 3]");
  v->SetRowNameByIndex(1, "shared");
  EXPECT_EQ(rowNamesText(*t), "r0,shared,r2");
  // Dropping through the view shortens only the view's own list of columns; the cells and row
  // names written above went through to the source.
  std::vector<std::string> drop = {"A"};
  v->DropColsByIndex(drop);
  EXPECT_EQ(joined(t->ColNames()), "a,b,c");
  EXPECT_EQ(joined(v->ColNames()), "b");
}

// A view and its source used from two threads stay consistent (and race-free
// under the thread sanitizer): they serialise together.
TEST(DataTableFilters, ViewAndSourceFromTwoThreads) {
  DataTableRef t = NewDataTable({unnamed(vals(0)), unnamed(vals(0))});
  // The view holds column A alone, so the writer's appends go to the same column that the loop
  // below updates through the source.
  DataTableRef v = t->FilterColsByColIndexEqualTo("A");
  constexpr int kRounds = 2000;
  std::thread writer([&] {
    for (int i = 0; i < kRounds; ++i) v->AppendRowsFromDataList(std::vector<DataListRef>{unnamed(vals(i))});
  });
  for (int i = 0; i < kRounds; ++i) {
    t->UpdateElement(0, "A", Value::Int(i));
    t->SetRowNameByIndex(0, "n" + std::to_string(i % 7));
    (void)t->GetCol("A");
  }
  // The count is read only once the writer has ended. It must be the one starting cell plus 2000
  // appended ones, with none lost.
  writer.join();
  EXPECT_EQ(t->NumRows(), kRounds + 1);
}

TEST(DataTableFilters, FilterKeepsRowsWithASelectedCell) {
  DataTableRef t = NewDataTable({named("x", vals(5, 1)), named("y", vals(7, 2))});
  t->SetRowNames(std::vector<std::string>{"first", "second"});
  // Only the 5 in row 0 is selected. That keeps row 0, with its unselected 7 turned into nil, and
  // drops row 1, where no cell was selected. The result's columns have no names.
  DataTableRef f = t->FilterByCustomElement([](const Value& v) { return v.toInt() == 5; });
  EXPECT_EQ(tableText(*f), "=[5]; =[<nil>]");
  EXPECT_EQ(rowNamesText(*f), "first");
  // The new columns carry times of 0; the table keeps the source's.
  EXPECT_EQ(f->columns()[0]->GetCreationTimestamp(), 0);
  EXPECT_EQ(f->columns()[0]->GetLastModifiedTimestamp(), 0);
  EXPECT_EQ(f->GetCreationTimestamp(), t->GetCreationTimestamp());

  DataTableRef three = abc();
  DataTableRef g = three->FilterRowsByRowIndexGreaterThan(0);
  EXPECT_EQ(tableText(*g), "=[2 3]; =[5 6]; =[8 9]");
  EXPECT_EQ(rowNamesText(*g), "r1,r2");
  EXPECT_EQ(g->GetName(), "src");
  EXPECT_EQ(tableText(*three->FilterRowsByRowIndexLessThanOrEqualTo(0)), "=[1]; =[4]; =[7]");
  EXPECT_EQ(three->FilterRowsByRowIndexEqualTo(1)->NumRows(), 1);
  EXPECT_EQ(three->FilterRowsByRowIndexGreaterThanOrEqualTo(1)->NumRows(), 2);
  EXPECT_EQ(three->FilterRowsByRowIndexLessThan(1)->NumRows(), 1);

  // Every cell of a row is tested, with its row and letters.
  std::vector<std::string> calls;
  // Selecting one cell does not end the tests of its row: with true every time there are still 3 x
  // 3 = 9 calls, row by row.
  three->Filter([&](int64_t r, std::string_view l, const Value&) {
    calls.push_back(std::string(l) + std::to_string(r));
    return true;
  });
  EXPECT_EQ(joined(calls), "A0,B0,C0,A1,B1,C1,A2,B2,C2");
  EXPECT_EQ(NewDataTable()->Filter([](int64_t, std::string_view, const Value&) { return true; })->NumCols(), 0);
}

TEST(DataTableFilters, RowsExaminedFollowTheFirstColumn) {
  DataTableRef longer = NewDataTable({unnamed(vals(1, 2, 3)), unnamed(vals(4))});
  // The resize fixes the second column at one cell, whatever length it was built with. Rows 1 and
  // 2 have no cell there, and the result holds nil for them.
  longer->atomicDo([](DataTable& t) { t.columns()[1]->values().resize(1); });
  DataTableRef r = longer->FilterRows([](std::string_view, std::string_view, const Value&) { return true; });
  EXPECT_EQ(tableText(*r), "=[1 2 3]; =[4 <nil> <nil>]");

  DataTableRef shorter = NewDataTable({named("a", vals(1)), named("b", vals(4, 5, 6))});
  // With one cell in the first column only row 0 is examined, so the 5 and 6 in b are left out
  // although the test accepts everything.
  shorter->atomicDo([](DataTable& t) { t.columns()[0]->values().resize(1); });
  EXPECT_EQ(tableText(*shorter->FilterRows([](std::string_view, std::string_view, const Value&) { return true; })),
            "a=[1]; b=[4]");
  EXPECT_EQ(tableText(*shorter->FilterRows([](std::string_view, std::string_view, const Value&) { return false; })),
            "a=[]; b=[]");
  std::vector<std::string> seen;
  abc()->FilterRows([&](std::string_view l, std::string_view n, const Value& v) {
    if (v.toInt() == 5) seen.push_back(std::string(l) + ":" + std::string(n));
    return false;
  });
  EXPECT_EQ(joined(seen), "B:b");
}

TEST(DataTableFilters, ByRowName) {
  DataTableRef t = NewDataTable({named("a", vals(1, 2, 3))});
  EXPECT_TRUE(isEmptyResult(*t->FilterRowsByRowNameEqualTo("x")));
  t->SetRowNames(std::vector<std::string>{"xa", "", "xb"});
  DataTableRef one = t->FilterRowsByRowNameEqualTo("xb");
  EXPECT_EQ(tableText(*one), "=[3]");
  EXPECT_EQ(rowNamesText(*one), "xb");
  EXPECT_TRUE(isEmptyResult(*t->FilterRowsByRowNameEqualTo("zz")));

  DataTableRef both = t->FilterRowsByRowNameContains("x");
  EXPECT_EQ(tableText(*both), "a=[1 3]");
  EXPECT_EQ(rowNamesText(*both), "xa,xb");
  // The empty text is part of every name, yet the unnamed row 1 is not reported.
  EXPECT_EQ(rowNamesText(*t->FilterRowsByRowNameContains("")), "xa,xb");
  EXPECT_TRUE(isEmptyResult(*t->FilterRowsByRowNameContains("q")));
}

TEST(DataTableFilters, FilterColsCopiesWholeColumnsAndSharesRowNames) {
  DataTableRef t = NewDataTable({named("a", vals(1)), named("b", vals(2, 3, 4))});
  t->atomicDo([](DataTable& tt) { tt.columns()[0]->values().resize(1); });
  t->SetRowNameByIndex(0, "r0");
  std::vector<std::string> names;
  // In row 0 the first column's 1 fails and b's 2 passes. That takes the whole of b, with the 3
  // and 4 the test never saw.
  DataTableRef c = t->FilterCols([&](int64_t r, std::string_view name, const Value& v) {
    names.push_back(std::string(name));
    return v.toInt() == 2;
  });
  EXPECT_EQ(joined(names), "r0,r0");  // only row 0 is examined: the first column has one cell
  EXPECT_EQ(tableText(*c), "b=[2 3 4]");
  // The result's column A is a copy of the source's b, so writing 9 leaves the source's 2 alone.
  // Row names are not copied: the name given to row 1 through the result shows in the source too.
  c->UpdateElement(0, "A", Value::Int(9));
  EXPECT_EQ(colText(*t, 1), "[2 3 4]");
  c->SetRowNameByIndex(1, "shared");
  EXPECT_EQ(rowNamesText(*t), "r0,shared,");
  EXPECT_TRUE(isEmptyResult(*t->FilterCols([](int64_t, std::string_view, const Value&) { return false; })));
  EXPECT_TRUE(isEmptyResult(*NewDataTable()->FilterCols([](int64_t, std::string_view, const Value&) { return true; })));
}

}  // namespace
}  // namespace moxela
