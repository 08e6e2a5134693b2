// Tests of Merge: joins on key columns and row names in the four modes, and
// stacking by column name.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <set>

#include "govalue/errors.h"
#include "govalue/methods.h"
#include "moxela/tests/datatable_test_support.h"

namespace moxela {
namespace {

using namespace moxela::testing;

// The result's rows as "cell cell ...|name" texts, as a set: key groups may come in any order.
std::multiset<std::string> rowSet(DataTable& t) {
  std::multiset<std::string> out;
  auto rows = t.To2DSlice();
  auto names = t.RowNames();
  for (size_t r = 0; r < rows.size(); ++r) out.insert(render(rows[r]) + "|" + names[r]);
  return out;
}

std::string errText(const Value& err) { return err.isNil() ? "" : govalue::errorText(err); }

TEST(DataTableMerge, ArgumentErrors) {
  DataTableRef a = NewDataTable({named("id", vals(1))});
  DataTableRef b = NewDataTable({named("id", vals(1))});
  std::vector<std::string> three = {"id", "id", "id"};
  struct Case {
    int64_t direction, mode;
    std::vector<std::string> on;
    std::string err;
  };
  std::vector<Case> cases = {
      {0, 0, three, "at most two 'on' parameters are allowed"},
      {2, 0, {}, "invalid direction: 2"},
      {0, 0, {"x"}, "column x not found in first table"},
      {0, 0, {"id", "y"}, "column y not found in second table"},
      {0, 7, {"x"}, "column x not found in first table"},
      {0, 7, {"id"}, "invalid mode: 7"},
  };
  for (const auto& c : cases) {
    auto [t, err] = a->Merge(b.get(), c.direction, c.mode, c.on);
    EXPECT_FALSE(t);
    EXPECT_EQ(errText(err), c.err);
  }
  EXPECT_EQ(a->Err(), nullptr);
}

TEST(DataTableMerge, JoinOnKeyColumnsInFourModes) {
  DataTableRef a = NewDataTable({named("id", vals(1, 2, 2)), named("score", vals(10, 20, 21))});
  a->SetRowNames(std::vector<std::string>{"r1", "", "r2"});
  DataTableRef b = NewDataTable({named("key", vals("2", 3, 2.0, 2)), named("score", vals("b", "c", "d", "e"))});
  std::vector<std::string> on = {"id", "key"};
  auto [inner, e1] = a->Merge(b.get(), MergeDirectionHorizontal, MergeModeInner, on);
  ASSERT_TRUE(inner) << errText(e1);
  EXPECT_EQ(joined(inner->ColNames()), "id,score,score_other");
  // The first table's two rows with key 2 times the three of the second, in order.
  auto rows = inner->To2DSlice();
  ASSERT_EQ(rows.size(), 6u);
  std::vector<std::string> texts;
  for (auto& r : rows) texts.push_back(render(r));
  EXPECT_EQ(joined(texts), "[2 20 b],[2 20 d],[2 20 e],[2 21 b],[2 21 d],[2 21 e]");
  EXPECT_EQ(rowNamesText(*inner), ",,,r2,r2_1,r2_2");

  auto [left, e2] = a->Merge(b.get(), MergeDirectionHorizontal, MergeModeLeft, on);
  EXPECT_EQ(left->NumRows(), 7);
  EXPECT_EQ(rowSet(*left).count("[1 10 <nil>]|r1"), 1u);

  auto [right, e3] = a->Merge(b.get(), MergeDirectionHorizontal, MergeModeRight, on);
  EXPECT_EQ(right->NumRows(), 7);
  // A right-only row shows the second table's key in the first table's key column.
  EXPECT_EQ(rowSet(*right).count("[3 <nil> c]|"), 1u);

  auto [outer, e4] = a->Merge(b.get(), MergeDirectionHorizontal, MergeModeOuter, on);
  EXPECT_EQ(outer->NumRows(), 8);
  auto o = rowSet(*outer);
  EXPECT_EQ(o.count("[1 10 <nil>]|r1"), 1u);
  EXPECT_EQ(o.count("[3 <nil> c]|"), 1u);
}

// Int-only key columns take a path of their own: dense and far-apart keys.
TEST(DataTableMerge, IntKeys) {
  const int64_t lo = std::numeric_limits<int64_t>::min(), hi = std::numeric_limits<int64_t>::max();
  struct Case {
    std::vector<Value> left, right;
  };
  std::vector<Case> cases = {
      {vals(3, 1, 2, 1), vals(1, 4, 3)},
      {{Value::Int(lo), Value::Int(0), Value::Int(hi)}, {Value::Int(hi), Value::Int(5), Value::Int(lo)}},
  };
  for (const auto& c : cases) {
    std::vector<Value> lv, rv;
    for (size_t i = 0; i < c.left.size(); ++i) lv.push_back(Value::Int(int64_t(i)));
    for (size_t i = 0; i < c.right.size(); ++i) rv.push_back(Value::Int(int64_t(100 + i)));
    DataTableRef a = NewDataTable({named("k", c.left), named("l", lv)});
    DataTableRef b = NewDataTable({named("k", c.right), named("r", rv)});
    // The same join with the keys as texts goes through the general path.
    std::vector<Value> lt, rt;
    for (const auto& v : c.left) lt.push_back(Value::String(govalue::fmt::toString(v)));
    for (const auto& v : c.right) rt.push_back(Value::String(govalue::fmt::toString(v)));
    DataTableRef at = NewDataTable({named("k", lt), named("l", lv)});
    DataTableRef bt = NewDataTable({named("k", rt), named("r", rv)});
    std::vector<std::string> on = {"k"};
    for (int64_t mode : {0, 1, 2, 3}) {
      auto [m, e1] = a->Merge(b.get(), MergeDirectionHorizontal, mode, on);
      auto [mt, e2] = at->Merge(bt.get(), MergeDirectionHorizontal, mode, on);
      ASSERT_TRUE(m && mt);
      EXPECT_EQ(rowSet(*m), rowSet(*mt)) << mode;
    }
  }
}

// Large joins without row names visit key ranges side by side; a row name
// makes the same join run in one pass. Both give the same rows in the same order.
TEST(DataTableMerge, LargeJoinMatchesOnePassJoin) {
  std::vector<Value> ka, va, kb, vb;
  for (int i = 0; i < 70000; ++i) {
    ka.push_back(Value::Int(i % 50000));
    va.push_back(Value::Int(i));
    kb.push_back(Value::Int((i * 7) % 90000));
    vb.push_back(Value::String("b" + std::to_string(i)));
  }
  DataTableRef a = NewDataTable({named("k", ka), named("va", va)});
  DataTableRef b = NewDataTable({named("k", kb), named("vb", vb)});
  DataTableRef aNamed = a->Clone();
  aNamed->SetRowNameByIndex(0, "x");
  std::vector<std::string> on = {"k"};
  for (int64_t mode : {0, 1, 3}) {
    auto [m, e1] = a->Merge(b.get(), MergeDirectionHorizontal, mode, on);
    auto [one, e2] = aNamed->Merge(b.get(), MergeDirectionHorizontal, mode, on);
    ASSERT_TRUE(m && one);
    ASSERT_EQ(m->NumRows(), one->NumRows()) << mode;
    for (size_t c = 0; c < 3; ++c) EXPECT_EQ(colText(*m, c), colText(*one, c)) << mode;
  }
}

TEST(DataTableMerge, NilKeysJoinAndNamesClash) {
  DataTableRef a = NewDataTable({named("k", {Value()}), named("score", vals(1)), named("score_other", vals(2))});
  DataTableRef b = NewDataTable({named("k", {Value()}), named("score", vals(3))});
  std::vector<std::string> on = {"k"};
  auto [m, err] = a->Merge(b.get(), MergeDirectionHorizontal, MergeModeInner, on);
  ASSERT_TRUE(m);
  EXPECT_EQ(tableText(*m), "k=[<nil>]; score=[1]; score_other=[2]; score_other_other=[3]");
}

TEST(DataTableMerge, JoinOnRowNames) {
  auto make = [](std::vector<Value> v, std::string name) {
    DataTableRef t = NewDataTable({named(name, v)});
    return t;
  };
  DataTableRef a = make(vals(1, 2), "a");
  DataTableRef b = make(vals(3), "b");
  struct Case {
    int64_t mode;
    std::string want;
  };
  std::vector<Case> cases = {
      {MergeModeInner, "a=[]; b=[]"},
      {MergeModeLeft, "a=[1 2]; b=[<nil> <nil>]"},
      {MergeModeRight, "a=[<nil>]; b=[3]"},
      {MergeModeOuter, "a=[1 2 <nil>]; b=[<nil> <nil> 3]"},
  };
  for (const auto& c : cases) {
    auto [m, err] = a->Merge(b.get(), MergeDirectionHorizontal, c.mode);
    ASSERT_TRUE(m);
    EXPECT_EQ(tableText(*m), c.want);
    EXPECT_EQ(joined(m->RowNames()).find_first_not_of(','), std::string::npos);
  }
  a->SetRowNames(std::vector<std::string>{"x", "y"});
  b->SetRowNames(std::vector<std::string>{"y"});
  std::vector<std::string> emptyOn = {""};
  auto [m, err] = a->Merge(b.get(), MergeDirectionHorizontal, MergeModeInner, emptyOn);
  EXPECT_EQ(tableText(*m), "a=[2]; b=[3]");
  EXPECT_EQ(rowNamesText(*m), "y");
  EXPECT_EQ(tableText(*a), "a=[1 2]");
}

TEST(DataTableMerge, Vertical) {
  DataTableRef a = NewDataTable({named("a", vals("a1", "a2")), named("b", vals("b1", "b2"))});
  DataTableRef b = NewDataTable({named("b", vals("b3")), named("c", vals("c3"))});
  a->SetRowNames(std::vector<std::string>{"r", "s"});
  b->SetRowNames(std::vector<std::string>{"r"});
  for (int64_t mode : {int64_t(MergeModeOuter), int64_t(MergeModeLeft), int64_t(MergeModeRight), int64_t(9)}) {
    auto [m, err] = a->Merge(b.get(), MergeDirectionVertical, mode);
    ASSERT_TRUE(m);
    EXPECT_EQ(tableText(*m), "a=[a1 a2 <nil>]; b=[b1 b2 b3]; c=[<nil> <nil> c3]");
    EXPECT_EQ(rowNamesText(*m), "r,s,r_1");
  }
  auto [inner, e] = a->Merge(b.get(), MergeDirectionVertical, MergeModeInner);
  EXPECT_EQ(tableText(*inner), "b=[b1 b2 b3]");
  DataTableRef c = NewDataTable({named("z", vals(1))});
  auto [none, e2] = a->Merge(c.get(), MergeDirectionVertical, MergeModeInner);
  ASSERT_TRUE(none);
  EXPECT_EQ(none->NumCols(), 0);
  EXPECT_TRUE(e2.isNil());
}

}  // namespace
}  // namespace moxela
