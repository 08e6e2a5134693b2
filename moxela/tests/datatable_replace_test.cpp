// Tests of replacing table cells over the whole table, one row or one column.
#include <gtest/gtest.h>

#include "moxela/tests/datatable_test_support.h"

namespace moxela {
namespace {

using namespace moxela::testing;

// Replaces cells that match a value, NaN or nil over a whole table, in one row or in one column,
// and compares the rendered cells. In rows and columns an optional mode limits the change: none or
// 0 replaces every match, 1 the first and -1 the last. A bad mode or a missing column changes no
// cell and leaves a warning. Replacement works in place, so the case loops build a new table for
// each case.
TEST(DataTableReplace, WholeTable) {
  DataTableRef t = NewDataTable({unnamed(vals(1, 1.0, "1")), unnamed({kNaN64, Value::Float32(std::nanf("")), Value()})});
  // Matching looks at the type as well as the value: the float 1.0 and the text "1" stay, though
  // they render just like the int 1.
  t->Replace(Value::Int(1), Value::Int(2));
  EXPECT_EQ(tableText(*t), "=[2 1 1]; =[NaN NaN <nil>]");
  t->ReplaceNaNsWith(Value::Int(0));
  EXPECT_EQ(tableText(*t), "=[2 1 1]; =[0 NaN <nil>]");  // the 32-bit NaN is an ordinary value
  t->ReplaceNilsWith(Value::String("n"));
  EXPECT_EQ(colText(*t, 1), "[0 NaN n]");
  DataTableRef u = NewDataTable({unnamed({kNaN64, Value(), Value::Int(3)})});
  u->ReplaceNaNsAndNilsWith(Value::Int(-1));
  EXPECT_EQ(colText(*u, 0), "[-1 -1 3]");
}

TEST(DataTableReplace, InRowModes) {
  struct Case {
    std::vector<int64_t> mode;
    std::string want, warning;
  };
  std::vector<Case> cases = {
      {{}, "=[9]; =[7]; =[9]", ""},
      {{0}, "=[9]; =[7]; =[9]", ""},
      {{1}, "=[9]; =[7]; =[5]", ""},
      {{-1}, "=[5]; =[7]; =[9]", ""},
      {{2}, "=[5]; =[7]; =[5]", "ReplaceInRow: Error: invalid mode parameter, no replacements made"},
      {{0, 1}, "=[5]; =[7]; =[5]", "ReplaceInRow: Error: mode parameter can only have 0 or 1 value"},
  };
  for (const auto& c : cases) {
    DataTableRef t = NewDataTable({unnamed(vals(5)), unnamed(vals(7)), unnamed(vals(5))});
    t->ReplaceInRow(0, Value::Int(5), Value::Int(9), c.mode);
    EXPECT_EQ(tableText(*t), c.want);
    EXPECT_EQ(lastWarning(*t), c.warning);
  }
  DataTableRef t = NewDataTable({unnamed(vals(5, 6)), unnamed(vals(Value()))});
  t->atomicDo([](DataTable& tt) { tt.columns()[1]->values().resize(1); });
  // Row -1 raises no warning and must leave the 5 in row 0 alone.
  t->ReplaceInRow(-1, Value::Int(5), Value::Int(9));
  t->ReplaceNilsInRow(1, Value::Int(0));  // the short column does not grow
  EXPECT_EQ(tableText(*t), "=[5 6]; =[<nil>]");
  EXPECT_EQ(t->Err(), nullptr);
  // Row 0 does exist in the short column, so its nil is replaced there.
  t->ReplaceNaNsAndNilsInRow(0, Value::Int(0));
  EXPECT_EQ(colText(*t, 1), "[0]");
}

// The cases fix the order of the checks. Two modes are reported even for the letter ?, so their
// count is checked before the column, while D with mode 2 reports the missing column, so the
// mode's value is checked after it.
TEST(DataTableReplace, InColModesAndErrors) {
  struct Case {
    std::string letters;
    std::vector<int64_t> mode;
    std::string want, warning;
  };
  std::vector<Case> cases = {
      {"b", {1}, "[0 <nil> 1]", ""},
      {"B", {-1}, "[<nil> 0 1]", ""},
      {"B", {}, "[0 0 1]", ""},
      {"B", {2}, "[<nil> <nil> 1]", "ReplaceInCol: Error: invalid mode parameter, no replacements made"},
      {"D", {}, "[<nil> <nil> 1]", "ReplaceInCol: Error: column 'D' does not exist"},
      {"D", {2}, "[<nil> <nil> 1]", "ReplaceInCol: Error: column 'D' does not exist"},
      {"?", {0, 1}, "[<nil> <nil> 1]", "ReplaceInCol: Error: mode parameter can only have 0 or 1 value"},
  };
  for (const auto& c : cases) {
    DataTableRef t = NewDataTable({unnamed(vals(1, 2, 3)), unnamed({Value(), Value(), Value::Int(1)})});
    // A nil can be the value searched for, and it matches the nil cells.
    t->ReplaceInCol(c.letters, Value(), Value::Int(0), c.mode);
    EXPECT_EQ(colText(*t, 1), c.want) << c.letters;
    EXPECT_EQ(lastWarning(*t), c.warning) << c.letters;
  }
  DataTableRef n = NewDataTable({unnamed({kNaN64, Value(), kNaN64})});
  n->ReplaceNaNsInCol("A", Value::Int(1), std::vector<int64_t>{-1});
  EXPECT_EQ(colText(*n, 0), "[NaN <nil> 1]");
  // NaN and nil count as one kind of match here, so -1 takes the nil in row 1, the last of either,
  // and leaves the NaN in row 0 for the next call.
  n->ReplaceNaNsAndNilsInCol("A", Value::Int(2), std::vector<int64_t>{-1});
  EXPECT_EQ(colText(*n, 0), "[NaN 2 1]");
  n->ReplaceNaNsAndNilsInCol("A", Value::Int(3), std::vector<int64_t>{1});
  EXPECT_EQ(colText(*n, 0), "[3 2 1]");
  n->ReplaceNilsInCol("Z", Value::Int(0));
  // The warning carries the name of the method that was called, not that of ReplaceInCol.
  EXPECT_EQ(lastWarning(*n), "ReplaceNilsInCol: Error: column 'Z' does not exist");
}

}  // namespace
}  // namespace moxela
