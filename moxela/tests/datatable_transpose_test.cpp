// Transpose of tables large enough for several threads, with texts (cells
// whose payload is shared and counted) as well as numbers.
#include <gtest/gtest.h>

#include "moxela/tests/datatable_test_support.h"

namespace moxela::testing {
namespace {

// Cell (r, c) of the test table: texts in even columns, numbers in odd ones.
Value cellAt(int r, int c) {
  return c % 2 == 0 ? Value::String("r" + std::to_string(r) + "c" + std::to_string(c)) : Value::Float64(r + c / 1000.0);
}

std::vector<DataListRef> columns(int rows, int cols) {
  std::vector<DataListRef> out;
  for (int c = 0; c < cols; ++c) {
    std::vector<Value> v;
    for (int r = 0; r < rows; ++r) v.push_back(cellAt(r, c));
    out.push_back(named("c" + std::to_string(c), v));
  }
  return out;
}

TEST(DataTableTranspose, TwiceGivesTheTableBackWithEveryCellIntact) {
  DataTableRef t = NewDataTable(columns(450, 260));
  t->Transpose();
  ASSERT_EQ(t->Size(), std::make_pair(int64_t(260), int64_t(450)));
  EXPECT_EQ(govalue::fmt::toString(t->GetElementByNumberIndex(258, 449)), "r449c258");
  t->Transpose();
  ASSERT_EQ(t->Size(), std::make_pair(int64_t(450), int64_t(260)));
  for (int r = 0; r < 450; r += 7)
    for (int c = 0; c < 260; c += 3)
      ASSERT_EQ(govalue::fmt::toString(t->GetElementByNumberIndex(r, c)), govalue::fmt::toString(cellAt(r, c)))
          << "row " << r << ", column " << c;
  EXPECT_EQ(colText(*t, 0).substr(0, 15), "[r0c0 r1c0 r2c0");
}

// A column also held elsewhere keeps its cells; the table's copy of them
// outlives the table's other columns.
TEST(DataTableTranspose, ColumnHeldElsewhereKeepsItsTexts) {
  DataTableRef t = NewDataTable(columns(400, 300));
  DataListRef held;
  t->atomicDo([&](DataTable& tt) { held = tt.columns()[4]; });
  t->Transpose();
  t->Transpose();
  EXPECT_EQ(render(std::vector<Value>(held->values().begin(), held->values().begin() + 3)), "[r0c4 r1c4 r2c4]");
  EXPECT_EQ(govalue::fmt::toString(t->GetElementByNumberIndex(399, 4)), "r399c4");
  t = nullptr;
  EXPECT_EQ(govalue::fmt::toString(held->values()[399]), "r399c4");
}

// Square tables whose columns only the table holds swap their cells in
// place; the cases around that path must come out as the copying path does.
TEST(DataTableTranspose, SquareTablesSmallAndLargeComeOutTransposed) {
  for (int n : {3, 40, 400}) {
    SCOPED_TRACE("side " + std::to_string(n));
    DataTableRef t = NewDataTable(columns(n, n));
    std::vector<std::string> rows;
    for (int r = 0; r < n; ++r) rows.push_back("row" + std::to_string(r));
    t->SetRowNames(rows);
    int64_t before = t->GetLastModifiedTimestamp();
    t->Transpose();
    ASSERT_EQ(t->Size(), std::make_pair(int64_t(n), int64_t(n)));
    for (int r = 0; r < n; r += 1 + n / 37)
      for (int c = 0; c < n; c += 1 + n / 41)
        ASSERT_EQ(govalue::fmt::toString(t->GetElementByNumberIndex(c, r)), govalue::fmt::toString(cellAt(r, c)))
            << "old row " << r << ", old column " << c;
    EXPECT_EQ(t->GetColNameByNumber(n - 1), "row" + std::to_string(n - 1));
    EXPECT_EQ(t->GetRowNameByIndex(n - 1).first, "c" + std::to_string(n - 1));
    EXPECT_GE(t->GetLastModifiedTimestamp(), before);
    t->Transpose();
    EXPECT_EQ(colText(*t, size_t(n - 1)), render([&] {
                std::vector<Value> v;
                for (int r = 0; r < n; ++r) v.push_back(cellAt(r, n - 1));
                return v;
              }()));
    EXPECT_EQ(rowNamesText(*t).substr(0, 14), "row0,row1,row2");
  }
}

// Square by count but with a short column, or with a column held elsewhere:
// nothing may be swapped into storage that is not the table's alone.
TEST(DataTableTranspose, SquareTableWithAShortOrSharedColumn) {
  DataTableRef shortCol = NewDataTable(columns(300, 300));
  shortCol->atomicDo([](DataTable& tt) { tt.columns()[5]->values().resize(10); });
  shortCol->Transpose();
  EXPECT_EQ(govalue::fmt::toString(shortCol->GetElementByNumberIndex(5, 9)), govalue::fmt::toString(cellAt(9, 5)));
  EXPECT_TRUE(shortCol->GetElementByNumberIndex(5, 10).isNil());
  EXPECT_EQ(govalue::fmt::toString(shortCol->GetElementByNumberIndex(6, 299)), govalue::fmt::toString(cellAt(299, 6)));

  DataTableRef shared = NewDataTable(columns(300, 300));
  DataTableRef view = shared->FilterColsByColIndexEqualTo("B");
  shared->Transpose();
  EXPECT_EQ(colText(*view, 0).substr(0, 20), "[0.001 1.001 2.001 3");
  EXPECT_EQ(govalue::fmt::toString(shared->GetElementByNumberIndex(1, 2)), govalue::fmt::toString(cellAt(2, 1)));
}

// Tables whose cells all share one type (numbers, or texts whose payload is
// counted), held compactly: the new columns hold that type compactly too,
// every cell and name in its place, the old columns untouched.
TEST(DataTableTranspose, TablesOfOneTypeStayCompact) {
  struct Case {
    const char* kind;
    int rows, cols;
  };
  for (Case c : {Case{"float64", 3, 5}, Case{"string", 3, 5}, Case{"float64", 450, 260}, Case{"string", 300, 400}}) {
    SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.rows) + "x" + std::to_string(c.cols));
    bool texts = std::string_view(c.kind) == "string";
    auto cell = [&](int r, int col) { return texts ? cellAt(r, col * 2) : cellAt(r, col * 2 + 1); };
    std::vector<DataListRef> lists;
    for (int col = 0; col < c.cols; ++col) {
      std::vector<Value> v;
      for (int r = 0; r < c.rows; ++r) v.push_back(cell(r, col));
      lists.push_back(named("c" + std::to_string(col), v));
    }
    DataTableRef t = NewDataTable(lists);
    std::vector<std::string> rows;
    for (int r = 0; r < c.rows; ++r) rows.push_back("row" + std::to_string(r));
    t->SetRowNames(rows);
    DataListRef held;
    t->atomicDo([&](DataTable& tt) { held = tt.columns()[1]; });
    std::string heldBefore = render(held->Data());

    t->Transpose();
    ASSERT_EQ(t->Size(), std::make_pair(int64_t(c.cols), int64_t(c.rows)));
    t->atomicDo([&](DataTable& tt) {
      for (const auto& col : tt.columns()) ASSERT_EQ(col->store().compactType()->string(), c.kind);
    });
    // Every cell: the copy goes by tiles, with rows and columns left over at the edges.
    for (int r = 0; r < c.rows; ++r)
      for (int col = 0; col < c.cols; ++col)
        ASSERT_EQ(govalue::fmt::toString(t->GetElementByNumberIndex(col, r)), govalue::fmt::toString(cell(r, col)))
            << "old row " << r << ", old column " << col;
    EXPECT_EQ(t->GetColNameByNumber(c.rows - 1), "row" + std::to_string(c.rows - 1));
    EXPECT_EQ(t->GetRowNameByIndex(c.cols - 1).first, "c" + std::to_string(c.cols - 1));

    t->Transpose();
    EXPECT_EQ(colText(*t, 1), heldBefore);
    EXPECT_EQ(render(held->Data()), heldBefore);
    EXPECT_EQ(rowNamesText(*t).substr(0, 14), "row0,row1,row2");
    t = nullptr;
    EXPECT_EQ(render(held->Data()), heldBefore);
  }
}

}  // namespace
}  // namespace moxela::testing
