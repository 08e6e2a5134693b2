// Tests of the compact element storage of lists and columns: which elements it
// holds compactly, and that every read and every list result is the same in
// both forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "govalue/fmt.h"
#include "moxela/datatable.h"
#include "moxela/internal/core/value_store.h"
#include "moxela/tests/test_support.h"

namespace moxela {
namespace {

using internal::core::ValueStore;

std::string shown(const std::vector<Value>& vs) {
  std::string out;
  for (const Value& v : vs) out += govalue::fmt::toString(v) + ":" + std::string(v.type() ? v.type()->name() : "nil") + " ";
  return out;
}

// The elements read back, each with its dynamic type.
std::string shown(const ValueStore& s) {
  std::vector<Value> vs;
  for (size_t i = 0; i < s.size(); ++i) vs.push_back(s.at(i));
  return shown(vs);
}

TEST(ValueStore, HoldsOneSharedScalarOrStringTypeCompactly) {
  const govalue::Type* celsius = govalue::newNamed("Celsius", "example.com/units", "units", govalue::types::Float64());
  struct Case {
    std::string what;
    std::vector<Value> values;
    bool compact;
  };
  const std::vector<Case> cases = {
      {"floats", vals(1.5, -0.0, std::nan(""), 1e300), true},
      {"ints", vals(1, -7, 1000000007), true},
      {"texts", vals("a", "", std::string(100, 'x')), true},
      {"bools", {Value::Bool(true), Value::Bool(false)}, true},
      {"small ints", {Value::Int8(-3), Value::Int8(4)}, true},
      {"named floats", {Value::ofFloat(celsius, 21.5), Value::ofFloat(celsius, -4)}, true},
      {"complex64", {Value::Complex64({1, 2})}, true},
      {"ints and floats", vals(1, 2.5), false},
      {"int and int64", {Value::Int(1), Value::Int64(1)}, false},
      {"floats and a named float", {Value::Float64(1), Value::ofFloat(celsius, 1)}, false},
      {"with nil", {Value::Float64(1), Value()}, false},
      {"only nil", {Value()}, false},
      {"complex128", {Value::Complex128({1, 2})}, false},
      {"empty", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ValueStore s(c.values);
    EXPECT_EQ(s.compact(), c.compact);
    EXPECT_EQ(s.size(), c.values.size());
    EXPECT_EQ(shown(s), shown(c.values));
    EXPECT_EQ(shown(s.toValues()), shown(c.values));
    ValueStore copy = s;
    EXPECT_EQ(shown(copy), shown(c.values));
    // Converting keeps every element; assigning them again compacts as before.
    std::vector<Value>& general = s.general();
    EXPECT_FALSE(s.compact());
    EXPECT_EQ(shown(general), shown(c.values));
    s.assign(general);
    EXPECT_EQ(s.compact(), c.compact);
    EXPECT_EQ(shown(s), shown(c.values));
  }
}

TEST(ValueStore, CompactTextsOwnTheirBytes) {
  ValueStore s;
  {
    std::vector<Value> texts;
    for (int i = 0; i < 100; ++i) texts.push_back(Value::String("text number " + std::to_string(i)));
    s.assign(std::move(texts));
  }
  ASSERT_TRUE(s.compact());
  ValueStore moved = std::move(s);
  ValueStore copy = moved;
  moved = ValueStore();
  EXPECT_EQ(copy.at(42).str(), "text number 42");
  Value kept = copy.at(7);
  copy.general().push_back(Value::Int(1));
  copy = ValueStore();
  EXPECT_EQ(kept.str(), "text number 7");
}

// Erasing positions and clearing keep the form and let go of exactly the
// texts removed: a text still held elsewhere survives, in both forms.
TEST(ValueStore, ErasingAndClearingLetGoOfTheRemovedTextsOnly) {
  for (bool compact : {true, false}) {
    SCOPED_TRACE(compact ? "compact" : "general");
    std::vector<Value> texts;
    for (int i = 0; i < 10; ++i) texts.push_back(Value::String("text " + std::to_string(i)));
    Value held = texts[3];
    ValueStore s(texts);
    texts.clear();
    if (!compact) s.general();
    std::vector<int64_t> gone = {0, 3, 4, 9, 12};  // 12 lies past the end
    s.eraseSorted(gone);
    EXPECT_EQ(s.compact(), compact);
    EXPECT_EQ(shown(s.toValues()), "text 1: text 2: text 5: text 6: text 7: text 8: ");
    s.clearKeepingRoom();
    EXPECT_EQ(s.size(), 0u);
    EXPECT_EQ(held.str(), "text 3");
    s.append(std::vector<Value>{Value::String("again")});
    EXPECT_EQ(s.at(0).str(), "again");
  }
}

// Each list operation gives the same result and warnings on a compact list as
// on the same elements held in the general form.
TEST(ValueStore, ListResultsDoNotDependOnTheForm) {
  const std::vector<std::vector<Value>> inputs = {
      vals(3.5, -1.0, 2.25, 8.0, -0.0, 0.0, 2.25),
      vals(4.0, std::nan(""), 1.0, std::nan(""), -2.0),
      vals(5, -3, 9, 0, 5),
      vals("b", "a", "", "c"),
      {Value::Bool(true), Value::Bool(false)},
      {Value::Float64(1.0)},
  };
  auto describe = [](const DataListRef& l) {
    std::string out;
    auto num = [&](double x) { out += govalue::fmt::toString(Value::Float64(x)) + " "; };
    num(l->Sum());
    num(l->Mean());
    num(l->Var());
    num(l->StdevP());
    num(l->Median());
    num(l->Max());
    num(l->Min());
    num(l->GMean());
    out += "| " + testing::lastWarning(*l) + " | ";
    for (double x : l->ToF64Slice()) num(x);
    out += "| " + shown(l->Rank()->Data());
    out += "| " + shown(l->Clone()->Sort()->Data());
    const bool descending[] = {false};
    out += "| " + shown(l->Clone()->Sort(descending)->Data());
    out += "| " + shown({l->Get(0), l->Get(-1), l->Pop()}) + shown(l->Data());
    return out;
  };
  for (const auto& in : inputs) {
    SCOPED_TRACE(shown(in));
    DataListRef compact = NewDataList(in);
    DataListRef general = NewDataList(in);
    general->values();  // converts
    ASSERT_FALSE(general->store().compact());
    EXPECT_EQ(describe(compact), describe(general));
  }
}

// Long enough for the sort to work in parts: the numbers come out in stable
// order in both forms, each zero keeping its sign and its place among equals.
TEST(ValueStore, LongFloatListsSortStablyInBothForms) {
  std::vector<double> xs;
  for (int i = 0; i < 20000; ++i) xs.push_back(i % 7 == 0 ? (i % 2 ? -0.0 : 0.0) : double((i * 7919) % 101) - 50.5);
  auto bits = [](const std::vector<double>& v) {
    std::vector<uint64_t> out;
    for (double x : v) out.push_back(std::bit_cast<uint64_t>(x));
    return out;
  };
  for (bool asc : {true, false}) {
    std::vector<double> want = xs;
    std::stable_sort(want.begin(), want.end(), [&](double a, double b) { return asc ? a < b : b < a; });
    for (bool compact : {true, false}) {
      SCOPED_TRACE(std::string(asc ? "ascending" : "descending") + (compact ? ", compact" : ", general"));
      DataListRef l = NewDataList(ValueStore::ofFloats(xs));
      if (!compact) l->values();  // converts
      const bool order[] = {asc};
      l->Sort(order);
      EXPECT_TRUE(l->store().floats());
      EXPECT_EQ(bits(l->ToF64Slice()), bits(want));
    }
  }
}

// Appending one value at a time moves the compact elements only as often as
// doubling room needs (a few dozen times for a hundred thousand values).
TEST(ValueStore, AppendingOneAtATimeMovesTheElementsRarely) {
  for (Value v : {Value::Float64(0.5), Value::String("text")}) {
    DataListRef l = NewDataList();
    const govalue::Word* at = nullptr;
    int moves = 0;
    for (int i = 0; i < 100000; ++i) {
      l->Append(std::span<const Value>(&v, 1));
      const govalue::Word* now = l->store().words().data();
      moves += now != at;
      at = now;
    }
    EXPECT_TRUE(l->store().compact());
    EXPECT_EQ(l->Len(), 100000);
    EXPECT_LT(moves, 40);
  }
}

TEST(ValueStore, ListsTurnGeneralWhenAnotherKindArrives) {
  DataListRef l = NewDataList();
  l->Append(vals(1.5))->Append(vals(2.5));
  ASSERT_TRUE(l->store().floats());
  EXPECT_TRUE(l->Concat(NewDataList(vals(4.0)).get())->store().floats());
  l->Append(vals("x"));
  EXPECT_FALSE(l->store().compact());
  EXPECT_EQ(shown(l->Data()), shown(vals(1.5, 2.5, "x")));
  l->Update(2, Value::Float64(3.5));
  EXPECT_DOUBLE_EQ(l->Sum(), 7.5);
  EXPECT_EQ(l->Clear()->Len(), 0);
  l->Append(vals(1, 2));
  EXPECT_EQ(shown(l->Data()), shown(vals(1, 2)));
}

// Sorting a table moves compact columns' payload words and general columns'
// values alike: the same rows come out in both forms, for one key and for
// several, over enough rows to gather in slices side by side, with a column of
// mixed kinds beside them.
TEST(ValueStore, TableSortsGiveTheSameRowsInBothForms) {
  constexpr int64_t kRows = 110'000;
  std::vector<Value> f, i, s, shortCol;
  for (int64_t r = 0; r < kRows; ++r) {
    f.push_back(Value::Float64(r % 97 == 0 ? std::nan("") : double((r * 7919) % 1000) / 8));
    i.push_back(Value::Int((r * 31) % 500));
    s.push_back(Value::String("k" + std::to_string(r % 300)));
    if (r < 1000) shortCol.push_back(Value::Float64(double(r)));
  }
  auto make = [&](bool general) {
    DataTableRef t = NewDataTable({NewDataList(f)->SetName("f"), NewDataList(i)->SetName("i"),
                                   NewDataList(s)->SetName("s"), NewDataList(shortCol)->SetName("short")});
    t->atomicDo([&](DataTable& t) {
      for (const auto& c : t.columns()) {
        if (general) c->values();
        // The short column is padded with nils, so it is general either way.
        EXPECT_EQ(c->store().compact(), !general && c->name() != "short");
      }
    });
    return t;
  };
  auto contents = [](const DataTableRef& t) {
    std::string out;
    for (const char* name : {"f", "i", "s", "short"}) {
      for (const Value& v : t->GetColByName(name)->Data()) out += govalue::fmt::toString(v) + ",";
      out += "\n";
    }
    return out;
  };
  const std::vector<std::vector<DataTableSortConfig>> sorts = {
      {{"", 0, "f", false}},
      {{"", 0, "i", true}},
      {{"", 0, "s", true}, {"", 0, "i", false}},
      {{"", 0, "short", false}},
  };
  for (const auto& cfg : sorts) {
    SCOPED_TRACE(cfg.front().ColumnName);
    DataTableRef compact = make(false), general = make(true);
    compact->SortBy(cfg);
    general->SortBy(cfg);
    EXPECT_EQ(contents(compact), contents(general));
  }
}

}  // namespace
}  // namespace moxela
