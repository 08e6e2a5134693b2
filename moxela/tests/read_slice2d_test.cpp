// Tests of Slice2DToDataTable and the ReadSlice2D variable: padding, cutting, element kinds and error texts.
#include <gtest/gtest.h>

#include "govalue/json.h"
#include "moxela/read.h"
#include "moxela/tests/datatable_test_support.h"
#include "moxela/tests/read_test_support.h"

namespace moxela {
namespace {

using govalue::sliceOf;
using govalue::types::Any;
using govalue::types::Float64;
using govalue::types::String;
using testing::makeSlice;
using testing::typedTable;

// Success dereferences r.first, so a caller that needs the table itself asserts it before calling
// this.
std::string outcome(const ReadResult& r) {
  if (!r.second.isNil()) return "error: " + govalue::fmt::toString(r.second) + (r.first ? " (with a table)" : "");
  return typedTable(*r.first);
}

// Each cell of such a row is an interface slot, so one row can mix kinds and hold nil.
Value anyRow(std::vector<Value> v) { return makeSlice(Any(), v); }
Value strRow(std::vector<std::string> v) {
  std::vector<Value> vs;
  for (auto& s : v) vs.push_back(Value::String(s));
  return makeSlice(String(), vs);
}
// Makes a fixed-size Go array, one word for each double, by writing into a fresh zero value before
// it is handed out.
Value floatArray(std::vector<double> v) {
  Value a = Value::zero(govalue::arrayOf(int64_t(v.size()), Float64()));
  govalue::Word* w = const_cast<govalue::Box*>(a.box())->data();
  for (size_t i = 0; i < v.size(); ++i) w[i].f = v[i];
  return a;
}

// Columns whose cells share one type are held compactly ("c" in forms).
TEST(Slice2D, RowsBecomeColumnsOfTheFirstRowsWidth) {
  const govalue::Type* arr = govalue::arrayOf(2, Float64());
  struct Case {
    Value data;
    std::string table, forms;
  };
  // The forms have one letter for each column. In the first case column 0 holds three ints and is
  // "c", while the nil padding makes the other two "g"; mixing int 1 with float 2.5 has the same
  // effect in the last case.
  const std::vector<Case> cases = {
      {makeSlice(sliceOf(Any()), {anyRow(vals(1, 2, 3)), anyRow(vals(4)), anyRow(vals(5, 6, 7, 8))}),
       "=[int:1 int:4 int:5] | =[int:2 <nil> int:6] | =[int:3 <nil> int:7]", "cgg"},
      {makeSlice(sliceOf(String()), {strRow({"1", "a"}), strRow({}), strRow({"2.5", "b"})}),
       "=[\"1\" <nil> \"2.5\"] | =[\"a\" <nil> \"b\"]", "gg"},
      {makeSlice(sliceOf(String()), {strRow({"1", "a"}), strRow({"2.5", "b"})}), "=[\"1\" \"2.5\"] | =[\"a\" \"b\"]",
       "cc"},
      {makeSlice(arr, {floatArray({1, 2}), floatArray({3.5, 4})}), "=[f:1 f:3.5] | =[f:2 f:4]", "cc"},
      {makeSlice(sliceOf(Any()), {anyRow({Value::String("x"), Value()})}), "=[\"x\"] | =[<nil>]", "cg"},
      {makeSlice(sliceOf(Any()), {anyRow(vals(1, "a")), anyRow(vals(2.5, "b"))}), "=[int:1 f:2.5] | =[\"a\" \"b\"]",
       "gc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    ReadResult r = Slice2DToDataTable(c.data);
    // Stops here when there is no table, because both the forms and outcome would dereference it.
    ASSERT_TRUE(r.first);
    EXPECT_EQ(testing::columnForms(*r.first), c.forms);
    EXPECT_EQ(outcome(r), c.table);
  }
}

// The checks go by the static types. Arrays serve as rows in the test above but not as the outer
// value, and decoded [[1]] is refused because its element type is interface, whatever the elements
// hold. An empty row is an error in first place, where it would give the table no width.
TEST(Slice2D, ErrorTexts) {
  struct Case {
    Value data;
    std::string want;
  } cases[] = {
      {Value(), "input data cannot be nil"},
      {Value::zero(govalue::arrayOf(1, govalue::arrayOf(1, Float64()))), "input data must be a 2D slice, got array"},
      {govalue::json::Unmarshal("{}").value, "input data must be a 2D slice, got map"},
      {Value::Int(3), "input data must be a 2D slice, got int"},
      {makeSlice(sliceOf(Any()), {}), "input data cannot be empty"},
      {govalue::json::Unmarshal("[[1]]").value, "input data must be a 2D slice, first element is interface"},
      {makeSlice(String(), {Value::String("a")}), "input data must be a 2D slice, first element is string"},
      {makeSlice(sliceOf(String()), {strRow({}), strRow({"a"})}), "first row cannot be empty"},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome(Slice2DToDataTable(c.data)), "error: " + c.want) << c.want;
}

// ReadSlice2D() is a variable shared by the whole process, so the test has to put the default back
// before it ends.
TEST(Slice2D, ReplaceableVariable) {
  Value rows = makeSlice(sliceOf(String()), {strRow({"a"})});
  EXPECT_EQ(outcome(ReadSlice2D()(rows)), "=[\"a\"]");
  int calls = 0;
  // The replacement captures calls by reference and must not outlive this test.
  ReadSlice2D().set([&](const Value&) {
    ++calls;
    return ReadResult{NewDataTable(), Value()};
  });
  EXPECT_EQ(outcome(ReadSlice2D()(rows)), "");
  // The named function does not go through the variable: it still reads the rows, and calls stays
  // at 1.
  EXPECT_EQ(outcome(Slice2DToDataTable(rows)), "=[\"a\"]");
  EXPECT_EQ(calls, 1);
  // Setting null brings back the default reader.
  ReadSlice2D().set(nullptr);
  EXPECT_EQ(outcome(ReadSlice2D()(rows)), "=[\"a\"]");
}

}  // namespace
}  // namespace moxela
