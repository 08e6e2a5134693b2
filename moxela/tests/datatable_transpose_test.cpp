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

}  // namespace
}  // namespace moxela::testing
