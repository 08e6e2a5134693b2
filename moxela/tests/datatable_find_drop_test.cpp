// Tests of the DataTable searches and of dropping columns and rows.
#include <gtest/gtest.h>

#include "moxela/tests/datatable_test_support.h"

namespace moxela {
namespace {

using namespace moxela::testing;

// Columns of lengths 3 and 5.
DataTableRef ragged() {
  DataTableRef t = NewDataTable({unnamed(vals(1, 2, 3)), unnamed(vals(4, Value(), 6, Value(), 8))});
  // The second column has real nils in rows 1 and 3, while the first has no cell at all in rows 3
  // and 4. The searches and drops below depend on that difference.
  t->atomicDo([](DataTable& tt) { tt.columns()[0]->values().resize(3); });
  return t;
}

std::string ints(const std::vector<int64_t>& v) {
  std::string out;
  for (size_t i = 0; i < v.size(); ++i) out += (i ? "," : "") + std::to_string(v[i]);
  return out;
}

TEST(DataTableFind, RowSearches) {
  DataTableRef t = ragged();
  // With no values asked for every row matches, and the rows run to the end of the longer column:
  // five, not three.
  EXPECT_EQ(ints(t->FindRowsIfContainsAll({})), "0,1,2,3,4");

  DataTableRef k = NewDataTable({unnamed(vals(1.0, kNaN64, "ab", 1)), unnamed(vals(2, 3, kNaN64, "b"))});
  // The type counts as well as the number, so the float 1.0 in row 0 does not match the int 1. NaN
  // differs between the searches: FindRowsIfContains finds it, FindRowsIfContainsAll does not.
  EXPECT_EQ(ints(k->FindRowsIfContains(Value::Int(1))), "3");
  EXPECT_EQ(ints(k->FindRowsIfContains(kNaN64)), "1,2");
  EXPECT_EQ(ints(k->FindRowsIfContainsAll(vals(kNaN64))), "");
  EXPECT_EQ(ints(k->FindRowsIfContainsAll(vals(1, "b"))), "3");
  EXPECT_EQ(ints(k->FindRowsIfAnyElementContainsSubstring("b")), "2,3");
  // Rows without any text are reported whatever the pattern.
  EXPECT_EQ(ints(k->FindRowsIfAllElementsContainSubstring("zzz")), "0,1");
  // Only texts are judged: rows 0 and 1 have none, and the texts "ab" and "b" in rows 2 and 3 both
  // contain the pattern.
  EXPECT_EQ(ints(k->FindRowsIfAllElementsContainSubstring("b")), "0,1,2,3");
}

TEST(DataTableFind, ColumnSearches) {
  DataTableRef t = NewDataTable({unnamed(vals(1, "x")), unnamed(vals(5, "xy")), unnamed(vals(1.0, Value()))});
  EXPECT_EQ(joined(t->FindColsIfContains(Value::Int(5))), "B");
  // The search leaves its outcome on the columns themselves: those without a 5 carry an error, and
  // B, where it was found, has none.
  t->atomicDo([](DataTable& tt) {
    EXPECT_EQ(tt.columns()[0]->Err()->Message, "Value not found, returning nil.");
    EXPECT_EQ(tt.columns()[1]->Err(), nullptr);
    EXPECT_EQ(tt.columns()[2]->Err()->Message, "Value not found, returning nil.");
  });
  EXPECT_EQ(joined(t->FindColsIfContainsAll(vals(1, "x"))), "A");
  EXPECT_EQ(joined(t->FindColsIfContainsAll({})), "A,B,C");
  EXPECT_EQ(joined(t->FindColsIfAnyElementContainsSubstring("y")), "B");
  EXPECT_EQ(joined(t->FindColsIfAllElementsContainSubstring("")), "A,B,C");
  // A fails because of "x"; C passes because it holds no text.
  EXPECT_EQ(joined(t->FindColsIfAllElementsContainSubstring("y")), "B,C");

  std::vector<DataListRef> many;
  for (int i = 0; i < 27; ++i) many.push_back(unnamed(vals(i)));
  // Column 25 is Z, so number 26, the 27th column, is AA.
  EXPECT_EQ(joined(NewDataTable(many)->FindColsIfContains(Value::Int(26))), "AA");
}

TEST(DataTableDrop, Columns) {
  auto three = [] { return NewDataTable({named("a", vals(1)), named("b", vals(2)), named("a", vals(3))}); };
  // "b" and "B" are the same column, which is dropped once; ZZ lies past the end and is ignored.
  // The second column named "a" had become "a_1" when the table was built.
  std::vector<std::string> letters = {"b", "B", "ZZ"};
  EXPECT_EQ(joined(three()->DropColsByIndex(letters)->ColNames()), "a,a_1");
  // A repeated number drops one column. A negative one is ignored here, whereas DropRowsByIndex
  // counts it from the end.
  std::vector<int64_t> twice = {1, 1}, neg = {-1};
  EXPECT_EQ(three()->DropColsByNumber(twice)->NumCols(), 2);
  EXPECT_EQ(three()->DropColsByNumber(neg)->NumCols(), 3);
  std::vector<std::string> names = {"a", "A", "zz"};
  EXPECT_EQ(joined(three()->DropColsByName(names)->ColNames()), "b,a_1");

  // Each drop works on a clone, so it starts from all six columns. The int32 column survives both
  // DropColsContainNumber and the search for the int 1.
  DataTableRef kinds = NewDataTable({named("int", vals(1)), named("i32", {Value::Int32(1)}), named("f", vals(2.5)),
                                     named("s", vals("#N/A")), named("n", {Value()}), named("nan", {kNaN64})});
  EXPECT_EQ(joined(kinds->Clone()->DropColsContainNumber()->ColNames()), "i32,s,n");  // NaN is a float64
  EXPECT_EQ(joined(kinds->Clone()->DropColsContainString()->ColNames()), "int,i32,f,n,nan");
  EXPECT_EQ(joined(kinds->Clone()->DropColsContainExcelNA()->ColNames()), "int,i32,f,n,nan");
  EXPECT_EQ(joined(kinds->Clone()->DropColsContainNil()->ColNames()), "int,i32,f,s,nan");
  EXPECT_EQ(joined(kinds->Clone()->DropColsContainNaN()->ColNames()), "int,i32,f,s,n");
  EXPECT_EQ(joined(kinds->Clone()->DropColsContain(vals(kNaN64, 1))->ColNames()), "i32,f,s,n");
}

TEST(DataTableDrop, RowsByIndex) {
  struct Case {
    std::vector<int64_t> rows;
    std::string cells, names;
  };
  // Negative rows count from the end: with five rows, -1 is row 4, so {-1, 0} leaves rows 1 to 3.
  // -10 is still below zero after adding five and is ignored, and a repeated row is removed once.
  // All positions refer to the table before the drop.
  std::vector<Case> cases = {
      {{-1, 0}, "[1 2 3]", "r1,r2,r3"},
      {{-2, -1}, "[0 1 2]", "r0,r1,r2"},
      {{-10, 2}, "[0 1 3 4]", "r0,r1,r3,r4"},
      {{1, 1}, "[0 2 3 4]", "r0,r2,r3,r4"},
      {{}, "[0 1 2 3 4]", "r0,r1,r2,r3,r4"},
  };
  for (const auto& c : cases) {
    DataTableRef t = NewDataTable({unnamed(vals(0, 1, 2, 3, 4))});
    t->SetRowNames(std::vector<std::string>{"r0", "r1", "r2", "r3", "r4"});
    t->DropRowsByIndex(c.rows);
    EXPECT_EQ(colText(*t, 0), c.cells);
    EXPECT_EQ(rowNamesText(*t), c.names);
  }
}

// Dropping many rows in one pass leaves the row-name index exactly as one
// removal per row would.
TEST(DataTableDrop, RowsByIndexKeepsIndexStateOfSequentialRemoval) {
  DataTableRef t = NewDataTable({unnamed(vals(0, 1, 2, 3, 4, 5, 6))});
  t->SetRowNames(std::vector<std::string>{"a", "", "c", "d", "", "f", "g"});
  t->SetRowNameByIndex(3, "");  // d's id goes on the freed stack
  internal::core::BiIndex expected;
  t->atomicDo([&](DataTable& tt) { expected = tt.rowNameIndex()->Clone(); });
  std::vector<int64_t> rows = {5, 0, 3};
  int64_t removed = 0;
  // Each removal shifts the later rows up by one, so the positions are corrected by the number
  // already removed: 0, then 3 - 1 = 2, then 5 - 2 = 3.
  for (int64_t r : std::vector<int64_t>{0, 3, 5}) expected.DeleteAndShift(r - removed++);
  t->DropRowsByIndex(rows);
  t->atomicDo([&](DataTable& tt) {
    EXPECT_EQ(tt.rowNameIndex()->nextID(), expected.nextID());
    EXPECT_EQ(tt.rowNameIndex()->freed(), expected.freed());
  });
  EXPECT_EQ(rowNamesText(*t), ",c,,g");
}

// Large enough for the columns to be compacted side by side.
TEST(DataTableDrop, RowsByIndexOnALargeTable) {
  std::vector<Value> a, b;
  std::vector<int64_t> drop;
  for (int i = 0; i < 150000; ++i) {
    a.push_back(Value::Int(i));
    b.push_back(Value::String("s" + std::to_string(i)));
    if (i % 3 == 0) drop.push_back(i);
  }
  DataTableRef t = NewDataTable({named("a", a), named("b", b)});
  DataTableRef before = t->Clone();
  t->DropRowsByIndex(drop);
  // Rows 0, 3, 6 and so on are gone, a third of 150000. The survivors begin 1, 2, 4, so row 2 now
  // holds "s4".
  EXPECT_EQ(t->NumRows(), 100000);
  EXPECT_EQ(govalue::fmt::toString(t->GetElement(0, "A")), "1");
  EXPECT_EQ(govalue::fmt::toString(t->GetElement(-1, "B")), "s149999");
  EXPECT_EQ(govalue::fmt::toString(t->GetElement(2, "B")), "s4");
  // The columns keep one word per cell; the copy keeps every text.
  t->atomicDo([](DataTable& tt) {
    for (auto& c : tt.columns()) EXPECT_TRUE(c->store().compact());
  });
  // Releasing the table must not take the clone's texts with it, not even "s3", whose row was
  // dropped from the table.
  t = nullptr;
  EXPECT_EQ(govalue::fmt::toString(before->GetElement(3, "B")), "s3");
  EXPECT_EQ(before->NumRows(), 150000);
}

TEST(DataTableDrop, RowsByName) {
  DataTableRef t = NewDataTable({unnamed(vals(0, 1, 2, 3))});
  t->SetRowNames(std::vector<std::string>{"a", "b", "c", "d"});
  ClearErrors();
  std::vector<std::string> names = {"c", "nope", "a"};
  t->DropRowsByName(names);
  EXPECT_EQ(colText(*t, 0), "[1 3]");
  EXPECT_EQ(rowNamesText(*t), "b,d");
  EXPECT_EQ(lastWarning(*t), "DropRowsByName: Row name 'nope' does not exist");
  // The first "b" removes the row, so the second no longer finds the name and warns. Repeated
  // positions in DropRowsByIndex simply count once.
  std::vector<std::string> again = {"b", "b"};
  t->DropRowsByName(again);
  EXPECT_EQ(lastWarning(*t), "DropRowsByName: Row name 'b' does not exist");
  EXPECT_EQ(rowNamesText(*t), "d");
}

TEST(DataTableDrop, RowsByContent) {
  auto make = [] {
    DataTableRef t = NewDataTable({unnamed(vals(1, "#N/A", 3, kNaN64, 5)), unnamed(vals("x", 2, "#n/a", 4, Value()))});
    t->SetRowNames(std::vector<std::string>{"r0", "r1", "r2", "r3", "r4"});
    return t;
  };
  struct Case {
    std::function<void(DataTable&)> drop;
    std::string want, names;
  };
  // "#N/A" is matched with its case, so row r2 with "#n/a" stays. Every row has an int in one of
  // its columns, so DropRowsContainNumber empties the table. For DropRowsContain one of the values
  // is enough: 3 removes r2 and 4 removes r3.
  std::vector<Case> cases = {
      {[](DataTable& t) { t.DropRowsContainExcelNA(); }, "=[1 3 NaN 5]; =[x #n/a 4 <nil>]", "r0,r2,r3,r4"},
      {[](DataTable& t) { t.DropRowsContainNaN(); }, "=[1 #N/A 3 5]; =[x 2 #n/a <nil>]", "r0,r1,r2,r4"},
      {[](DataTable& t) { t.DropRowsContainNil(); }, "=[1 #N/A 3 NaN]; =[x 2 #n/a 4]", "r0,r1,r2,r3"},
      {[](DataTable& t) { t.DropRowsContainNumber(); }, "=[]; =[]", ""},
      {[](DataTable& t) { t.DropRowsContainString(); }, "=[NaN 5]; =[4 <nil>]", "r3,r4"},
      {[](DataTable& t) { t.DropRowsContain(vals(3, 4)); }, "=[1 #N/A 5]; =[x 2 <nil>]", "r0,r1,r4"},
  };
  for (const auto& c : cases) {
    DataTableRef t = make();
    c.drop(*t);
    EXPECT_EQ(tableText(*t), c.want);
    EXPECT_EQ(rowNamesText(*t), c.names);
  }
  // Missing cells are not nil.
  DataTableRef r = ragged();
  // Rows 1 and 3 go because of the nils in the second column. Row 4 lacks a cell in the first
  // column but stays, which keeps the 8.
  r->DropRowsContainNil();
  EXPECT_EQ(tableText(*r), "=[1 3]; =[4 6 8]");
}

TEST(DataTableDrop, EveryDropRefreshesTheTime) {
  DataTableRef t = NewDataTable({unnamed(vals(1))});
  t->atomicDo([](DataTable& tt) { tt.setTimestamps(5, 5); });
  // The only cell is an int, so no row is dropped, and the time must still move on from 5.
  t->DropRowsContainString();
  EXPECT_GT(t->GetLastModifiedTimestamp(), 5);
}

}  // namespace
}  // namespace moxela
