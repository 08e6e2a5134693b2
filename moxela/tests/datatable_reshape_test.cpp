// Tests of ConvertLongDataToWide.
#include <gtest/gtest.h>

#include <set>

#include "govalue/methods.h"
#include "moxela/reshape.h"
#include "moxela/tests/datatable_test_support.h"

namespace moxela {
namespace {

using namespace moxela::testing;

// "name: cells" per row, as a set (levels come in any order).
std::set<std::string> wideRows(DataTable& t) {
  std::set<std::string> out;
  auto rows = t.To2DSlice();
  auto names = t.RowNames();
  // The index r serves both lists, so RowNames must give at least one entry per row, with "" for
  // an unnamed row.
  for (size_t r = 0; r < rows.size(); ++r) out.insert(names[r] + ": " + render(rows[r]));
  return out;
}

// Level A owns rows 0 and 2, level B row 1. The sum makes A 1+3=4 in y and 10+30=40 in x; without
// an aggregate the level's first value is expected, 1 and 10.
TEST(Reshape, GroupsByLevelWithTheAggregate) {
  DataListRef factor = named("f", vals("A", "B", "A"));
  DataListRef data = named("y", vals(1, 2, 3));
  DataListRef x = named("x", vals(10, 20, 30));
  struct Case {
    std::vector<IDataList*> independents;
    AggregateFunc agg;
    std::string cols;
    std::set<std::string> rows;
  };
  AggregateFunc sum = [](std::span<const double> v) {
    double s = 0;
    for (double d : v) s += d;
    return s;
  };
  std::vector<Case> cases = {
      {{}, nullptr, "y", {"A: [1]", "B: [2]"}},
      {{}, sum, "y", {"A: [4]", "B: [2]"}},
      {{x.get()}, nullptr, "x,y", {"A: [10 1]", "B: [20 2]"}},
      {{x.get()}, sum, "x,y", {"A: [40 4]", "B: [20 2]"}},
  };
  for (const auto& c : cases) {
    DataTableRef t = ConvertLongDataToWide(data.get(), factor.get(), c.independents, c.agg);
    ASSERT_TRUE(t);
    EXPECT_EQ(joined(t->ColNames()), c.cols);
    EXPECT_EQ(wideRows(*t), c.rows);
    // A whole Float64 prints like an int, so the row text cannot show the cell type and it is
    // checked apart.
    t->atomicDo([](DataTable& tt) { EXPECT_EQ(tt.columns()[0]->values()[0].type(), govalue::types::Float64()); });
  }
}

TEST(Reshape, LevelsCompareByKindAndNamesStayUnique) {
  // Int 1 and text "1" are two levels with the same printed name, so one of them must get the
  // suffix "_1".
  DataListRef factor = named("f", {Value::Int(1), Value::String("1"), Value::Int(1)});
  DataListRef data = named("y", vals(" 5 ", 6, 7));
  DataTableRef t = ConvertLongDataToWide(data.get(), factor.get(), {});
  ASSERT_TRUE(t);
  EXPECT_EQ(t->NumRows(), 2);
  auto names = t->RowNames();
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), (std::set<std::string>{"1", "1_1"}));
  auto rows = wideRows(*t);
  // Level order is open, so either name may belong to Int 1. Its first cell " 5 " is text with
  // blanks and must still be read as 5.
  EXPECT_TRUE(rows.count("1: [5]") || rows.count("1_1: [5]"));
}

TEST(Reshape, FailuresAndAbsentInputs) {
  DataListRef factor = named("f", vals("A"));
  DataListRef bad = named("y", vals("abc"));
  EXPECT_THROW(ConvertLongDataToWide(bad.get(), factor.get(), {}), govalue::GoPanic);

  ::testing::internal::CaptureStdout();
  DataTableRef none = ConvertLongDataToWide(nullptr, factor.get(), {});
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Factor or data is nil\n");
  EXPECT_FALSE(none);

  DataListRef empty = named("f", {});
  // With no levels the result is a 0 by 0 table, not a null one, and the unreadable "abc" does not
  // throw.
  DataTableRef t = ConvertLongDataToWide(bad.get(), empty.get(), {});
  ASSERT_TRUE(t);
  EXPECT_EQ(t->Size(), std::make_pair(int64_t(0), int64_t(0)));
}

}  // namespace
}  // namespace moxela
