// The filters on columns held in either form (compact: one payload word per
// cell; general: one value per cell): same results, sources left in their
// form, results compact where their cells share a type. Also the builder
// that makes those results.
#include <gtest/gtest.h>

#include <functional>

#include "moxela/internal/core/store_builder.h"
#include "moxela/tests/datatable_test_support.h"

namespace moxela::testing {
namespace {

using internal::core::StoreBuilder;
using internal::core::ValueStore;

// ints, texts (strings share references), floats, and a mixed column that
// cannot be compact; the "s" column is one cell short.
DataTableRef mixedForms() {
  DataTableRef t = NewDataTable({named("i", vals(1, 2, 3, 4)), named("s", vals("a", "b", "c")),
                                 named("f", vals(0.5, 1.5, 2.5, 3.5)), named("m", vals(1, "x", 2.5, true))});
  t->SetRowNames(std::vector<std::string>{"r0", "r1", "", "r3"});
  t->atomicDo([](DataTable& tt) { tt.columns()[1]->store() = ValueStore(vals("a", "b", "c")); });
  return t;
}

bool compact(DataTable& t, size_t c) {
  bool out = false;
  t.atomicDo([&](DataTable& tt) { out = tt.columns()[c]->store().compact(); });
  return out;
}

TEST(DataTableFilterForms, ResultsAreTheSameAndSourcesKeepTheirForm) {
  struct Case {
    std::string name;
    std::function<DataTableRef(DataTable&)> filter;
    std::string table, rowNames;
    std::vector<bool> compactResult;  // per result column
  };
  auto evenRowOrB = [](std::string_view, std::string_view, const Value& v) {
    return (v.type() == govalue::types::Int() && v.toInt() % 2 == 0) || (v.kind() == govalue::Kind::String && v.str() == "b");
  };
  std::vector<Case> cases = {
      {"FilterRows", [&](DataTable& t) { return t.FilterRows(evenRowOrB); },
       "i=[2 4]; s=[b <nil>]; f=[1.5 3.5]; m=[x true]", "r1,r3", {true, false, true, false}},
      {"Filter", [](DataTable& t) {
         return t.Filter([](int64_t r, std::string_view l, const Value&) { return r == 1 || (r == 2 && l == "B"); });
       },
       "=[2 <nil>]; =[b c]; =[1.5 <nil>]; =[x <nil>]", "r1,", {false, true, false, false}},
      {"FilterByCustomElement", [](DataTable& t) {
         return t.FilterByCustomElement([](const Value& v) { return v.kind() == govalue::Kind::Float64; });
       },
       "=[<nil> <nil> <nil> <nil>]; =[<nil> <nil> <nil> <nil>]; =[0.5 1.5 2.5 3.5]; =[<nil> <nil> 2.5 <nil>]",
       "r0,r1,,r3", {false, false, true, false}},
      {"FilterRowsByRowIndexGreaterThan", [](DataTable& t) { return t.FilterRowsByRowIndexGreaterThan(1); },
       "=[3 4]; =[c <nil>]; =[2.5 3.5]; =[2.5 true]", ",r3", {true, false, true, false}},
      {"FilterRowsByRowIndexLessThan", [](DataTable& t) { return t.FilterRowsByRowIndexLessThan(2); },
       "=[1 2]; =[a b]; =[0.5 1.5]; =[1 x]", "r0,r1", {true, true, true, false}},
      {"FilterRowsByRowIndexEqualTo past the end", [](DataTable& t) { return t.FilterRowsByRowIndexEqualTo(9); },
       "=[]; =[]; =[]; =[]", "", {}},
      {"FilterRowsByRowNameEqualTo", [](DataTable& t) { return t.FilterRowsByRowNameEqualTo("r3"); },
       "=[4]; =[<nil>]; =[3.5]; =[true]", "r3", {true, false, true, true}},
      {"FilterRowsByRowNameContains", [](DataTable& t) { return t.FilterRowsByRowNameContains("r"); },
       "i=[1 2 4]; s=[a b <nil>]; f=[0.5 1.5 3.5]; m=[1 x true]", "r0,r1,r3", {true, false, true, false}},
      {"FilterCols", [](DataTable& t) {
         return t.FilterCols([](int64_t, std::string_view, const Value& v) { return v.kind() != govalue::Kind::Float64; });
       },
       "i=[1 2 3 4]; s=[a b c]; m=[1 x 2.5 true]", "r0,r1,,r3", {true, true, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DataTableRef t = mixedForms();
    DataTableRef out = c.filter(*t);
    for (size_t i = 0; i < c.compactResult.size(); ++i) EXPECT_EQ(compact(*out, i), c.compactResult[i]) << i;
    for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(compact(*t, i)) << "source column " << i;
    EXPECT_EQ(tableText(*out), c.table);
    EXPECT_EQ(rowNamesText(*out), c.rowNames);
  }
}

// Every cell the test sees is the source's value, also read from the compact
// form, and a test may keep a copy of it.
TEST(DataTableFilterForms, TestsSeeTheCellsAndMayKeepThem) {
  DataTableRef t = mixedForms();
  std::vector<Value> seen;
  t->FilterRows([&](std::string_view, std::string_view, const Value& v) {
    seen.push_back(v);
    return false;
  });
  EXPECT_EQ(render(seen), "[1 a 0.5 1 2 b 1.5 x 3 c 2.5 2.5 4 <nil> 3.5 true]");
  DataTableRef again = mixedForms();
  seen.clear();
  again->Filter([&](int64_t, std::string_view, const Value& v) {
    seen.push_back(v);
    return false;
  });
  EXPECT_EQ(render(seen), "[1 a 0.5 1 2 b 1.5 x 3 c 2.5 2.5 4 <nil> 3.5 true]");
}

// A test that changes the table it filters: Filter keeps each kept row's
// cells as they are when the row's tests end.
TEST(DataTableFilterForms, FilterTestThatChangesTheTable) {
  DataTableRef t = mixedForms();
  DataTableRef out = t->Filter([&](int64_t r, std::string_view l, const Value&) {
    if (r == 1 && l == "A") {
      t->UpdateElement(1, "B", Value::String("changed"));
      t->UpdateElement(0, "C", Value::Float64(9));
    }
    return r <= 1;
  });
  EXPECT_EQ(tableText(*out), "=[1 2]; =[a changed]; =[0.5 1.5]; =[1 x]");
  EXPECT_EQ(colText(*t, 2), "[9 1.5 2.5 3.5]");
}

// A list's Filter reads a compact list without converting it, and a
// predicate that changes the list is safe: the values there were at the start
// are tested.
TEST(DataTableFilterForms, ListFilter) {
  DataListRef l = NewDataList(vals("a", "b", "c", "d"));
  std::vector<Value> seen;
  DataListRef out = l->Filter([&](const Value& v) {
    seen.push_back(v);
    if (seen.size() == 2) l->Append(vals("e"));  // may move every element
    return v.str() != "b";
  });
  EXPECT_EQ(render(seen), "[a b c d]");
  EXPECT_EQ(render(out->values()), "[a c d]");
  EXPECT_TRUE(l->store().compact());
  EXPECT_EQ(render(l->values()), "[a b c d e]");
}

TEST(DataTableFilterForms, StoreBuilderForms) {
  struct Case {
    std::string name;
    std::vector<Value> values;
    bool compact;
  };
  std::vector<Case> cases = {
      {"nothing", {}, false},
      {"ints", vals(1, 2, 3), true},
      {"texts", vals("x", "y", "x"), true},
      {"an int then a text", vals(1, 2, "three", 4), false},
      {"nil first", {Value(), Value::Int(1)}, false},
      {"int and int64 differ", {Value::Int(1), Value::Int64(2)}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ValueStore store;
    {
      StoreBuilder b(c.values.size());
      for (const Value& v : c.values) b.add(Value(v));  // the builder holds its own references
      store = b.finish();
    }
    EXPECT_EQ(store.compact(), c.compact);
    EXPECT_EQ(render(store.toValues()), render(c.values));
    for (size_t i = 0; i < c.values.size(); ++i) EXPECT_EQ(store.at(i).type(), c.values[i].type()) << i;
  }
}

}  // namespace
}  // namespace moxela::testing
