// Tests of the table evaluation context's contract.
#include <gtest/gtest.h>

#include "ccl_test_support.h"

namespace moxela::testing {
namespace {

using govalue::Value;

// Gives a list result and a failed one the same shape, a single string, so that one comparison
// covers both. The cells are wrapped into one list value first, which is why an empty result reads
// "[]".
std::string text(const internal::ccl::Result<std::vector<Value>>& r) {
  if (!r.ok()) return "error: " + *r.error;
  return govalue::fmt::toString(internal::ccl::makeList(r.value));
}

// With no columns there is nothing to check a row against: row 5 reads as an empty list, and
// moving to row 3 succeeds and sticks although the row count is 0.
TEST(CclContext, TableWithoutColumns) {
  CclTable empty;
  auto ctx = empty.context();
  EXPECT_EQ(ctx.GetRowCount(), 0);
  EXPECT_EQ(text(ctx.GetAllData()), "[]");
  EXPECT_EQ(resultText(ctx.GetRowAt(5)), "[]interface {} []");
  EXPECT_FALSE(ctx.SetRowIndex(3).has_value());
  EXPECT_EQ(ctx.GetRowIndex(), 3);
}

// The columns hold 2 and 5 cells. SetRowIndex is bound by the first, so row 2 is refused, while
// GetRowAt(4) still reads 50 from the second and gives nil for the first. Only a negative row
// makes GetRowAt fail.
TEST(CclContext, RowCountFollowsTheFirstColumn) {
  CclTable t;
  t.columns = {col(1, 2), col(10, 20, 30, 40, 50)};
  auto ctx = t.context();
  EXPECT_EQ(ctx.GetRowCount(), 2);
  EXPECT_EQ(ctx.SetRowIndex(2).value_or(""), "row index 2 out of range");
  EXPECT_EQ(ctx.SetRowIndex(-1).value_or(""), "row index cannot be negative");
  EXPECT_EQ(ctx.GetRowIndex(), 0);  // failed moves leave the position
  EXPECT_EQ(resultText(ctx.GetRowAt(4)), "[]interface {} [<nil> 50]");
  EXPECT_EQ(resultText(ctx.GetRowAt(9)), "[]interface {} [<nil> <nil>]");
  EXPECT_EQ(resultText(ctx.GetRowAt(-1)), "error: row index -1 out of range");
  // GetCell is stricter than GetRowAt: a row past the end of the column is an error here, not nil.
  EXPECT_EQ(resultText(ctx.GetCell(1, 9)), "error: row index 9 out of range for column 1");
  EXPECT_EQ(resultText(ctx.GetCell(2, 0)), "error: column index 2 out of range");
  // The cells come column after column without padding, so columns of 2 and 5 cells give 7.
  EXPECT_EQ(text(ctx.GetAllData()), "[1 2 10 20 30 40 50]");
  EXPECT_EQ(text(ctx.GetColData(3)), "error: column index 3 out of range");
  ctx.placeOnRow(3);  // the commands' walk goes beyond the first column
  // GetCol reads nil both past the end of a short column and for a column that does not exist.
  EXPECT_EQ(ctx.GetCol(0).isNil(), true);
  EXPECT_EQ(govalue::fmt::toString(ctx.GetCol(1)), "40");
  EXPECT_TRUE(ctx.GetCol(7).isNil());
}

// The list taken on row 0 must keep its cells after the move; a buffer refilled in place would
// make row0 print "[2 b]".
TEST(CclContext, CurrentRowListsAreSnapshots) {
  CclTable t;
  t.columns = {col(1, 2), col("a", "b")};
  auto ctx = t.context();
  Value row0 = ctx.GetCurrentRow();
  ASSERT_FALSE(ctx.SetRowIndex(1).has_value());
  EXPECT_EQ(govalue::fmt::toString(row0), "[1 a]");
  EXPECT_EQ(govalue::fmt::toString(ctx.GetCurrentRow()), "[2 b]");
}

TEST(CclContext, NameLookups) {
  CclTable t;
  t.columns = {col(1), col(2), col(3)};
  t.colNames = {"x", "", "x"};
  t.rowNames = {"first"};
  auto ctx = t.context();
  auto pos = ctx.GetColIndexByName("x");
  EXPECT_EQ(pos.value, 2);  // the later column of a shared name
  auto missing = ctx.GetColIndexByName("y");
  EXPECT_EQ(missing.value, -1);
  EXPECT_EQ(missing.error.value_or(""), "column name 'y' not found");
  EXPECT_EQ(ctx.GetRowIndexByName("first").value, 0);
  auto noRow = ctx.GetRowIndexByName("second");
  EXPECT_EQ(noRow.value, -1);
  EXPECT_EQ(noRow.error.value_or(""), "row name 'second' not found");
  EXPECT_EQ(resultText(ctx.GetColByName("y")), "error: column name 'y' not found");
  EXPECT_EQ(resultText(ctx.GetCellByName("x", 0)), "int 3");

  // Without name mappings a lookup fails with its own message, distinct from that of a name that
  // is not found.
  internal::ccl::dataTableContext bare(internal::ccl::ColumnSnapshot::copyOf({col(1)}), nullptr, nullptr);
  EXPECT_EQ(resultText(bare.GetColByName("p")),
            "error: column name reference ['p'] used but no column name mapping provided");
  EXPECT_EQ(bare.GetColIndexByName("p").error.value_or(""),
            "column name reference used but no column name mapping provided");
  EXPECT_EQ(bare.GetRowIndexByName("r").error.value_or(""), "row name 'r' used but no row name mapping provided");
}

}  // namespace
}  // namespace moxela::testing
