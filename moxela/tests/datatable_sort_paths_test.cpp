// SortBy on many rows of varied keys: whichever way the rows are ordered
// internally, the result is the stable order by the keys, primary key first.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#include <random>

#include "moxela/internal/utils.h"
#include "moxela/tests/datatable_test_support.h"

namespace moxela::testing {
namespace {

using KeyMaker = std::function<Value(std::mt19937_64&)>;

// One way of drawing key cells; the name only appears in failure labels.
struct KeyKind {
  const char* name;
  KeyMaker make;
};

// Tests pick a kind by its position here, 0 for "few ints" up to 6 for "mixed kinds", so a kind
// inserted in the middle would silently change what their cases sort.
const std::vector<KeyKind>& keyKinds() {
  static const std::vector<KeyKind> kinds = {
      {"few ints", [](std::mt19937_64& r) { return Value::Int(int64_t(r() % 7) - 3); }},
      {"ints far apart", [](std::mt19937_64& r) { return Value::Int(int64_t(r() % 5) * 1'000'000'007); }},
      {"fractions", [](std::mt19937_64& r) { return Value::Float64(double(r() % 9) / 4); }},
      {"whole floats and -0", [](std::mt19937_64& r) { return Value::Float64(r() % 3 == 0 ? -0.0 : double(r() % 4)); }},
      {"signed fractions, -0 and infinities",
       [](std::mt19937_64& r) {
         // Draws 2 to 5 give eighths from -125 to 125; an infinity takes a second draw for its
         // sign.
         switch (r() % 6) {
           case 0: return Value::Float64(-0.0);
           case 1: return Value::Float64(r() % 2 ? HUGE_VAL : -HUGE_VAL);
           default: return Value::Float64((double(r() % 2001) - 1000) / 8);
         }
       }},
      {"few texts", [](std::mt19937_64& r) { return Value::String("t" + std::to_string(r() % 5)); }},
      {"mixed kinds",
       [](std::mt19937_64& r) {
         // Each kind has only one to three distinct values, so ties are frequent and stability is
         // really tested.
         switch (r() % 5) {
           case 0: return Value();
           case 1: return Value::Bool(r() % 2);
           case 2: return Value::Int(int64_t(r() % 3));
           case 3: return Value::Float64(0.5);
           default: return Value::String(r() % 2 ? "a" : "b");
         }
       }},
  };
  return kinds;
}

// The row positions in the order a plain stable sort by the keys gives.
std::vector<int64_t> expectedOrder(const std::vector<std::vector<Value>>& keys, const std::vector<bool>& desc) {
  std::vector<int64_t> order(keys[0].size());
  std::iota(order.begin(), order.end(), 0);
  // Descending flips the test for each key instead of reversing the finished order. Rows equal in
  // every key therefore keep their original order in both directions.
  std::stable_sort(order.begin(), order.end(), [&](int64_t a, int64_t b) {
    for (size_t k = 0; k < keys.size(); ++k) {
      int c = internal::CompareAny(keys[k][size_t(a)], keys[k][size_t(b)]);
      if (c != 0) return desc[k] ? c > 0 : c < 0;
    }
    // Rows tied on every key must compare as not less, or the comparator would break the ordering
    // std::stable_sort requires.
    return false;
  });
  return order;
}

// Sorts a table by random keys and compares the row order with expectedOrder. Both vectors are
// read at the same k, so desc needs an entry for each kind. The fixed seed makes a failure
// repeatable.
void checkSort(size_t rows, const std::vector<size_t>& kinds, const std::vector<bool>& desc, uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::vector<std::vector<Value>> keys(kinds.size());
  std::vector<DataListRef> cols;
  std::vector<DataTableSortConfig> cfg;
  for (size_t k = 0; k < kinds.size(); ++k) {
    for (size_t i = 0; i < rows; ++i) keys[k].push_back(keyKinds()[kinds[k]].make(rng));
    std::string name = "k" + std::to_string(k);
    cols.push_back(named(name, keys[k]));
    cfg.push_back({"", 0, name, desc[k]});
  }
  std::vector<Value> row;
  for (size_t i = 0; i < rows; ++i) row.push_back(Value::Int(int64_t(i)));
  // This column holds the original positions and must stay the last one: after the sort it is read
  // through back() as the permutation that SortBy applied.
  cols.push_back(named("row", row));
  DataTableRef t = NewDataTable(cols);
  t->SortBy(cfg);

  // The table was built from copies of the keys, so they are still in their original order here.
  std::vector<int64_t> want = expectedOrder(keys, desc);
  std::vector<int64_t> got;
  t->atomicDo([&](DataTable& tt) {
    for (const Value& v : tt.columns().back()->values()) got.push_back(v.toInt());
  });
  std::string label = std::to_string(rows) + " rows, keys:";
  for (size_t k = 0; k < kinds.size(); ++k)
    label += std::string(" ") + keyKinds()[kinds[k]].name + (desc[k] ? " (desc)" : "");
  ASSERT_EQ(got, want) << label;
}

TEST(DataTableSortPaths, OneKeyOfEachKindBothWays) {
  // The seed depends on the kind alone, so both directions sort the same cells, and the 50 rows
  // are the first 50 of the 150'000.
  for (size_t rows : {50, 150'000})
    for (size_t kind = 0; kind < keyKinds().size(); ++kind)
      for (bool desc : {false, true}) checkSort(rows, {kind}, {desc}, 11 + kind);
}

TEST(DataTableSortPaths, SeveralKeysOfMixedKindsAndDirections) {
  // The first list holds positions in keyKinds(), primary key first, the second the descending
  // flags: {5, 0} with {false, true} sorts by few texts ascending, then by few ints descending.
  const std::vector<std::pair<std::vector<size_t>, std::vector<bool>>> cases = {
      {{5, 0}, {false, true}},        {{0, 5}, {true, false}},        {{6, 0}, {false, false}},
      {{2, 5}, {true, true}},         {{1, 0}, {false, true}},        {{3, 6, 0}, {true, false, true}},
      {{5, 0, 6, 3}, {false, true, true, false}}, {{4, 0}, {true, false}},
  };
  for (size_t rows : {300, 120'000})
    for (size_t c = 0; c < cases.size(); ++c) checkSort(rows, cases[c].first, cases[c].second, 100 + c);
}

// A key column shorter than the others: its rows are sorted in every column
// and the cells past them keep their places.
TEST(DataTableSortPaths, CellsPastAShortKeyColumnStay) {
  constexpr int64_t kRows = 120'000;
  std::vector<Value> key, text;
  // The keys run from kRows - 1 down to 0, so an ascending sort must exactly reverse the first
  // kRows rows.
  for (int64_t i = 0; i < kRows; ++i) key.push_back(Value::Int(kRows - 1 - i));
  for (int64_t i = 0; i < kRows + 3; ++i) text.push_back(Value::String("v" + std::to_string(i)));
  DataTableRef t = NewDataTable({named("k", key), named("v", text)});
  // Makes the key column end at kRows while the text column goes on for three more cells, which
  // then have no key.
  t->atomicDo([](DataTable& tt) { tt.columns()[0]->values().resize(size_t(kRows)); });
  std::vector<DataTableSortConfig> cfg = {{"", 0, "k", false}};
  t->SortBy(cfg);
  t->atomicDo([&](DataTable& tt) {
    const auto& k = tt.columns()[0]->values();
    const auto& v = tt.columns()[1]->values();
    ASSERT_EQ(k.size(), size_t(kRows));
    ASSERT_EQ(v.size(), size_t(kRows + 3));
    EXPECT_EQ(k.front().toInt(), 0);
    EXPECT_EQ(k.back().toInt(), kRows - 1);
    // Key 0 stood in row kRows - 1, so that row's text comes first and "v0" ends the sorted part.
    EXPECT_EQ(v.front().str(), "v" + std::to_string(kRows - 1));
    EXPECT_EQ(v[size_t(kRows - 1)].str(), "v0");
    EXPECT_EQ(v[size_t(kRows)].str(), "v" + std::to_string(kRows));
    EXPECT_EQ(v.back().str(), "v" + std::to_string(kRows + 2));
  });
}

}  // namespace
}  // namespace moxela::testing
