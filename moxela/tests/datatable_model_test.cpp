// Tests of the DataTable model: construction, column adoption, unique names,
// warnings, row-name remapping and the four append operations.
#include <gtest/gtest.h>

#include <thread>

#include "govalue/methods.h"
#include "moxela/tests/datatable_test_support.h"

namespace moxela {
namespace {

using namespace moxela::testing;

// Builds small tables from lists, runs one operation on them and compares the cells, names or last
// warning, usually as rendered text, with what is expected. Tests of the table's inner parts go
// through atomicDo, whose callback gets the table itself and can reach its columns and row-name
// index directly. Some use that access to set up states such as a short column before they call a
// public method. The append tests often reuse one table, so a later expectation builds on the rows
// added before it.
TEST(DataTableModel, NewTableWithoutLists) {
  DataTableRef t = NewDataTable();
  EXPECT_EQ(t->NumCols(), 0);
  EXPECT_EQ(t->NumRows(), 0);
  EXPECT_EQ(t->GetCreationTimestamp(), t->GetLastModifiedTimestamp());
  EXPECT_EQ(t->Err(), nullptr);
  t->atomicDo([](DataTable& tt) {
    ASSERT_NE(tt.rowNameIndex(), nullptr);
    EXPECT_EQ(tt.rowNameIndex()->Len(), 0);
  });
}

// The second x clashes with the first and becomes x_1, and its single cell is padded with nils to
// the three rows of the longest list. Both changes belong to the table's column alone: the list
// passed in must keep its length of 1 and its name x.
TEST(DataTableModel, AdoptionMakesNamesUniqueAndPads) {
  DataListRef a = named("x", vals(1, 2, 3));
  DataListRef b = named("x", vals(4));
  DataTableRef t = NewDataTable({a, b});
  EXPECT_EQ(tableText(*t), "x=[1 2 3]; x_1=[4 <nil> <nil>]");
  EXPECT_EQ(b->Len(), 1);
  EXPECT_EQ(b->GetName(), "x");
}

// A later change of the given list never reaches the table, nor the reverse.
TEST(DataTableModel, AdoptedColumnIsIndependentOfTheList) {
  DataListRef a = named("a", vals(1, 2));
  DataTableRef t = NewDataTable({a});
  a->Update(0, Value::Int(9));
  a->Append(vals(3));
  EXPECT_EQ(colText(*t, 0), "[1 2]");
  // The letter A picks the first column by position. The list must still show 2 in that place
  // afterwards, next to its own changes 9 and 3.
  t->UpdateElement(1, "A", Value::Int(7));
  EXPECT_EQ(render(a->Data()), "[9 2 3]");
}

// A free name comes back as it is, otherwise the lowest free suffix counting from 1 is added, so x
// beside x and x_2 gives x_1. The suffix goes on the whole name, which turns a taken x_1 into
// x_1_1 and not x_2. An empty name may repeat and gets no suffix.
TEST(DataTableModel, SafeColNameCases) {
  struct Case {
    std::vector<std::string> existing;
    std::string name, want;
  };
  std::vector<Case> cases = {
      {{"x", "x_1"}, "x", "x_2"},
      {{"x_1"}, "x", "x"},
      {{""}, "", ""},
      {{"x", "x_2"}, "x", "x_1"},
      {{"x_1", "x"}, "x_1", "x_1_1"},
  };
  for (const auto& c : cases) {
    DataTableRef t = NewDataTable();
    t->atomicDo([&](DataTable& tt) {
      for (const auto& n : c.existing) {
        DataListRef l = NewDataList();
        l->setName(n);
        // Pushing into columns() directly puts the existing names in place without the renaming
        // that adoption does.
        tt.columns().push_back(l);
      }
      EXPECT_EQ(tt.safeColName(c.name), c.want);
    });
  }
}

// Each name must be set in the index before the next one is asked for, because that is what makes
// it taken: three requests for a then give a, a_1 and a_2. Hints carry over from call to call, so
// they have to be cleared once a name is freed.
TEST(DataTableModel, SafeRowNameWithHintsStaysExact) {
  DataTableRef t = NewDataTable({unnamed(vals(1, 2, 3, 4, 5))});
  t->atomicDo([](DataTable& tt) {
    DataTable::RowNameHints hints;
    auto& idx = tt.ensureRowNames();
    idx.Set(0, tt.safeRowName("a", &hints));
    idx.Set(1, tt.safeRowName("a", &hints));
    idx.Set(2, tt.safeRowName("a", &hints));
    EXPECT_EQ(idx.Get(2).first, "a_2");
    // Freeing a_1 must make it the next candidate again once hints are cleared.
    idx.DeleteByID(1);
    hints.clear();
    EXPECT_EQ(tt.safeRowName("a", &hints), "a_1");
  });
}

// Reading row 5 of a one-row table does not throw; it leaves a warning that Err returns until
// ClearErr removes it. ClearErr hands back the same table, so calls can be chained.
TEST(DataTableModel, WarningsBecomeTheLastError) {
  DataTableRef t = NewDataTable({unnamed(vals(1))});
  t->GetRow(5);
  ErrorInfoRef e = t->Err();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->PackageName, "DataTable");
  EXPECT_EQ(e->FuncName, "GetRow");
  EXPECT_EQ(e->Level, LogLevelWarning);
  EXPECT_EQ(e->Message, "Row index is out of range, returning nil");
  EXPECT_EQ(t->ClearErr().get(), t.get());
  EXPECT_EQ(t->Err(), nullptr);
}

// Remapping moves names only and leaves the cells alone, so the table still has three rows and the
// last one ends up without a name. With flags, one for each old row, dropping b moves c up from
// row 2 to row 1.
TEST(DataTableModel, RemapRowNames) {
  DataTableRef t = NewDataTable({unnamed(vals(1, 2, 3))});
  t->SetRowNames(std::vector<std::string>{"a", "b", "c"});
  t->atomicDo([](DataTable& tt) { tt.remapRowNames({true, false, true}); });
  EXPECT_EQ(rowNamesText(*t), "a,c,");

  t->DropRowNames();
  t->SetRowNames(std::vector<std::string>{"a", "b", "c"});
  // Here the list gives the old row for each new position: {2, 0} puts c first and a second, and
  // b, which is not listed, is lost.
  t->atomicDo([](DataTable& tt) { tt.remapRowNamesByIndices(std::vector<int64_t>{2, 0}); });
  EXPECT_EQ(rowNamesText(*t), "c,a,");
}

TEST(DataTableModel, ContainsSubstring) {
  EXPECT_TRUE(containsSubstring("abc", ""));
  EXPECT_TRUE(containsSubstring("", ""));
  EXPECT_FALSE(containsSubstring("ab", "abc"));
  // A match that ends at the last character must be found too.
  EXPECT_TRUE(containsSubstring("abc", "bc"));
}

// Each list becomes one row, its i-th value going to column i. The row 3 4 5 needs a third column,
// which gets a nil for the row already there, and the shorter row 6 is filled up with nils. An
// unnamed list leaves its row name empty, while a second r becomes r_1.
TEST(DataTableAppend, RowsFromListsGrowColumnsAndNameRows) {
  DataTableRef t = NewDataTable();
  t->AppendRowsFromDataList(std::vector<DataListRef>{named("r", vals(1, 2))});
  EXPECT_EQ(columnForms(*t), "cc");  // columns of one type stay compact as rows arrive
  EXPECT_EQ(tableText(*t), "=[1]; =[2]");
  EXPECT_EQ(rowNamesText(*t), "r");
  t->AppendRowsFromDataList(std::vector<DataListRef>{unnamed(vals(3, 4, 5)), named("r", vals(6))});
  EXPECT_EQ(tableText(*t), "=[1 3 6]; =[2 4 <nil>]; =[<nil> 5 <nil>]");
  EXPECT_EQ(rowNamesText(*t), "r,,r_1");
}

// The first row keeps the plain name, so from then on the suffix equals the row's index, up to
// r_4999 in the last of the 5000 rows.
TEST(DataTableAppend, ManyRowsOfOneNameGetSuffixesInOrder) {
  std::vector<DataListRef> rows;
  for (int i = 0; i < 5000; ++i) rows.push_back(named("r", vals(i)));
  DataTableRef t = NewDataTable();
  t->AppendRowsFromDataList(rows);
  EXPECT_EQ(columnForms(*t), "c");
  auto names = t->RowNames();
  EXPECT_EQ(names[0], "r");
  EXPECT_EQ(names[1], "r_1");
  EXPECT_EQ(names[4999], "r_4999");
}

TEST(DataTableAppend, RowOnRaggedTablePadsShortColumns) {
  DataTableRef t = NewDataTable({unnamed(vals(1, 2, 3))});
  t->AppendCols(std::vector<DataListRef>{unnamed(vals(9))});
  // Cutting the second column to one cell makes the table ragged. The append must pad it to three
  // rows first, or y would land in row 1 instead of beside x in row 3.
  t->atomicDo([](DataTable& tt) { tt.columns()[1]->values().resize(1); });
  t->AppendRowsFromDataList(std::vector<DataListRef>{unnamed(vals("x", "y"))});
  EXPECT_EQ(tableText(*t), "=[1 2 3 x]; =[9 <nil> <nil> y]");
}

// Keys are column letters in either case, not names: b addresses the second column, which does not
// exist yet and is created without a name.
TEST(DataTableAppend, RowsByColIndex) {
  DataTableRef t = NewDataTable({named("a", vals(1))});
  t->AppendRowsByColIndex(std::vector<RowValueMap>{{{"b", Value::Int(2)}, {"a", Value::Int(3)}}});
  EXPECT_EQ(tableText(*t), "a=[1 3]; =[<nil> 2]");
  // Sorted keys let consecutive new letters work within one map.
  t->AppendRowsByColIndex(std::vector<RowValueMap>{{{"D", Value::Int(5)}, {"C", Value::Int(4)}}});
  EXPECT_EQ(tableText(*t), "a=[1 3 <nil>]; =[<nil> 2 <nil>]; =[<nil> <nil> 4]; =[<nil> <nil> 5]");
  // Letters two places out add one empty column and store nothing.
  t->AppendRowsByColIndex(std::vector<RowValueMap>{{{"G", Value::Int(7)}}});
  // The table had columns A to D, so the added one is the fifth. The row itself is still appended,
  // which gives this column four nil cells.
  EXPECT_EQ(t->NumCols(), 5);
  EXPECT_EQ(colText(*t, 4), "[<nil> <nil> <nil> <nil>]");
}

TEST(DataTableAppend, RowsByColName) {
  DataTableRef t = NewDataTable({named("x", vals(1)), named("y", vals(2))});
  // Renaming does not make names unique, so two columns are now called x. The value for x goes to
  // the first of them and the second gets a nil.
  t->ChangeColName("y", "x");
  t->AppendRowsByColName(std::vector<RowValueMap>{{{"x", Value::Int(3)}, {"score", Value::Int(4)}}});
  EXPECT_EQ(columnForms(*t), "cgg");
  EXPECT_EQ(tableText(*t), "x=[1 3]; x=[2 <nil>]; score=[<nil> 4]");
}

// A nil list from a script is a Go panic for the caller, and the table stays usable.
TEST(DataTableModel, NilListsPanicInsteadOfCrashing) {
  DataTableRef t = NewDataTable({named("x", vals(1))});
  std::vector<DataListRef> withNil = {named("y", vals(2)), DataListRef()};
  EXPECT_THROW(NewDataTable(withNil), govalue::GoPanic);
  // The valid list y comes before the nil one, yet the table must still hold only x afterwards: a
  // failing call adds nothing.
  EXPECT_THROW(t->AppendCols(withNil), govalue::GoPanic);
  EXPECT_THROW(t->AppendRowsFromDataList(std::vector<DataListRef>{DataListRef()}), govalue::GoPanic);
  EXPECT_THROW(t->UpdateCol("A", DataListRef()), govalue::GoPanic);
  EXPECT_THROW(t->UpdateRow(0, DataListRef()), govalue::GoPanic);
  EXPECT_EQ(tableText(*t), "x=[1]");
  // The append runs on a second thread because a lock left held by this thread after the failed
  // calls would block it there.
  std::thread other([&] { t->AppendRowsFromDataList(std::vector<DataListRef>{unnamed(vals(2))}); });
  other.join();
  EXPECT_EQ(tableText(*t), "x=[1 2]");
}

TEST(DataTableAppend, NoArgumentsChangeNoCell) {
  DataTableRef t = NewDataTable({named("x", vals(1))});
  t->AppendCols({});
  t->AppendRowsFromDataList({});
  t->AppendRowsByColIndex({});
  t->AppendRowsByColName({});
  EXPECT_EQ(tableText(*t), "x=[1]");
}

}  // namespace
}  // namespace moxela
