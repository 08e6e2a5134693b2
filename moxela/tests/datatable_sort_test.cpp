// Tests of column and row swaps, SortBy and SimpleRandomSample.
#include <gtest/gtest.h>

#include <set>

#include "moxela/logger.h"
#include "moxela/tests/datatable_test_support.h"

namespace moxela {
namespace {

using namespace moxela::testing;

TEST(DataTableSwap, Columns) {
  // Each case gets a new table, since both the column order and the last warning stay in the table
  // after a swap.
  auto make = [] { return NewDataTable({named("a", vals(1)), named("b", vals(2)), named("c", vals(3))}); };
  struct Case {
    std::function<void(DataTable&)> swap;
    std::string cols, warning;
  };
  // SwapColsByIndex takes column letters in either case, so "a" there is the first column and not
  // the name. A negative number counts from the end: -1 becomes 2 of three columns, while -4
  // becomes -1, which is the number the warning shows. When both names are missing, the first is
  // reported.
  std::vector<Case> cases = {
      {[](DataTable& t) { t.SwapColsByName("a", "c"); }, "c,b,a", ""},
      {[](DataTable& t) { t.SwapColsByName("a", "a"); }, "a,b,c", ""},
      {[](DataTable& t) { t.SwapColsByName("x", "y"); }, "a,b,c", "SwapColsByName: Column 'x' not found"},
      {[](DataTable& t) { t.SwapColsByName("a", "y"); }, "a,b,c", "SwapColsByName: Column 'y' not found"},
      {[](DataTable& t) { t.SwapColsByIndex("a", "B"); }, "b,a,c", ""},
      {[](DataTable& t) { t.SwapColsByIndex("a", "d"); }, "a,b,c", "SwapColsByIndex: Column index 'd' not found"},
      {[](DataTable& t) { t.SwapColsByNumber(-1, 0); }, "c,b,a", ""},
      {[](DataTable& t) { t.SwapColsByNumber(-4, 0); }, "a,b,c", "SwapColsByNumber: Column number -1 is out of range"},
  };
  for (const auto& c : cases) {
    DataTableRef t = make();
    c.swap(*t);
    EXPECT_EQ(joined(t->ColNames()), c.cols);
    EXPECT_EQ(lastWarning(*t), c.warning);
  }
}

TEST(DataTableSwap, RowsCarryTheirNames) {
  DataTableRef t = NewDataTable({unnamed(vals(0, 1, 2))});
  t->SetRowNameByIndex(0, "first");
  t->SwapRowsByIndex(0, 1);
  EXPECT_EQ(colText(*t, 0), "[1 0 2]");
  EXPECT_EQ(rowNamesText(*t), ",first,");
  // Row -1 is the last row, so 2 and 1 change places in [1 0 2].
  t->SwapRowsByIndex(-1, 0);
  EXPECT_EQ(colText(*t, 0), "[2 0 1]");
  // The failed swap must leave the rows alone; the later [0 2 1] follows only from [2 0 1].
  t->SwapRowsByIndex(3, 0);
  EXPECT_EQ(lastWarning(*t), "SwapRowsByIndex: Row index 3 is out of range");
  t->SetRowNameByIndex(0, "z");
  // At this point "z" is row 0 with cell 2 and "first" is row 1 with cell 0, so names and cells
  // must trade places together.
  t->SwapRowsByName("first", "z");
  EXPECT_EQ(rowNamesText(*t), "first,z,");
  EXPECT_EQ(colText(*t, 0), "[0 2 1]");
  t->SwapRowsByName("z", "nope");
  EXPECT_EQ(lastWarning(*t), "SwapRowsByName: Row name 'nope' not found");
}

// The id column records the original row. Rows 0 and 2 agree in both city and age, which gives the
// sorts a full tie.
DataTableRef people() {
  DataTableRef t = NewDataTable({named("city", vals("b", "a", "b", "a", "b")), named("age", vals(30, 40, 30, 20, 50)),
                                 named("id", vals(0, 1, 2, 3, 4))});
  t->SetRowNames(std::vector<std::string>{"p0", "p1", "p2", "p3", "p4"});
  return t;
}

TEST(DataTableSort, SeveralKeysAreStable) {
  DataTableRef t = people();
  // The first key goes by name, the second by letter, where "B" is age. City a gives rows 1 (40)
  // and 3 (20); city b gives row 4 (50), then rows 0 and 2, tied at 30 and left in order.
  std::vector<DataTableSortConfig> cfg = {{"", 0, "city", false}, {"B", 0, "", true}};
  t->SortBy(cfg);
  EXPECT_EQ(colText(*t, 2), "[1 3 4 0 2]");
  EXPECT_EQ(rowNamesText(*t), "p1,p3,p4,p0,p2");
  EXPECT_EQ(t->Err(), nullptr);
}

TEST(DataTableSort, ConfigurationsThatSelectNoColumn) {
  DataTableRef t = people();
  t->SortBy({});
  EXPECT_EQ(lastWarning(*t), "SortBy: No sorting configuration provided, returning original DataTable.");
  std::vector<DataTableSortConfig> zero = {DataTableSortConfig{}};
  t->SortBy(zero);  // the zero value sorts by the first column
  EXPECT_EQ(colText(*t, 0), "[a a b b b]");
  // Clears the stored error so that the warning read below can only come from the next sort.
  t->ClearErr();
  // Two unusable configurations come before a valid one, which must still sort the first column
  // descending.
  std::vector<DataTableSortConfig> bad = {{"", -1, "", false}, {"", 0, "nope", false}, {"", 0, "", true}};
  t->SortBy(bad);
  EXPECT_EQ(colText(*t, 0), "[b b b a a]");
  // Applied last to first: the invalid first configuration warns last.
  EXPECT_EQ(lastWarning(*t),
            "SortBy: Invalid sorting configuration: {ColumnIndex: ColumnNumber:-1 ColumnName: Descending:false}, "
            "skipping this configuration.");
  // A missing column is logged under SortBy but not kept as the last error.
  std::vector<DataTableSortConfig> missing = {{"", 0, "nope", false}};
  t->SortBy(missing);
  EXPECT_EQ(lastWarning(*t), "GetColByName: Column 'nope' not found, returning nil");
}

TEST(DataTableSort, MixedKindsFollowTheCrossKindOrder) {
  // The expected order is nil, bool, numbers, text, with the int 1 ahead of the float 2.5.
  DataTableRef t = NewDataTable({unnamed(vals("t", 2.5, true, Value(), 1))});
  std::vector<DataTableSortConfig> cfg = {DataTableSortConfig{}};
  t->SortBy(cfg);
  EXPECT_EQ(colText(*t, 0), "[<nil> true 1 2.5 t]");
}

// Rows past the end of a short key column stay; other columns still move.
TEST(DataTableSort, RaggedTableDoesNotCrash) {
  // Sorting the keys 3, 1, 2 takes rows 1, 2, 0, so v starts with a, b, c; "z" lies past the last
  // key and stays.
  DataTableRef t = NewDataTable({named("k", vals(3, 1, 2)), named("v", vals("c", "a", "b", "z"))});
  t->atomicDo([](DataTable& tt) { tt.columns()[0]->values().resize(3); });
  std::vector<DataTableSortConfig> cfg = {DataTableSortConfig{}};
  t->SortBy(cfg);
  EXPECT_EQ(tableText(*t), "k=[1 2 3]; v=[a b c z]");
  // Here the moved column is the short one. Rows come in the order 2, 1, 0, and since v only has
  // row 0, its missing cells turn into nil and the column grows to three.
  DataTableRef s = NewDataTable({named("k", vals(3, 2, 1)), named("v", vals("c"))});
  s->atomicDo([](DataTable& tt) { tt.columns()[1]->values().resize(1); });
  s->SortBy(cfg);
  EXPECT_EQ(tableText(*s), "k=[1 2 3]; v=[<nil> <nil> c]");
}

TEST(DataTableSort, LargeSortMatchesStableOrder) {
  std::vector<Value> keys, ids;
  for (int i = 0; i < 20000; ++i) {
    // Only 97 distinct keys for 20000 rows leave about 206 rows per key, so an unstable sort would
    // hardly go unnoticed.
    keys.push_back(Value::Int((i * 7919) % 97));
    ids.push_back(Value::Int(i));
  }
  DataTableRef t = NewDataTable({named("k", keys), named("id", ids)});
  std::vector<std::string> names;
  for (int i = 0; i < 20000; ++i) names.push_back("n" + std::to_string(i));
  t->SetRowNames(names);
  std::vector<DataTableSortConfig> cfg = {DataTableSortConfig{}};
  t->SortBy(cfg);
  auto rows = t->To2DSlice();
  auto rn = t->RowNames();
  for (size_t i = 1; i < rows.size(); ++i) {
    ASSERT_LE(rows[i - 1][0].toInt(), rows[i][0].toInt());
    if (rows[i - 1][0].toInt() == rows[i][0].toInt()) {
      // The ids rose in the original order, so within one key they must still rise strictly;
      // comparing neighbours is enough to prove stability for the whole run.
      ASSERT_LT(rows[i - 1][1].toInt(), rows[i][1].toInt());
    }
  }
  for (size_t i = 0; i < rows.size(); ++i) ASSERT_EQ(rn[i], "n" + std::to_string(rows[i][1].toInt()));
}

// Several keys sorted at once give what one stable sort per key gives.
// (The larger size takes the paths that work on several threads.)
TEST(DataTableSort, SeveralKeysAtOnceEqualOnePassPerKey) {
  for (int n : {3000, 120000}) {
    std::vector<Value> a, b, c, id;
    for (int i = 0; i < n; ++i) {
      // Ints and texts share this column, and the next one mixes floats with a nil in every
      // eleventh row, so the keys cross kinds and have many ties.
      a.push_back(i % 3 ? Value::Int(i % 7) : Value::String("s" + std::to_string(i % 5)));
      b.push_back(i % 11 ? Value::Float64((i * 37) % 13 / 2.0) : Value());
      c.push_back(Value::Bool(i % 2));
      id.push_back(Value::Int(i));
    }
    // Letter, name and number each select one of the three key columns.
    std::vector<DataTableSortConfig> cfg = {{"A", 0, "", false}, {"", 0, "b", true}, {"", 2, "", false}};
    DataTableRef together = NewDataTable({named("a", a), named("b", b), named("c", c), named("id", id)});
    // Cloned before the first sort, so both tables start from the same row order.
    DataTableRef onePerKey = together->Clone();
    together->SortBy(cfg);
    // Goes from the last key to the primary one: each stable pass keeps the earlier order among
    // its ties, so the primary key has to be applied last.
    for (size_t k = cfg.size(); k-- > 0;) onePerKey->SortBy(std::span<const DataTableSortConfig>(&cfg[k], 1));
    EXPECT_EQ(colText(*together, 3), colText(*onePerKey, 3)) << n;
  }
}

// NaN compares equal to every number, so only the library's own stable sort
// gives the expected order: here nothing moves.
TEST(DataTableSort, NaNKeysFollowTheLibrarySort) {
  // 3 ties with NaN and NaN ties with 1, yet 1 is below 3. Ties do not carry over here, so ranking
  // the keys beforehand could move cells that must stay.
  DataTableRef t = NewDataTable({unnamed(vals(3, kNaN64, 1))});
  std::vector<DataTableSortConfig> cfg = {DataTableSortConfig{}};
  t->SortBy(cfg);
  EXPECT_EQ(colText(*t, 0), "[3 NaN 1]");
}

TEST(DataTableSample, DrawsDistinctRowsWithTheirNames) {
  std::vector<Value> v;
  std::vector<std::string> names;
  for (int i = 0; i < 10; ++i) {
    v.push_back(Value::Int(i));
    // Row i holds the value i and the name "r" plus i, so the name can be checked for whichever
    // rows are drawn.
    names.push_back("r" + std::to_string(i));
  }
  DataTableRef t = NewDataTable({named("x", v), named("y", v)});
  t->SetRowNames(names);
  t->SetName("src");
  DataTableRef s = t->SimpleRandomSample(3);
  EXPECT_EQ(s->GetName(), "src_Sampled");
  EXPECT_EQ(joined(s->ColNames()), "x,y");
  auto rows = s->To2DSlice();
  ASSERT_EQ(rows.size(), 3u);
  std::set<int64_t> seen;
  auto rn = s->RowNames();
  for (size_t i = 0; i < rows.size(); ++i) {
    seen.insert(rows[i][0].toInt());
    EXPECT_EQ(rn[i], "r" + std::to_string(rows[i][0].toInt()));
  }
  // Three different values prove that no row was drawn twice.
  EXPECT_EQ(seen.size(), 3u);

  // Asking for all 10 rows gives a plain copy in the original order, without the "_Sampled"
  // suffix, and the warning lands on the source table.
  DataTableRef all = t->SimpleRandomSample(10);
  EXPECT_EQ(all->GetName(), "src");
  EXPECT_EQ(tableText(*all), tableText(*t));
  EXPECT_EQ(lastWarning(*t),
            "SimpleRandomSample: Sample size is greater than or equal to the number of rows. Returning a copy of the "
            "original DataTable.");
  EXPECT_EQ(t->SimpleRandomSample(0)->NumCols(), 0);
  EXPECT_EQ(lastWarning(*t),
            "SimpleRandomSample: Sample size is less than or equal to 0. Returning an empty DataTable.");
}

}  // namespace
}  // namespace moxela
