// Tests of BiIndex: binding, freed-id reuse, moves, shifting and cloning.
#include "moxela/internal/core/biindex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <thread>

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

// Every name leads back to its id through Index.
void expectConsistent(const BiIndex& b, const std::string& label) {
  for (int64_t id : b.IDs()) EXPECT_EQ(b.Index(b.Get(id).first), (std::pair<int64_t, bool>{id, true})) << label;
}

// Reorders and selections against the same done one name at a time; on an
// index of its own and on one shared with a clone (which must not change).
TEST(BiIndex, PermuteAndSelectMatchNamingOneByOne) {
  const int64_t n = 2000;
  std::mt19937_64 rng(5);
  BiIndex base;
  for (int64_t id = 0; id < n; ++id)
    if (id % 3 != 1) base.Set(id, "n" + std::to_string(id));
  std::vector<int64_t> order(size_t(n) - 100);  // the last 100 ids stay where they are
  std::iota(order.begin(), order.end(), 0);
  std::shuffle(order.begin(), order.end(), rng);
  std::vector<int64_t> ascending, repeated = {5, 3, 5, 0, 7, 7};
  for (int64_t id = 0; id < n; id += 1 + int64_t(rng() % 4)) ascending.push_back(id);

  BiIndex expectedPermuted;
  for (size_t k = 0; k < order.size(); ++k)
    if (auto [name, ok] = base.Get(order[k]); ok) expectedPermuted.Set(int64_t(k), name);
  for (int64_t id = int64_t(order.size()); id < n; ++id)
    if (auto [name, ok] = base.Get(id); ok) expectedPermuted.Set(id, name);
  for (bool shared : {false, true}) {
    BiIndex p = base.Clone();
    p.Set(1, "fresh");  // now its own store
    p.DeleteByID(1);
    BiIndex keep = shared ? p.Clone() : BiIndex();
    std::string before = dump(p);
    p.Permute(order);
    std::vector<int64_t> ids = p.IDs(), want = expectedPermuted.IDs();
    ASSERT_EQ(ids, want);
    for (int64_t id : ids) EXPECT_EQ(p.Get(id), expectedPermuted.Get(id));
    expectConsistent(p, "permuted");
    if (shared) EXPECT_EQ(dump(keep), before);
  }
  for (const auto& kept : {ascending, repeated}) {
    BiIndex expected;
    for (size_t i = 0; i < kept.size(); ++i)
      if (auto [name, ok] = base.Get(kept[i]); ok) expected.Set(int64_t(i), name);
    BiIndex got = base.Select(kept);
    EXPECT_EQ(dump(got), dump(expected));
    expectConsistent(got, "selected");
  }
}

// Reorders one after another (of different lengths, with a clone taken in
// between) read as their composition moved one name at a time, and the
// changes that follow them (which write the reorder into the names) agree too.
TEST(BiIndex, ReordersComposeAndChangesFollowThem) {
  const int64_t n = 1500;
  std::mt19937_64 rng(11);
  BiIndex base;
  for (int64_t id = 0; id < n; ++id)
    if (id % 4 != 3) base.Set(id, "n" + std::to_string(id));
  base.DeleteByID(8);
  std::vector<int64_t> first(static_cast<size_t>(n)), second(static_cast<size_t>(n) - 300);
  std::iota(first.begin(), first.end(), 0);
  std::iota(second.begin(), second.end(), 0);
  std::shuffle(first.begin(), first.end(), rng);
  std::shuffle(second.begin(), second.end(), rng);
  auto names = [](const BiIndex& b) {
    std::string out;
    for (int64_t id : b.IDs()) out += std::to_string(id) + ":" + b.Get(id).first + " ";
    return out + "| len " + std::to_string(b.Len());
  };
  auto change = [](BiIndex& b) {
    b.Set(5, "n700");  // a name moves to another row
    b.DeleteByName("n1");
    b.DeleteAndShift(2);
    std::vector<int64_t> removed = {0, 40, 41};
    b.DeleteAndShiftMany(removed);
    b.Set(3, "late");
  };

  BiIndex expected;
  for (size_t k = 0; k < second.size(); ++k)
    if (auto [name, ok] = base.Get(first[size_t(second[k])]); ok) expected.Set(int64_t(k), name);
  for (int64_t id = int64_t(second.size()); id < n; ++id)
    if (auto [name, ok] = base.Get(first[size_t(id)]); ok) expected.Set(id, name);

  BiIndex p = base.Clone();
  p.Permute(first);
  BiIndex between = p.Clone();
  std::string betweenWas = names(between);
  p.Permute(second);
  EXPECT_EQ(names(p), names(expected));
  expectConsistent(p, "reordered twice");
  EXPECT_EQ(p.Index("n0"), expected.Index("n0"));
  EXPECT_LT(p.Index("n0").first, p.nextID());
  for (int64_t f : p.freed()) EXPECT_FALSE(p.Get(f).second);
  EXPECT_EQ(names(between), betweenWas);

  change(p);
  change(expected);
  EXPECT_EQ(names(p), names(expected));
  expectConsistent(p, "changed");
  EXPECT_EQ(names(between), betweenWas);
  expectConsistent(between, "between");
  BiIndex selected = between.Select(second);
  BiIndex selectedWant;
  for (size_t i = 0; i < second.size(); ++i)
    if (auto [name, ok] = between.Get(second[i]); ok) selectedWant.Set(int64_t(i), name);
  EXPECT_EQ(dump(selected), dump(selectedWant));
}

// A selection reads like the same names set one at a time into a fresh
// index, whatever its source (every row named, some rows unnamed, rows
// reordered, itself a selection) and however many rows it keeps: lookups of
// kept and of left-out names, changes after it (which give it names of its
// own), a reorder of it, a selection of it; and neither it nor its source
// sees the other's changes.
TEST(BiIndex, SelectionsReadAndChangeAsNamedOneByOne) {
  const int64_t n = 4000;
  auto oneByOne = [](const BiIndex& src, std::span<const int64_t> kept) {
    BiIndex out;
    for (size_t i = 0; i < kept.size(); ++i)
      if (auto [name, ok] = src.Get(kept[i]); ok) out.Set(int64_t(i), name);
    return out;
  };
  auto probe = [](const BiIndex& b) {
    std::string out = dump(b) + " | len " + std::to_string(b.Len()) + " |";
    std::vector<std::string> names;
    for (int64_t k : {0, 1, 2, 3, 4, 5, 1999, 2001, 3998, 3999}) names.push_back("n" + std::to_string(k));
    names.push_back("zz");
    for (const std::string& name : names) {
      auto [id, ok] = b.Index(name);
      out += " " + name + "=" + (ok ? std::to_string(id) : "-") + (b.Has(name) ? "+" : "");
    }
    for (int64_t id : b.IndexAll(names)) out += " " + std::to_string(id);
    return out;
  };
  auto change = [](BiIndex& b) {
    b.Set(2, "n3999");
    b.Assign("fresh");
    b.DeleteByName("n4");
    std::vector<int64_t> removed = {0, 7};
    b.DeleteAndShiftMany(removed);
  };
  BiIndex all, holes;
  for (int64_t id = 0; id < n; ++id) {
    all.Set(id, "n" + std::to_string(id));
    if (id % 3 != 1) holes.Set(id, "n" + std::to_string(id));
  }
  std::vector<int64_t> reversed(size_t(n - 10));
  for (size_t k = 0; k < reversed.size(); ++k) reversed[k] = int64_t(reversed.size() - 1 - k);
  BiIndex permuted = holes.Clone();
  permuted.Permute(reversed);
  std::vector<int64_t> every, dense, few = {1, 4, 3999};
  for (int64_t r = 0; r < n; ++r) every.push_back(r);
  for (int64_t r = 0; r < n + 5; r += 2) dense.push_back(r);  // also rows past the last name
  BiIndex selection = holes.Select(every);
  struct Source {
    const char* label;
    const BiIndex* index;
  };
  for (auto [label, src] : {Source{"every row named", &all}, Source{"some unnamed", &holes},
                            Source{"reordered", &permuted}, Source{"a selection", &selection}})
    for (const auto* kept : {&every, &dense, &few}) {
      SCOPED_TRACE(std::string(label) + ", keeping " + std::to_string(kept->size()));
      BiIndex source = src->Clone();
      std::string sourceWas = probe(source);
      BiIndex got = source.Select(*kept), want = oneByOne(source, *kept);
      EXPECT_EQ(probe(got), probe(want));
      expectConsistent(got, "selected");
      BiIndex again = got.Select(dense), againWant = oneByOne(want, dense);
      EXPECT_EQ(probe(again), probe(againWant));
      BiIndex reordered = got.Clone(), reorderedWant = want.Clone();
      std::vector<int64_t> order = {2, 0, 1};
      reordered.Permute(order);
      reorderedWant.Permute(order);
      EXPECT_EQ(probe(reordered), probe(reorderedWant));
      change(got);
      change(want);
      EXPECT_EQ(probe(got), probe(want));
      expectConsistent(got, "changed");
      EXPECT_EQ(probe(source), sourceWas);
      BiIndex untouched = source.Select(*kept);
      std::string untouchedWas = probe(untouched);
      change(source);
      EXPECT_EQ(probe(untouched), untouchedWas);
    }
}

// Changes after bulk row moves (which leave the name table to be filled on
// the next lookup) give what they give after the same moves made one row at
// a time: lookups, renames, new names and removals by name.
TEST(BiIndex, ChangesAfterBulkMovesMatchOneByOne) {
  const int64_t n = 3000;
  BiIndex base;
  for (int64_t id = 0; id < n; ++id)
    if (id % 5 != 2) base.Set(id, "n" + std::to_string(id));
  base.DeleteByID(10);
  auto follow = [](BiIndex& b) {
    std::string out;
    for (const char* name : {"n0", "n11", "n1500", "n2999", "n10", "zz"}) {
      auto [id, ok] = b.Index(name);
      out += std::string(name) + "=" + (ok ? std::to_string(id) : "-") + " ";
    }
    b.Set(3, "n1500");       // a name moves to another row
    b.Assign("fresh");       // a freed id, else the next one
    b.DeleteByName("n2999");
    b.BindFresh(1, "n1");    // refused or bound
    b.Set(int64_t(b.IDs().back()) + 3, "late");
    expectConsistent(b, "after changes");
    return out + dump(b);
  };
  // Few rows (the table kept up to date) and many (filled again later).
  std::vector<int64_t> few = {2999, 4, 0, 1700}, many;
  for (int64_t r = 0; r < n; r += 3) many.push_back(r);
  std::reverse(many.begin(), many.end());
  for (const auto* removed : {&few, &many})
    for (bool shared : {false, true}) {
      SCOPED_TRACE(std::to_string(removed->size()) + (shared ? " shared" : " own"));
      BiIndex seq = base.Clone(), bulk = base.Clone();
      seq.Set(0, "n0");  // each its own store
      bulk.Set(0, "n0");
      BiIndex keep = shared ? bulk.Clone() : BiIndex();
      std::vector<int64_t> done;
      for (int64_t r : *removed) {
        seq.DeleteAndShift(r - int64_t(std::count_if(done.begin(), done.end(), [&](int64_t d) { return d < r; })));
        done.push_back(r);
      }
      bulk.DeleteAndShiftMany(*removed);
      EXPECT_EQ(follow(bulk), follow(seq));
      if (shared) EXPECT_EQ(keep.Len(), base.Len());
    }
  std::vector<int64_t> kept;
  for (int64_t r = 1; r < n; r += 2) kept.push_back(r);
  BiIndex expected;
  for (size_t i = 0; i < kept.size(); ++i)
    if (auto [name, ok] = base.Get(kept[i]); ok) expected.Set(int64_t(i), name);
  BiIndex selected = base.Select(kept);
  EXPECT_EQ(follow(selected), follow(expected));
}

// Clones share a store whose table is still to be filled: lookups through
// both, from two threads at once, fill it once and find every name.
TEST(BiIndex, ClonesLookUpNamesFromTwoThreads) {
  BiIndex a;
  for (int i = 0; i < 200000; ++i) a.Set(i, "n" + std::to_string(i));
  std::vector<int64_t> removed;
  for (int64_t r = 0; r < 200000; r += 2) removed.push_back(r);
  a.DeleteAndShiftMany(removed);
  BiIndex b = a.Clone();
  auto lookUp = [](const BiIndex& x, int64_t* found) {
    for (int i = 1; i < 200000; i += 2) *found += x.Index("n" + std::to_string(i)).second;
  };
  int64_t foundA = 0, foundB = 0;
  std::thread t([&] { lookUp(b, &foundB); });
  lookUp(a, &foundA);
  t.join();
  EXPECT_EQ(foundA, 100000);
  EXPECT_EQ(foundB, 100000);
  EXPECT_EQ(a.Index("n7"), (std::pair<int64_t, bool>{3, true}));
}

// Naming many ids at once equals binding them one by one, with names given
// once (bound side by side) and with a name given twice (one by one).
TEST(BiIndex, NameAllMatchesBindingOneByOne) {
  for (bool repeated : {false, true}) {
    std::vector<std::string> names;
    for (int k = 0; k < 150000; ++k) names.push_back(k % 9 == 4 ? "" : "n" + std::to_string(k * 7));
    if (repeated) names[140000] = names[3];
    BiIndex bulk, one;
    std::vector<size_t> taken;
    bulk.NameAll(names, [&](size_t k) { taken.push_back(k); });
    for (size_t k = 0; k < names.size(); ++k)
      if (!names[k].empty() && !one.BindFresh(int64_t(k), names[k])) EXPECT_TRUE(std::count(taken.begin(), taken.end(), k));
    EXPECT_EQ(taken, repeated ? std::vector<size_t>{140000} : std::vector<size_t>{});
    EXPECT_EQ(dump(bulk), dump(one));
    expectConsistent(bulk, repeated ? "repeated" : "distinct");
  }
}

TEST(BiIndex, ClonesShareUntilEitherChanges) {
  BiIndex a;
  for (int i = 0; i < 100; ++i) a.Assign("n" + std::to_string(i));
  BiIndex b = a.Clone();
  std::string was = dump(a);
  std::vector<int64_t> removed = {0, 50, 99};
  b.DeleteAndShiftMany(removed);
  EXPECT_EQ(dump(a), was);
  EXPECT_EQ(b.Len(), 97);
  EXPECT_EQ(b.Index("n51"), (std::pair<int64_t, bool>{49, true}));
  a.DeleteByName("n1");
  EXPECT_EQ(b.Index("n1"), (std::pair<int64_t, bool>{0, true}));
  expectConsistent(a, "a");
  expectConsistent(b, "b");
}

}  // namespace
}  // namespace moxela::internal::core
