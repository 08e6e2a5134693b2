// Tests of Merge: joins on key columns and row names in the four modes, and
// stacking by column name.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <set>
#include <unordered_set>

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

// Tables whose columns are held compactly join exactly as the same tables
// held as values, in every mode and on int and text keys, and stay compact.
// A result column is compact when each of its rows takes a cell of one type:
// a side's columns are not where rows of the other side alone show nils,
// but the key column is, the second table's key filling it there.
TEST(DataTableMerge, CompactColumnsJoinAsValuesDoAndStayCompact) {
  const std::map<int64_t, std::string> forms = {
      {MergeModeInner, "ccc"}, {MergeModeOuter, "cgg"}, {MergeModeLeft, "ccg"}, {MergeModeRight, "cgc"}};

  auto make = [](bool textKeys, bool compact) {
    auto keys = [&](std::vector<int> ks) {
      std::vector<Value> out;
      for (int k : ks) out.push_back(textKeys ? Value::String("k" + std::to_string(k)) : Value::Int(k));
      return out;
    };
    DataTableRef a = NewDataTable({named("k", keys({3, 1, 2, 1, 7})), named("v", vals("a", "b", "c", "d", "e"))});
    DataTableRef b = NewDataTable({named("k", keys({1, 4, 3, 3})), named("w", vals(1.5, 2.5, 3.5, 4.5))});
    if (!compact)
      for (DataTable* t : {a.get(), b.get()})
        t->atomicDo([](DataTable& tt) {
          for (auto& c : tt.columns()) c->values();
        });
    return std::make_pair(a, b);
  };
  std::vector<std::string> on = {"k"};
  for (bool textKeys : {false, true}) {
    auto [a, b] = make(textKeys, true);
    auto [ga, gb] = make(textKeys, false);
    for (int64_t mode : {0, 1, 2, 3}) {
      SCOPED_TRACE(std::string(textKeys ? "text" : "int") + " keys, mode " + std::to_string(mode));
      auto [m, e1] = a->Merge(b.get(), MergeDirectionHorizontal, mode, on);
      auto [g, e2] = ga->Merge(gb.get(), MergeDirectionHorizontal, mode, on);
      ASSERT_TRUE(m && g);
      EXPECT_EQ(columnForms(*m), forms.at(mode));
      EXPECT_EQ(columnForms(*g), forms.at(mode));
      EXPECT_EQ(tableText(*m), tableText(*g));
      for (DataTable* t : {a.get(), b.get()})
        t->atomicDo([](DataTable& tt) {
          for (auto& c : tt.columns()) EXPECT_TRUE(c->store().compact());
        });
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

// The join as the rules state it, one key at a time, for comparing whole
// results (cells, order and row names) with Merge's.
struct ModelJoin {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> names;
};

// Key columns keyA and keyB, or the row names when they are kByNames.
constexpr size_t kByNames = ~size_t(0);

ModelJoin modelJoin(DataTable& a, DataTable& b, size_t keyA, size_t keyB, int64_t mode) {
  auto grid = [](DataTable& t) {
    std::vector<std::vector<std::string>> cols;
    t.atomicDo([&](DataTable& tt) {
      for (const auto& c : tt.columns()) {
        cols.emplace_back();
        for (const Value& v : c->values()) cols.back().push_back(govalue::fmt::toString(v));
      }
    });
    return cols;
  };
  auto ca = grid(a), cb = grid(b);
  auto namesA = a.RowNames(), namesB = b.RowNames();
  auto cell = [](const std::vector<std::vector<std::string>>& cols, size_t c, int64_t r) {
    return r >= 0 && size_t(r) < cols[c].size() ? cols[c][size_t(r)] : std::string("<nil>");
  };
  // Keys in first-seen order with their rows.
  using Index = std::vector<std::pair<std::string, std::vector<int64_t>>>;
  std::map<std::string, size_t> whereA, whereB;
  bool byNames = keyA == kByNames;
  std::vector<int64_t> unnamedA, unnamedB;
  auto index = [&](const std::vector<std::string>& keys, std::map<std::string, size_t>& where,
                   std::vector<int64_t>& unnamed) {
    Index out;
    for (size_t r = 0; r < keys.size(); ++r) {
      if (byNames && keys[r].empty()) {
        unnamed.push_back(int64_t(r));
        continue;
      }
      auto [it, fresh] = where.emplace(keys[r], out.size());
      if (fresh) out.push_back({keys[r], {}});
      out[it->second].second.push_back(int64_t(r));
    }
    return out;
  };
  auto rowsTotal = [](const std::vector<std::vector<std::string>>& cols) {
    size_t n = 0;
    for (const auto& c : cols) n = std::max(n, c.size());
    return n;
  };
  if (byNames) {
    namesA.resize(rowsTotal(ca));
    namesB.resize(rowsTotal(cb));
  }
  Index ia = index(byNames ? namesA : ca[keyA], whereA, unnamedA);
  Index ib = index(byNames ? namesB : cb[keyB], whereB, unnamedB);
  auto rowsOf = [](const Index& idx, const std::map<std::string, size_t>& where,
                   const std::string& k) -> const std::vector<int64_t>* {
    auto it = where.find(k);
    return it == where.end() ? nullptr : &idx[it->second].second;
  };
  ModelJoin out;
  std::unordered_set<std::string> taken;
  const std::string* key = nullptr;  // the key as row name (joins on row names)
  auto emit = [&](int64_t l, int64_t r, const std::string* keyValue) {
    std::vector<std::string> row;
    for (size_t c = 0; c < ca.size(); ++c) row.push_back(l < 0 && c == keyA && keyValue ? *keyValue : cell(ca, c, l));
    for (size_t c = 0; c < cb.size(); ++c)
      if (c != keyB || byNames) row.push_back(cell(cb, c, r));
    out.rows.push_back(row);
    std::string n = l >= 0 && size_t(l) < namesA.size() ? namesA[size_t(l)] : "";
    if (n.empty() && r >= 0 && size_t(r) < namesB.size()) n = namesB[size_t(r)];
    if (byNames) n = key ? *key : "";
    if (!n.empty() && taken.count(n)) {
      int k = 1;
      while (taken.count(n + "_" + std::to_string(k))) ++k;
      n += "_" + std::to_string(k);
    }
    if (!n.empty()) taken.insert(n);
    out.names.push_back(n);
  };
  if (mode != MergeModeRight)
    for (const auto& [k, L] : ia) {
      key = &k;
      const auto* R = rowsOf(ib, whereB, k);
      if (!R && mode == MergeModeInner) continue;
      for (int64_t l : L) {
        if (!R) emit(l, -1, nullptr);
        else
          for (int64_t r : *R) emit(l, r, nullptr);
      }
    }
  if (mode == MergeModeOuter || mode == MergeModeRight)
    for (const auto& [k, R] : ib) {
      key = &k;
      const auto* L = rowsOf(ia, whereA, k);
      if (L && mode == MergeModeOuter) continue;
      // The key value: the second table's last cell of that text.
      const std::string* kv = byNames ? nullptr : &cb[keyB][size_t(R.back())];
      if (L) {
        for (int64_t l : *L)
          for (int64_t r : R) emit(l, r, nullptr);
      } else {
        for (int64_t r : R) emit(-1, r, kv);
      }
    }
  key = nullptr;
  if (mode == MergeModeOuter || mode == MergeModeLeft)
    for (int64_t l : unnamedA) emit(l, -1, nullptr);
  if (mode == MergeModeOuter || mode == MergeModeRight)
    for (int64_t r : unnamedB) emit(-1, r, nullptr);
  return out;
}

ModelJoin joinOf(DataTable& t) {
  ModelJoin out;
  for (const auto& row : t.To2DSlice()) {
    out.rows.emplace_back();
    for (const Value& v : row) out.rows.back().push_back(govalue::fmt::toString(v));
  }
  out.names = t.RowNames();
  out.names.resize(out.rows.size());
  return out;
}

// Joins of every mode on tables with repeated, missing and mixed-kind keys,
// small and large enough to be split into parts, with and without row names,
// against the model: the same cells in the same order under the same names.
TEST(DataTableMerge, JoinsMatchTheRulesRowForRow) {
  struct Case {
    std::string what;
    int rowsA, rowsB;
    bool intKeys, namedA, namedB, byNames;
  };
  std::vector<Case> cases = {
      {"small int keys", 40, 30, true, false, false, false},
      {"small text keys", 40, 30, false, false, false, false},
      {"small named", 40, 30, true, true, true, false},
      {"small on row names", 40, 30, true, true, true, true},
      {"large int keys", 110000, 12000, true, false, false, false},
      {"large int keys, smaller first", 12000, 110000, true, false, false, false},
      {"large mixed keys", 90000, 10000, false, false, false, false},
      {"large, first named", 90000, 10000, true, true, false, false},
      {"large, second named", 20000, 70000, true, false, true, false},
      {"large on row names", 70000, 60000, true, true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Keys repeat (up to ~4 times per side) and only partly overlap; mixed
    // keys hold ints, floats and texts whose texts agree (2, 2.0 is "2").
    auto keyOf = [&](int64_t i, int64_t spread, int64_t salt) {
      int64_t k = (i * 7919 + salt) % spread;
      if (c.intKeys) return Value::Int(k);
      switch (k % 3) {
        case 0: return Value::Int(k);
        case 1: return Value::String(std::to_string(k));
        default: return Value::Float64(double(k));
      }
    };
    int64_t spreadA = std::max(4, c.rowsA / 3), spreadB = std::max(4, c.rowsB / 2);
    std::vector<Value> ka, va, kb, vb, wb;
    for (int64_t i = 0; i < c.rowsA; ++i) {
      ka.push_back(keyOf(i, spreadA, 3));
      va.push_back(Value::Int(i));
    }
    for (int64_t j = 0; j < c.rowsB; ++j) {
      kb.push_back(keyOf(j * 3 + 1, spreadB, 11));
      vb.push_back(Value::String("b" + std::to_string(j)));
      if (j % 5) wb.push_back(Value::Float64(double(j) / 4));  // a shorter column
    }
    DataTableRef a = NewDataTable({named("k", ka), named("v", va)});
    DataTableRef b = NewDataTable({named("v", vb), named("k", kb)});
    b->atomicDo([&](DataTable& t) {
      DataListRef w = NewDataList(wb);
      w->SetName("w");
      t.columns().push_back(w);  // shorter than the others: nil past its end
    });
    auto nameRows = [](DataTableRef& t, int64_t rows, const char* prefix) {
      std::vector<std::string> names;
      // Some rows unnamed, and names that the other table uses too.
      for (int64_t r = 0; r < rows; ++r) names.push_back(r % 4 == 1 ? "" : prefix + std::to_string(r % 1000) + "_" + std::to_string(r / 1000));
      t->SetRowNames(names);
    };
    if (c.namedA) nameRows(a, c.rowsA, "n");
    if (c.namedB) nameRows(b, c.rowsB, "n");
    std::vector<std::string> on = {c.byNames ? "" : "k"};
    for (int64_t mode : {0, 1, 2, 3}) {
      SCOPED_TRACE(mode);
      auto [m, err] = a->Merge(b.get(), MergeDirectionHorizontal, mode, on);
      ASSERT_TRUE(m) << errText(err);
      EXPECT_EQ(joined(m->ColNames()), c.byNames ? "k,v,v_other,k_other,w" : "k,v,v_other,w");
      ModelJoin want = c.byNames ? modelJoin(*a, *b, kByNames, kByNames, mode) : modelJoin(*a, *b, 0, 1, mode);
      ModelJoin got = joinOf(*m);
      ASSERT_EQ(got.rows.size(), want.rows.size());
      for (size_t r = 0; r < want.rows.size(); ++r) {
        ASSERT_EQ(got.rows[r], want.rows[r]) << "row " << r;
        ASSERT_EQ(got.names[r], want.names[r]) << "row " << r;
      }
    }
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
    EXPECT_EQ(columnForms(*m), "gcg");  // a column of one type is held compactly
    EXPECT_EQ(tableText(*m), "a=[a1 a2 <nil>]; b=[b1 b2 b3]; c=[<nil> <nil> c3]");
    EXPECT_EQ(rowNamesText(*m), "r,s,r_1");
  }
  auto [inner, e] = a->Merge(b.get(), MergeDirectionVertical, MergeModeInner);
  EXPECT_EQ(columnForms(*inner), "c");
  EXPECT_EQ(tableText(*inner), "b=[b1 b2 b3]");
  DataTableRef c = NewDataTable({named("z", vals(1))});
  auto [none, e2] = a->Merge(c.get(), MergeDirectionVertical, MergeModeInner);
  ASSERT_TRUE(none);
  EXPECT_EQ(none->NumCols(), 0);
  EXPECT_TRUE(e2.isNil());
}

}  // namespace
}  // namespace moxela
