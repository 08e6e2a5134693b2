// Tests of the replaceable conversion variables, list-like inputs, time
// sorting and text case operations.
#include <gtest/gtest.h>

#include "govalue/fmt.h"
#include "govalue/methods.h"
#include "govalue/time_value.h"
#include "moxela/config.h"
#include "moxela/error_buffer.h"
#include "moxela/tests/test_support.h"
#include "moxela/utils.h"

namespace moxela {
namespace {

using testing::lastWarning;

TEST(ConversionVariables, AssignedConvertersApplyToLaterOperations) {
  // With the default converter only the Int counts towards the sum: the text "2" and the true are
  // left out, which gives 3.
  auto l = NewDataList({Value::String("2"), Value::Int(3), Value::Bool(true)});
  EXPECT_EQ(l->Sum(), 3);
  // The lambda turns the text "2" into 2, so the sum becomes 5. All other values go to the
  // built-in internal::ToFloat64Safe and not back through the variable, which holds this very
  // lambda by then.
  ToFloat64Safe().set([](const Value& v) -> std::pair<double, bool> {
    if (v.type() == govalue::types::String()) return {std::stod(std::string(v.str())), true};
    return internal::ToFloat64Safe(v);
  });
  EXPECT_EQ(l->Sum(), 5);
  EXPECT_FALSE(ToFloat64Safe().isDefault());
  // Setting null puts the default back. The variable is shared by the whole process, so a
  // converter left here would change the results of tests that run later. The checks before it are
  // EXPECT and not ASSERT, so a failure still reaches this line.
  ToFloat64Safe().set(nullptr);
  // The same list gives 3 again, so cells are converted when Sum runs and not when the list is
  // built.
  EXPECT_EQ(l->Sum(), 3);
  // Only nil is treated differently, as -1 where the default gives 0, so the first element alone
  // shows which converter was used.
  ToFloat64().set([](const Value& v) { return v.isNil() ? -1.0 : internal::ToFloat64(v); });
  EXPECT_EQ(NewDataList({Value(), Value::Int(2)})->ToF64Slice(), (std::vector<double>{-1, 2}));
  ToFloat64().set(nullptr);
  EXPECT_EQ(NewDataList({Value(), Value::Int(2)})->ToF64Slice(), (std::vector<double>{0, 2}));
}

TEST(ProcessData, ListsPointersAndDataLists) {
  auto [fromList, n1] = ProcessData(dataListValue(NewDataList(vals(1, "a"))));
  EXPECT_EQ(n1, 2);
  EXPECT_EQ(fromList[1].str(), "a");
  const govalue::Type* arr = govalue::arrayOf(2, govalue::types::Int());
  // A zero array of two ints is read as a list of two elements, both 0.
  Value a = Value::zero(arr);
  auto [fromArray, n2] = ProcessData(a);
  EXPECT_EQ(n2, 2);
  EXPECT_EQ(fromArray[0].toInt(), 0);
  // Errors reach the buffer through a queue. Draining it before ClearErrors keeps one that is
  // still on its way from arriving afterwards and spoiling the count of exactly one below.
  internal::waitErrorQueueDrained();
  ClearErrors();
  auto [none, n3] = ProcessData(Value::Int(5));
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(n3, 0);
  // The error raised by the call above may still be queued, so it has to arrive before the buffer
  // is read.
  internal::waitErrorQueueDrained();
  auto errs = GetErrorsByPackage("core");
  ASSERT_EQ(errs.size(), 1u);
  EXPECT_EQ(errs[0].Message, "Unsupported data type int, returning nil.");
}

TEST(SortTimes, StableByInstant) {
  namespace gt = govalue::gotime;
  const gt::Location* plus1 = gt::FixedZone("P1", 3600);
  std::vector<gt::Time> ts = {
      gt::Date(2024, gt::Month(5), 1, 13, 0, 0, 0, plus1),  // 12:00 UTC
      gt::Date(2024, gt::Month(5), 1, 11, 0, 0, 0, gt::UTC()),
      gt::Date(2024, gt::Month(5), 1, 12, 0, 0, 0, gt::UTC()),  // same instant as the first
  };
  // The wall clock hours are 13, 11 and 12, but the instants in UTC are 12:00, 11:00 and 12:00.
  // Sorting by the displayed hour would put the P1 time last. Sorting by instant leaves it tied
  // with the third entry, and stability then keeps it in the middle.
  SortTimes(ts);
  EXPECT_EQ(ts[0].Hour(), 11);
  EXPECT_EQ(ts[1].Location(), plus1);  // equal instants keep their order
  EXPECT_EQ(ts[2].Location(), gt::UTC());
}

TEST(TextCase, UpperLowerCapitalizeOnlyTouchPlainTexts) {
  // Label is a distinct type whose underlying type is string. Its value must come through the case
  // operations unchanged, just like the Int.
  const govalue::Type* named = govalue::newNamed("Label", "main", "main", govalue::types::String());
  auto l = NewDataList({Value::String("straße Ünïcode"), Value::ofString(named, "keep me"), Value::Int(1)});
  auto show = [](const DataListRef& d) {
    std::string out;
    for (const Value& v : d->Data()) out += (out.empty() ? "" : "|") + govalue::fmt::toString(v);
    return out;
  };
  // Each operation works on its own clone, so Lower starts from the mixed-case text whatever Upper
  // did. The ß stays as it is and does not become "SS".
  EXPECT_EQ(show(l->Clone()->Upper()), "STRAßE ÜNÏCODE|keep me|1");
  EXPECT_EQ(show(l->Clone()->Lower()), "straße ünïcode|keep me|1");
  // The rest of a word is lowered, so "WORLD" becomes "World". A hyphen starts a new word, but an
  // apostrophe does not.
  EXPECT_EQ(show(NewDataList(vals("hello WORLD", "don't stop", "a-b"))->Capitalize()), "Hello World|Don't Stop|A-B");
  EXPECT_EQ(show(NewDataList(vals(1, 2, 3))->Reverse()), "3|2|1");
}

TEST(Pop, RemovesTheLastAndWarnsWhenEmpty) {
  auto l = NewDataList(vals(1, 2));
  EXPECT_EQ(l->Pop().toInt(), 2);
  EXPECT_EQ(l->Pop().toInt(), 1);
  EXPECT_TRUE(l->Pop().isNil());
  EXPECT_EQ(lastWarning(*l), "DataList is empty, returning nil.");
}

}  // namespace
}  // namespace moxela

namespace moxela {
namespace {

Value goFunc(std::vector<const govalue::Type*> params, std::vector<const govalue::Type*> results,
             govalue::NativeFunc::Body body) {
  // The one signature serves both as the type of the value and as the type of the function object,
  // so the two cannot disagree.
  const govalue::Type* sig = govalue::funcOf(std::move(params), std::move(results), false);
  return Value::ofObject(sig, new govalue::NativeFunc(sig, std::move(body)));
}

TEST(ScriptCallbacks, ClosuresDriveFilterAndMap) {
  Value isBig = goFunc({govalue::types::Any()}, {govalue::types::Bool()}, [](std::span<const Value> a) {
    return std::vector<Value>{Value::Bool(a[0].toInt() > 1)};
  });
  auto kept = NewDataList(vals(1, 2, 3))->Filter(predicateFromFunc(isBig));
  EXPECT_EQ(kept->Len(), 2);
  // The mapper receives the index first and the element second. Index 0 gives 0, the panic on
  // element 2 keeps that element, and index 2 gives 200, so the mapping goes on after a failure.
  Value failsOnTwo = goFunc({govalue::types::Int(), govalue::types::Any()}, {govalue::types::Any()},
                            [](std::span<const Value> a) -> std::vector<Value> {
                              if (a[1].toInt() == 2) throw govalue::GoPanic(Value::String("two"));
                              return {Value::Int(a[0].toInt() * 100)};
                            });
  auto src = NewDataList(vals(1, 2, 3));
  auto mapped = src->Map(mapperFromFunc(failsOnTwo));
  EXPECT_EQ(mapped->Get(0).toInt(), 0);
  EXPECT_EQ(mapped->Get(1).toInt(), 2);
  EXPECT_EQ(mapped->Get(2).toInt(), 200);
  // The warning is left on the source list, not on the mapped one.
  EXPECT_EQ(lastWarning(*src), "Error applying function to element at index 1: two, keeping original value");
}

}  // namespace
}  // namespace moxela
