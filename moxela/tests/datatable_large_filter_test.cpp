// FilterRows on tables of many chunks of rows, with the test called inline (a
// lambda) and through a std::function (as scripts' closures are), and the
// freeing of large tables in parts.
#include <gtest/gtest.h>

#include "govalue/methods.h"
#include "moxela/tests/datatable_test_support.h"

namespace moxela::testing {
namespace {

constexpr int kRows = 70000;  // with three columns, enough to free in parts too

// Column a: numbers 0..n-1; b: texts "t<r>"; c: shorter (every third row
// missing at the end), so the full and the padded paths are both taken.
DataTableRef largeTable(int cShort = 0) {
  std::vector<Value> a, b, c;
  for (int r = 0; r < kRows; ++r) {
    a.push_back(Value::Int(r));
    b.push_back(Value::String("t" + std::to_string(r)));
    if (r < kRows - cShort) c.push_back(Value::Float64(r / 2.0));
  }
  DataTableRef t = NewDataTable({named("a", a), named("b", b), named("c", c)});
  t->atomicDo([&](DataTable& tt) { tt.columns()[2]->values().resize(size_t(kRows - cShort)); });
  return t;
}

// FilterRows with the test as it is, or erased into a RowCellTest.
template <class Test>
DataTableRef filterRows(DataTable& t, bool erased, Test&& test) {
  if (erased) return t.FilterRows(RowCellTest(std::forward<Test>(test)));
  return t.FilterRows(std::forward<Test>(test));
}

TEST(DataTableLargeFilter, KeepsTheSelectedRowsInOrderWithTheirCellsAndNames) {
  for (auto [cShort, erased] : {std::pair{0, false}, {1000, false}, {1000, true}}) {
    SCOPED_TRACE("short column by " + std::to_string(cShort) + (erased ? ", erased test" : ""));
    DataTableRef t = largeTable(cShort);
    std::vector<std::string> names;
    for (int r = 0; r < kRows; ++r) names.push_back(r % 5 == 0 ? "n" + std::to_string(r) : "");
    t->SetRowNames(names);
    t->SetName("big");
    int64_t calls = 0;
    std::string order;
    DataTableRef out = filterRows(*t, erased, [&](std::string_view letters, std::string_view name, const Value& v) {
      if (calls++ < 4) order += std::string(letters) + std::string(name) + " ";
      // Row r is kept when r % 7 == 3 (seen in column a) or in the last rows
      // (seen as nil in the short column c).
      return (name == "a" && v.toInt() % 7 == 3) || (name == "c" && v.isNil());
    });
    EXPECT_EQ(calls, int64_t(kRows) * 3);
    EXPECT_EQ(order, "Aa Bb Cc Aa ");
    std::vector<int> expected;
    for (int r = 0; r < kRows; ++r)
      if (r % 7 == 3 || r >= kRows - cShort) expected.push_back(r);
    ASSERT_EQ(out->NumRows(), int64_t(expected.size()));
    for (size_t i = 0; i < expected.size(); i += 97) {
      int r = expected[i];
      ASSERT_EQ(out->GetElementByNumberIndex(int64_t(i), 0).toInt(), r);
      ASSERT_EQ(govalue::fmt::toString(out->GetElementByNumberIndex(int64_t(i), 1)), "t" + std::to_string(r));
      if (r < kRows - cShort)
        ASSERT_EQ(out->GetElementByNumberIndex(int64_t(i), 2).toFloat(), r / 2.0);
      else
        ASSERT_TRUE(out->GetElementByNumberIndex(int64_t(i), 2).isNil());
      ASSERT_EQ(out->GetRowNameByIndex(int64_t(i)).first, r % 5 == 0 ? "n" + std::to_string(r) : "") << r;
    }
    EXPECT_EQ(out->GetName(), "big");
    EXPECT_EQ(joined(out->ColNames()), "a,b,c");
  }
}

TEST(DataTableLargeFilter, NothingOrEverythingSelected) {
  DataTableRef t = largeTable();
  DataTableRef none = t->FilterRows([](std::string_view, std::string_view, const Value&) { return false; });
  EXPECT_EQ(none->Size(), std::make_pair(int64_t(0), int64_t(3)));
  DataTableRef all = t->FilterRows([](std::string_view, std::string_view, const Value&) { return true; });
  EXPECT_EQ(all->Size(), std::make_pair(int64_t(kRows), int64_t(3)));
  EXPECT_EQ(govalue::fmt::toString(all->GetElementByNumberIndex(kRows - 1, 1)), "t" + std::to_string(kRows - 1));
}

// A panic inside the test leaves the filter at once (no copier keeps it
// waiting) and the source table intact.
TEST(DataTableLargeFilter, PanicInTheTestTravelsOut) {
  DataTableRef t = largeTable();
  int64_t calls = 0;
  EXPECT_THROW(t->FilterRows([&](std::string_view, std::string_view, const Value&) -> bool {
    if (++calls == 100000) throw govalue::GoPanic(Value::String("boom"));
    return true;
  }),
               govalue::GoPanic);
  EXPECT_EQ(calls, 100000);
  EXPECT_EQ(t->NumRows(), kRows);
  EXPECT_EQ(govalue::fmt::toString(t->GetElementByNumberIndex(kRows - 1, 1)), "t" + std::to_string(kRows - 1));
}

// A test that changes the table it filters (a cell of a row already
// passed, a row appended, which may move every column's cells, then a whole
// column dropped) gets the cells as they are when the scan ends; the rows
// and columns there were at the start are the ones tested and copied.
TEST(DataTableLargeFilter, TestThatChangesTheTableItFilters) {
  for (bool erased : {false, true}) {
    SCOPED_TRACE(erased ? "erased test" : "inline test");
    DataTableRef t = largeTable();
    int64_t calls = 0;
    DataTableRef out = filterRows(*t, erased, [&](std::string_view, std::string_view name, const Value& v) {
      ++calls;
      // (The cell refers into the table: read before the table changes.)
      bool selected = name == "a" && v.toInt() % 7 == 3;
      if (name == "a" && v.toInt() == 60000) {
        t->UpdateElement(10, "B", Value::String("changed"));
        t->AppendRowsByColIndex(std::vector<RowValueMap>{{{"A", Value::Int(3)}}});
        t->DropColsByName(std::vector<std::string>{"c"});
      }
      return selected;
    });
    EXPECT_EQ(calls, int64_t(kRows) * 3);
    EXPECT_EQ(t->Size(), std::make_pair(int64_t(kRows + 1), int64_t(2)));
    ASSERT_EQ(out->Size(), std::make_pair(int64_t((kRows - 3 + 6) / 7), int64_t(3)));
    // Kept rows are 3, 10, 17, ...
    EXPECT_EQ(govalue::fmt::toString(out->GetElementByNumberIndex(1, 1)), "changed");
    EXPECT_EQ(govalue::fmt::toString(out->GetElementByNumberIndex(2, 1)), "t17");
    int64_t last = out->NumRows() - 1;
    EXPECT_EQ(out->GetElementByNumberIndex(last, 0).toInt(), 3 + 7 * last);
    EXPECT_EQ(out->GetElementByNumberIndex(last, 2).toFloat(), (3 + 7 * last) / 2.0);
  }
}

// Freeing a large table leaves the cells of a column held elsewhere alone.
TEST(DataTableLargeFilter, FreeingALargeTableKeepsColumnsHeldElsewhere) {
  DataTableRef t = largeTable();
  DataListRef held;
  t->atomicDo([&](DataTable& tt) { held = tt.columns()[1]; });
  DataTableRef view = t->FilterColsByColIndexEqualTo("A");
  t = nullptr;
  EXPECT_EQ(govalue::fmt::toString(held->values()[kRows - 1]), "t" + std::to_string(kRows - 1));
  EXPECT_EQ(view->GetElementByNumberIndex(kRows - 1, 0).toInt(), kRows - 1);
}

}  // namespace
}  // namespace moxela::testing
