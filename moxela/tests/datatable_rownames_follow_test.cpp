// Row names follow their rows through every operation that moves, drops or
// selects rows: each row carries its original position in column "pos", so
// its name must be the name that position was given.
#include <gtest/gtest.h>

#include <random>

#include "moxela/tests/datatable_test_support.h"

namespace moxela {
namespace {

using namespace moxela::testing;

constexpr int64_t kRows = 300;

// Row r is named "r<r>" except every fifth row (unnamed); "key" repeats so
// that sorts meet ties; "gap" is nil on every seventh row.
std::vector<std::string> originalNames() {
  std::vector<std::string> names(kRows);
  for (int64_t r = 0; r < kRows; ++r)
    if (r % 5 != 4) names[size_t(r)] = "r" + std::to_string(r);
  return names;
}

DataTableRef namedTable() {
  std::vector<Value> pos, key, gap;
  std::mt19937_64 rng(11);
  for (int64_t r = 0; r < kRows; ++r) {
    pos.push_back(Value::Int(r));
    key.push_back(Value::Int(int64_t(rng() % 17)));
    gap.push_back(r % 7 == 3 ? Value() : Value::Float64(double(r) / 2));
  }
  DataTableRef t = NewDataTable({named("pos", pos), named("key", key), named("gap", gap)});
  t->SetRowNames(originalNames());
  return t;
}

// Every row's name is its original row's name, every name leads back to its
// row, and the index holds no other names.
void expectNamesFollowRows(DataTable& t, const std::string& label) {
  auto names = originalNames();
  std::vector<std::string> got = t.RowNames();
  int64_t named = 0;
  t.atomicDo([&](DataTable& tt) {
    const auto& pos = tt.columns()[0]->values();
    ASSERT_EQ(got.size(), pos.size()) << label;
    for (size_t r = 0; r < pos.size(); ++r) {
      const std::string& want = names[size_t(pos[r].toInt())];
      ASSERT_EQ(got[r], want) << label << " row " << r;
      if (want.empty()) continue;
      ++named;
      auto [id, found] = tt.rowNameIndex()->Index(want);
      EXPECT_TRUE(found && id == int64_t(r)) << label << " name " << want;
    }
    int64_t held = tt.rowNameIndex() ? tt.rowNameIndex()->Len() : 0;
    EXPECT_EQ(held, named) << label;
  });
}

TEST(DataTableRowNames, FollowTheirRows) {
  std::vector<int64_t> dropIdx;
  for (int64_t r = 0; r < kRows; r += 3) dropIdx.push_back(r);
  dropIdx.push_back(-1);
  dropIdx.push_back(kRows + 5);  // out of range: ignored
  std::vector<std::string> dropNames = {"r10", "r2", "r299", "r2"};
  struct Case {
    std::string label;
    std::function<DataTableRef(DataTable&)> op;  // the table to check: the result or the source
  };
  std::vector<Case> cases = {
      {"sort by key descending",
       [](DataTable& t) {
         std::vector<DataTableSortConfig> cfg = {{"", 0, "key", true}};
         return t.SortBy(cfg);
       }},
      {"sort by two keys",
       [](DataTable& t) {
         std::vector<DataTableSortConfig> cfg = {{"", 0, "key", false}, {"", 0, "pos", true}};
         return t.SortBy(cfg);
       }},
      {"sort twice",
       [](DataTable& t) {
         std::vector<DataTableSortConfig> a = {{"", 0, "key", true}}, b = {{"", 0, "gap", false}};
         t.SortBy(a);
         return t.SortBy(b);
       }},
      {"drop rows by index", [&](DataTable& t) { return t.DropRowsByIndex(dropIdx); }},
      {"drop rows by name", [&](DataTable& t) { return t.DropRowsByName(dropNames); }},
      {"drop rows with nil", [](DataTable& t) { return t.DropRowsContainNil(); }},
      {"drop then sort",
       [&](DataTable& t) {
         std::vector<DataTableSortConfig> cfg = {{"", 0, "key", false}};
         t.DropRowsByIndex(dropIdx);
         return t.SortBy(cfg);
       }},
      {"filter rows", [](DataTable& t) {
         return t.FilterRows([](std::string_view, std::string_view name, const Value& v) {
           return name == "key" && v.toInt() % 3 == 0;
         });
       }},
      {"filter cells", [](DataTable& t) {
         return t.Filter([](int64_t row, std::string_view, const Value&) { return row % 4 == 1; });
       }},
      {"filter by row index", [](DataTable& t) { return t.FilterRowsByRowIndexGreaterThan(kRows / 2); }},
      {"filter by row name", [](DataTable& t) { return t.FilterRowsByRowNameContains("9"); }},
      {"swap rows", [](DataTable& t) {
         t.SwapRowsByIndex(0, 4);
         return t.SwapRowsByName("r1", "r8");
       }},
      {"clone then sort", [](DataTable& t) {
         std::vector<DataTableSortConfig> cfg = {{"", 0, "key", false}};
         DataTableRef c = t.Clone();
         c->SortBy(cfg);
         return c;
       }},
  };
  for (const auto& c : cases) {
    DataTableRef t = namedTable();
    DataTableRef result = c.op(*t);
    ASSERT_TRUE(result) << c.label;
    expectNamesFollowRows(*result, c.label);
    expectNamesFollowRows(*t, c.label + " (source)");
  }
}

// Names set after rows moved bind to the new positions and stay unique.
TEST(DataTableRowNames, RenamingAfterMovesStaysUnique) {
  DataTableRef t = namedTable();
  std::vector<DataTableSortConfig> cfg = {{"", 0, "key", false}};
  t->SortBy(cfg);
  std::string first = t->RowNames()[0];
  t->SetRowNameByIndex(1, first);
  auto names = t->RowNames();
  EXPECT_EQ(names[0], first);
  EXPECT_EQ(names[1], first + "_1");
  t->SetRowNames(std::vector<std::string>{"a", "a", "", "b"});
  names = t->RowNames();
  EXPECT_EQ(joined({names[0], names[1], names[2], names[3], names[4]}), "a,a_1,,b,");
  EXPECT_EQ(t->GetRowIndexByName("b"), (std::pair<int64_t, bool>{3, true}));
  EXPECT_FALSE(t->GetRowIndexByName(first).second);
}

// Naming all rows at once gives what naming them one by one gives, however
// the names collide with each other and with the suffixed names made for them.
TEST(DataTableRowNames, SetRowNamesMatchesNamingEachRow) {
  std::vector<std::vector<std::string>> cases = {
      {"a", "a", "a_1", "", "b", "a", "a_1"},
      {"x", "y", "z"},
      {"", "", "q"},
      {"r", "r", "r", "r_1", "r_2", "r_1_1"},
      {"n1", "n2", "n3", "n4", "n5", "n6", "n7", "n8", "extra"},  // more names than rows
  };
  for (const auto& names : cases) {
    for (bool hadNames : {false, true}) {
      auto fresh = [&] {
        DataTableRef t = NewDataTable({unnamed(vals(0, 1, 2, 3, 4, 5, 6, 7))});
        if (hadNames) {  // names set and removed again: an index without names but with freed rows
          t->SetRowNameByIndex(2, "gone");
          t->ChangeRowName("gone", "");
        }
        return t;
      };
      DataTableRef all = fresh(), each = fresh();
      all->SetRowNames(names);
      for (size_t k = 0; k < names.size() && k < 8; ++k) each->SetRowNameByIndex(int64_t(k), names[k]);
      std::string label = joined(names) + (hadNames ? " (after names)" : "");
      EXPECT_EQ(rowNamesText(*all), rowNamesText(*each)) << label;
      all->atomicDo([&](DataTable& a) {
        each->atomicDo([&](DataTable& e) {
          EXPECT_EQ(a.rowNameIndex()->Len(), e.rowNameIndex()->Len()) << label;
          EXPECT_EQ(a.rowNameIndex()->nextID(), e.rowNameIndex()->nextID()) << label;
          EXPECT_EQ(a.rowNameIndex()->freed(), e.rowNameIndex()->freed()) << label;
          for (int64_t id : e.rowNameIndex()->IDs())
            EXPECT_EQ(a.rowNameIndex()->Index(*e.rowNameIndex()->nameOf(id)), (std::pair<int64_t, bool>{id, true}));
        });
      });
    }
  }
}

}  // namespace
}  // namespace moxela
