// Tests of whole-table operations: export, counts, size, mean, transpose,
// clone and Map.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "govalue/errors.h"
#include "govalue/methods.h"
#include "moxela/tests/datatable_test_support.h"

namespace moxela {
namespace {

using namespace moxela::testing;

// Each test builds a small table with the support helpers, runs one whole-table operation and
// compares the result with expected values, often as rendered text. Through atomicDo the tests
// reach the column objects themselves, and by shortening or renaming a column there they set up
// ragged tables and repeated names. Other tests use big tables, where the work is split up, and
// check chosen cells by numbers that encode their position. Several also check which object was
// touched: the table itself, a copy, or a column someone else still holds.
TEST(DataTableWhole, DataKeysAndLiveStorage) {
  DataTableRef t = NewDataTable({named("x", vals(1)), unnamed(vals(2)), named("x", vals(3))});
  // Setting the name on the column object gives two columns the name "x". Data keys by name, so
  // the later column wins: "x" holds [3], the unnamed column goes under its letters "B", and two
  // entries remain.
  t->atomicDo([](DataTable& tt) { tt.columns()[2]->setName("x"); });
  ColumnMap byName = t->Data();
  ASSERT_EQ(byName.size(), 2u);
  EXPECT_EQ(render(byName["x"]->values()), "[3]");
  EXPECT_EQ(render(byName["B"]->values()), "[2]");
  // A single false asks for keys by letters, which cannot clash, so all three columns come back.
  bool f = false;
  ColumnMap byLetters = t->ToMap(std::span<const bool>(&f, 1));
  EXPECT_EQ(byLetters.size(), 3u);
  bool two[] = {true, false};
  EXPECT_TRUE(t->Data(two).empty());
  EXPECT_EQ(lastWarning(*t), "Data: Too many arguments, returning empty map");

  // The map refers to the table's own columns, so a write through it shows up in the table.
  // To2DSlice returns copied cells, so the same kind of write must leave the table at [1].
  byName["B"]->values()[0] = Value::Int(20);
  EXPECT_EQ(colText(*t, 1), "[20]");
  auto rows = t->To2DSlice();
  rows[0][0] = Value::Int(99);
  EXPECT_EQ(colText(*t, 0), "[1]");
}

TEST(DataTableWhole, To2DSliceOfRaggedTable) {
  DataTableRef t = NewDataTable({unnamed(vals(1, 2)), unnamed(vals(3, 4))});
  // The second column now ends one row before the first; the export fills the gap with nil instead
  // of shortening the row.
  t->atomicDo([](DataTable& tt) { tt.columns()[1]->values().resize(1); });
  auto rows = t->To2DSlice();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(render(rows[1]), "[2 <nil>]");
  EXPECT_TRUE(NewDataTable()->To2DSlice().empty());
}

TEST(DataTableWhole, CountAndCounter) {
  EXPECT_EQ(NewDataTable()->Count(Value::Int(1)), 0);
  DataTableRef t = NewDataTable({unnamed(vals(1, 1.0, "1")), unnamed(vals(1, Value(), kNaN64))});
  // Values match by type as well as number: the integer 1 is found once in each column, while 1.0
  // and "1" do not count.
  EXPECT_EQ(t->Count(Value::Int(1)), 2);
  // Count finds a NaN when asked for one, although NaN compares unequal to itself.
  EXPECT_EQ(t->Count(kNaN64), 1);
  // Five cells give four entries, because only the integer 1 repeats; its count of 2 stands first.
  auto counter = NewDataTable({unnamed(vals(1, 1.0, "1", Value(), 1))})->Counter();
  ASSERT_EQ(counter.size(), 4u);
  EXPECT_EQ(counter[0].second, 2);
  EXPECT_EQ(counter[3].second, 1);
  // Counter differs from Count here: two NaN cells stay two separate entries.
  auto nans = NewDataTable({unnamed(vals(kNaN64, kNaN64))})->Counter();
  EXPECT_EQ(nans.size(), 2u);
}

TEST(DataTableWhole, SizeAndMean) {
  DataTableRef t = NewDataTable({unnamed(vals(1, 2, 3))});
  t->AppendCols(std::vector<DataListRef>{unnamed(vals(1, 2, 3, 4, 5))});
  // Leaves three cells beside a column of five, so the expected row count of 5 has to come from
  // the longest column, not the first.
  t->atomicDo([](DataTable& tt) { tt.columns()[0]->values().resize(3); });
  EXPECT_EQ(t->Size(), std::make_pair(int64_t(5), int64_t(2)));
  EXPECT_EQ(t->NumRows(), 5);
  EXPECT_EQ(t->NumCols(), 2);

  EXPECT_DOUBLE_EQ(NewDataTable({unnamed(vals(1, 2)), unnamed(vals(3, 4))})->Mean().toFloat(), 2.5);
  // One text cell must not turn the mean into NaN. The expected 1.5 is also not the 2 that
  // averaging just 1, 2 and 3 would give, and the text column is left with an error from "Sum".
  DataTableRef m = NewDataTable({unnamed(vals(1, 2)), unnamed(vals(3, "a"))});
  EXPECT_DOUBLE_EQ(m->Mean().toFloat(), 1.5);
  m->atomicDo([](DataTable& tt) { EXPECT_EQ(tt.columns()[1]->Err()->FuncName, "Sum"); });
  EXPECT_TRUE(std::isnan(NewDataTable()->Mean().toFloat()));
  EXPECT_TRUE(std::isnan(NewDataTable({unnamed(vals("a"))})->Mean().toFloat()));
}

TEST(DataTableWhole, Transpose) {
  DataTableRef t = NewDataTable({named("a", vals(1, 2, 3)), named("b", vals(4, 5, 6))});
  t->SetRowNames(std::vector<std::string>{"r0", "r1", "r2"});
  t->SetName("T");
  // Transpose works in place and returns the same table. Row names become column names and the
  // reverse, while the table's own name stays.
  DataTableRef same = t->Transpose();
  EXPECT_EQ(same.get(), t.get());
  EXPECT_EQ(tableText(*t), "r0=[1 4]; r1=[2 5]; r2=[3 6]");
  EXPECT_EQ(rowNamesText(*t), "a,b");
  EXPECT_EQ(t->GetName(), "T");

  // Columns of one and three cells give three result columns, one per source row. Rows 1 and 2
  // lack a first cell, so nil takes its place, and the unnamed column yields an empty row name.
  DataTableRef r = NewDataTable({unnamed(vals(7))});
  r->AppendCols(std::vector<DataListRef>{named("x", vals(1, 2, 3))});
  r->atomicDo([](DataTable& tt) { tt.columns()[0]->values().resize(1); });
  r->Transpose();
  EXPECT_EQ(tableText(*r), "=[7 1]; =[<nil> 2]; =[<nil> 3]");
  EXPECT_EQ(rowNamesText(*r), ",x");
}

// Large enough to be copied on several threads; one column is also held
// elsewhere, so it is copied while the others give their cells up.
TEST(DataTableWhole, TransposeOfALargeTable) {
  std::vector<DataListRef> cols;
  for (int c = 0; c < 300; ++c) {
    std::vector<Value> v;
    // Each value tells its origin: row 404 of column 7 holds 404007. Column 7 has 405 cells and
    // the others 400, so the table is ragged as well as large.
    for (int r = 0; r < 400 + (c == 7 ? 5 : 0); ++r) v.push_back(Value::Int(r * 1000 + c));
    cols.push_back(named("c" + std::to_string(c), v));
  }
  DataTableRef t = NewDataTable(cols);
  DataListRef held;
  t->atomicDo([&](DataTable& tt) { held = tt.columns()[7]; });
  t->Transpose();
  EXPECT_EQ(t->Size(), std::make_pair(int64_t(300), int64_t(405)));
  // After the transpose the old column number is the row, so row 7, column 404 must hold the old
  // row 404 of column 7. Column 0 had no such row, hence the nil checked below.
  EXPECT_EQ(govalue::fmt::toString(t->GetElementByNumberIndex(7, 404)), "404007");
  EXPECT_EQ(govalue::fmt::toString(t->GetElementByNumberIndex(299, 399)), "399299");
  EXPECT_TRUE(t->GetElementByNumberIndex(0, 404).isNil());
  EXPECT_EQ(t->GetRowNameByIndex(123).first, "c123");
  EXPECT_EQ(t->Count(Value::Int(404007)), 1);  // columns counted on several threads
  // The column held outside the table must still have its cells; had they been moved out, this
  // reference would see the loss.
  EXPECT_EQ(render(std::vector<Value>(held->values().begin(), held->values().begin() + 2)), "[7 1007]");
}

TEST(DataTableWhole, CloneIsIndependent) {
  DataTableRef t = NewDataTable({named("a", vals(1, 2))});
  t->SetRowNames(std::vector<std::string>{"r0", "r1"});
  t->SetName("src");
  DataTableRef c = t->Clone();
  EXPECT_EQ(tableText(*c), tableText(*t));
  EXPECT_EQ(rowNamesText(*c), "r0,r1");
  EXPECT_EQ(c->GetName(), "src");
  EXPECT_EQ(c->GetCreationTimestamp(), c->GetLastModifiedTimestamp());
  // A cell, a column name and a row name are changed in turn, since a clone could share any one of
  // them with its source while copying the others.
  c->UpdateElement(0, "A", Value::Int(9));
  c->SetColNameByNumber(0, "z");
  c->SetRowNameByIndex(0, "q");
  EXPECT_EQ(tableText(*t), "a=[1 2]");
  EXPECT_EQ(rowNamesText(*t), "r0,r1");

  DataTableRef noIndex = NewDataTable({unnamed(vals(1))});
  // Even a source without a row name index must give a clone that has one.
  noIndex->atomicDo([](DataTable& tt) { tt.setRowNameIndex(nullptr); });
  DataTableRef ci = noIndex->Clone();
  ci->atomicDo([](DataTable& tt) { EXPECT_NE(tt.rowNameIndex(), nullptr); });
}

// A large table is copied in parts of whole columns, its row names apart.
TEST(DataTableWhole, CloneOfALargeTableCopiesEveryColumnAndName) {
  constexpr int kRows = 600000, kCols = 5;
  std::vector<DataListRef> lists;
  for (int c = 0; c < kCols; ++c) {
    std::vector<double> xs(kRows);
    // Row and column are both encoded in the number, so a column copied to the wrong place would
    // show.
    for (int r = 0; r < kRows; ++r) xs[size_t(r)] = r * 10.0 + c;
    lists.push_back(NewDataList(internal::core::ValueStore::ofFloats(xs)));
    lists.back()->SetName("c" + std::to_string(c));
  }
  // This short column of mixed values becomes column F. It must keep "two" in row 1 and read as
  // nil in the last row, far past its three cells.
  lists.push_back(named("mixed", vals(1, "two", 3.5)));
  DataTableRef t = NewDataTable(lists);
  t->SetRowNameByIndex(kRows - 1, "last");
  DataTableRef c = t->Clone();
  EXPECT_EQ(c->ColNames(), t->ColNames());
  EXPECT_EQ(c->GetRowNameByIndex(kRows - 1).first, "last");
  c->atomicDo([&](DataTable& ct) {
    t->atomicDo([&](DataTable& tt) {
      for (size_t k = 0; k < size_t(kCols); ++k) {
        // The clone needs column objects of its own that still hold plain floats; comparing the
        // words as bits makes the match exact.
        ASSERT_NE(ct.columns()[k], tt.columns()[k]);
        ASSERT_TRUE(ct.columns()[k]->store().floats());
        auto a = ct.columns()[k]->store().words(), b = tt.columns()[k]->store().words();
        ASSERT_TRUE(std::equal(a.begin(), a.end(), b.begin(), b.end(), [](auto x, auto y) { return x.u == y.u; }));
      }
    });
  });
  EXPECT_EQ(govalue::fmt::toString(c->GetElement(1, "F")), "two");
  EXPECT_TRUE(c->GetElement(kRows - 1, "F").isNil());
  c->UpdateElement(0, "A", Value::Int(9));
  c->SetRowNameByIndex(kRows - 1, "moved");
  EXPECT_EQ(govalue::fmt::toString(c->GetElement(0, "A")), "9");
  EXPECT_EQ(govalue::fmt::toString(t->GetElement(0, "A")), "0");
  EXPECT_EQ(t->GetRowNameByIndex(kRows - 1).first, "last");
}

TEST(DataTableMap, MapsEveryCellKeepingShapeAndNames) {
  DataTableRef t = NewDataTable({named("a", vals(1, 2, 3))});
  t->AppendCols(std::vector<DataListRef>{named("a", vals(10))});
  // Cuts the column to one cell, so the callback is expected to see nil for B1 and B2 and its -1
  // results fill the column to full height.
  t->atomicDo([](DataTable& tt) { tt.columns()[1]->values().resize(1); });
  t->SetRowNameByIndex(0, "first");
  t->SetRowNameByIndex(2, "third");
  t->SetName("src");
  std::vector<std::string> seen;
  DataTableRef m = t->Map([&](int64_t r, std::string_view letters, const Value& v) {
    seen.push_back(std::string(letters) + std::to_string(r) + "=" + govalue::fmt::toString(v));
    return Value::Int(v.isNil() ? -1 : v.toInt() * 2);
  });
  EXPECT_EQ(columnForms(*m), "cc");  // results of one type are held compactly
  EXPECT_EQ(tableText(*m), "a=[2 4 6]; a_1=[20 -1 -1]");
  // The order is part of the contract checked here: all rows of column A, then all rows of column
  // B.
  EXPECT_EQ(joined(seen), "A0=1,A1=2,A2=3,B0=10,B1=<nil>,B2=<nil>");
  EXPECT_EQ(rowNamesText(*m), "first,,third");
  // Row names carry over to the result, but the table name "src" does not.
  EXPECT_EQ(m->GetName(), "");
}

TEST(DataTableMap, FailingCellsKeepTheirValue) {
  DataTableRef t = NewDataTable({unnamed(vals(1, 2))});
  t->AppendCols(std::vector<DataListRef>{unnamed(vals(5))});
  t->atomicDo([](DataTable& tt) { tt.columns()[1]->values().resize(1); });
  DataTableRef m = t->Map([&](int64_t r, std::string_view letters, const Value& v) -> Value {
    // Fails in row 1 of both columns. Column A keeps its 2 and column B its nil, and the last
    // warning names column B because that column is handled later.
    if (r == 1) throw govalue::GoPanic(govalue::errors::New("boom"));
    return Value::String("ok");
  });
  EXPECT_EQ(columnForms(*m), "gg");
  EXPECT_EQ(tableText(*m), "=[ok 2]; =[ok <nil>]");
  EXPECT_EQ(lastWarning(*t),
            "Map: Error applying function to element at row 1, column B: boom, keeping original value.");
}

TEST(DataTableMap, EmptyTableGivesEmptyResult) {
  // A column without cells makes the table count as empty: the result has no columns at all, and
  // the warning is left on the source table.
  DataTableRef t = NewDataTable({named("a", {})});
  DataTableRef m = t->Map([](int64_t, std::string_view, const Value& v) { return v; });
  EXPECT_EQ(m->NumCols(), 0);
  EXPECT_EQ(lastWarning(*t), "Map: DataTable is empty, returning empty DataTable.");
}

}  // namespace
}  // namespace moxela
