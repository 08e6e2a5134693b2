// Tests of BiIndex: binding, freed-id reuse, moves, shifting and cloning.
#include "moxela/internal/core/biindex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

namespace moxela::internal::core {
namespace {

std::string dump(const BiIndex& b) {
  std::vector<int64_t> ids = b.IDs();
  std::sort(ids.begin(), ids.end());
  std::string out;
  for (int64_t id : ids) out += std::to_string(id) + ":" + b.Get(id).first + " ";
  out += "| freed";
  for (int64_t f : b.freed()) out += " " + std::to_string(f);
  return out + " | next " + std::to_string(b.nextID());
}

TEST(BiIndex, RefusedArgumentsChangeNothing) {
  BiIndex b;
  b.Assign("a");
  std::string before = dump(b);
  EXPECT_EQ(b.Assign(""), std::make_pair(int64_t(-1), false));
  EXPECT_EQ(b.Set(-1, "x"), std::make_pair(std::string(), false));
  EXPECT_EQ(b.Set(3, ""), std::make_pair(std::string(), false));
  EXPECT_EQ(b.Assign("a"), std::make_pair(int64_t(0), false));
  EXPECT_EQ(dump(b), before);
  EXPECT_EQ(BiIndex().Len(), 0);
  EXPECT_TRUE(BiIndex().IDs().empty());
  EXPECT_FALSE(b.DeleteByName("zz"));
  EXPECT_EQ(b.DeleteByID(7), std::make_pair(std::string(), false));
  EXPECT_EQ(b.Index("zz"), std::make_pair(int64_t(0), false));
}

TEST(BiIndex, FreedIdsAreReusedLastFreedFirst) {
  BiIndex b;
  b.Assign("a");
  b.Assign("b");
  b.Assign("c");
  EXPECT_EQ(b.DeleteByID(0).first, "a");
  EXPECT_TRUE(b.DeleteByName("c"));
  EXPECT_EQ(b.Assign("d"), std::make_pair(int64_t(2), true));
  EXPECT_EQ(b.Assign("e"), std::make_pair(int64_t(0), true));
  EXPECT_EQ(b.Assign("f"), std::make_pair(int64_t(3), true));
}

TEST(BiIndex, SetMovesANameAndRaisesNextID) {
  BiIndex b;
  b.Set(0, "a");
  b.Set(1, "a");
  EXPECT_EQ(b.Get(0), std::make_pair(std::string(), false));
  EXPECT_EQ(b.Get(1), std::make_pair(std::string("a"), true));
  EXPECT_EQ(b.Index("a"), std::make_pair(int64_t(1), true));
  EXPECT_TRUE(b.freed().empty());

  BiIndex c;
  c.Set(5, "x");
  EXPECT_EQ(c.nextID(), 6);
  EXPECT_EQ(c.Assign("y"), std::make_pair(int64_t(6), true));

  BiIndex d;
  d.Set(2, "a");
  EXPECT_EQ(d.Set(2, "b"), std::make_pair(std::string("a"), true));
  EXPECT_FALSE(d.Has("a"));

  // An id set again leaves the freed stack, the others keep their order.
  BiIndex e;
  for (auto n : {"p", "q", "r", "s"}) e.Assign(n);
  e.DeleteByID(0);
  e.DeleteByID(2);
  e.DeleteByID(3);
  e.Set(2, "z");
  EXPECT_EQ(dump(e), "1:q 2:z | freed 0 3 | next 4");
}

// Binding a fresh pair ends as Set would; a bound id or name leaves the index as it was.
TEST(BiIndex, BindFreshMatchesSetOrChangesNothing) {
  struct Case {
    const char* name;
    int64_t id;
    std::string_view text;
    bool bound;
  };
  const Case cases[] = {
      {"fresh pair", 5, "e", true},   {"freed id", 1, "z", true},  {"bound id", 0, "z", false},
      {"bound name", 7, "a", false},  {"empty name", 7, "", false}, {"negative id", -1, "z", false},
  };
  for (const Case& c : cases) {
    BiIndex fresh, viaSet;
    for (BiIndex* b : {&fresh, &viaSet}) {
      b->Assign("a");
      b->Assign("b");
      b->DeleteByID(1);
    }
    std::string before = dump(fresh);
    EXPECT_EQ(fresh.BindFresh(c.id, c.text), c.bound) << c.name;
    if (c.bound) {
      viaSet.Set(c.id, c.text);
      EXPECT_EQ(dump(fresh), dump(viaSet)) << c.name;
    } else {
      EXPECT_EQ(dump(fresh), before) << c.name;
    }
  }
}

TEST(BiIndex, DeleteAndShift) {
  struct Case {
    std::vector<std::pair<int64_t, std::string>> names;
    int64_t id;
    std::string removed;
    std::vector<std::pair<int64_t, int64_t>> moved;
    bool had;
    std::string after;
  };
  std::vector<Case> cases = {
      {{{0, "a"}, {1, "b"}, {3, "d"}}, 1, "b", {{3, 2}}, true, "0:a 2:d | freed | next 3"},
      {{{1, "b"}, {2, "c"}}, 0, "", {{1, 0}, {2, 1}}, false, "0:b 1:c | freed | next 2"},
      {{{0, "a"}, {1, "b"}}, 1, "b", {}, true, "0:a | freed | next 1"},
  };
  for (const auto& c : cases) {
    BiIndex b;
    for (const auto& [id, n] : c.names) b.Set(id, n);
    auto r = b.DeleteAndShift(c.id);
    EXPECT_EQ(r.removedName, c.removed);
    EXPECT_EQ(r.hadName, c.had);
    std::vector<std::pair<int64_t, int64_t>> moved(r.moved.begin(), r.moved.end());
    std::sort(moved.begin(), moved.end());
    EXPECT_EQ(moved, c.moved);
    EXPECT_EQ(dump(b), c.after);
  }
  // After shifting off the highest id two new names get two different ids.
  BiIndex b;
  b.Assign("a");
  b.Assign("b");
  b.DeleteAndShift(1);
  auto x = b.Assign("x"), y = b.Assign("y");
  EXPECT_NE(x.first, y.first);
}

TEST(BiIndex, DeleteAndShiftUpdatesFreedStack) {
  BiIndex b;
  for (auto n : {"a", "b", "c", "d", "e"}) b.Assign(n);
  b.DeleteByID(1);
  b.DeleteByID(4);
  b.DeleteAndShift(1);
  EXPECT_EQ(dump(b), "0:a 1:c 2:d | freed 3 | next 4");
}

// The one-pass removal equals one DeleteAndShift per row, in any order.
TEST(BiIndex, DeleteAndShiftManyMatchesOneByOne) {
  std::mt19937 rng(7);
  for (int round = 0; round < 300; ++round) {
    BiIndex a;
    int n = 1 + int(rng() % 12);
    for (int i = 0; i < n; ++i)
      if (rng() % 3) a.Set(i, "n" + std::to_string(i));
    for (int i = 0; i < n; ++i)
      if (rng() % 4 == 0) a.DeleteByID(i);
    std::vector<int64_t> rows(size_t(n + 2));
    std::iota(rows.begin(), rows.end(), 0);
    std::shuffle(rows.begin(), rows.end(), rng);
    rows.resize(rng() % rows.size());
    if (round % 2) std::sort(rows.begin(), rows.end());

    BiIndex seq = a;
    std::vector<int64_t> done;
    for (int64_t r : rows) {
      int64_t pos = r - int64_t(std::count_if(done.begin(), done.end(), [&](int64_t d) { return d < r; }));
      seq.DeleteAndShift(pos);
      done.push_back(r);
    }
    BiIndex bulk = a;
    bulk.DeleteAndShiftMany(rows);
    ASSERT_EQ(dump(bulk), dump(seq)) << "round " << round;
  }
}

TEST(BiIndex, CloneAndClearAreIndependent) {
  BiIndex a;
  a.Assign("a");
  a.Assign("b");
  a.DeleteByID(0);
  BiIndex c = a.Clone();
  EXPECT_EQ(dump(c), dump(a));
  c.Set(1, "z");
  EXPECT_EQ(a.Get(1).first, "b");
  c.Clear();
  EXPECT_EQ(dump(c), "| freed | next 0");
  EXPECT_EQ(a.Len(), 1);
}

}  // namespace
}  // namespace moxela::internal::core
