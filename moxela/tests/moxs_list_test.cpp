// Tests of the list shorthand: From/Of spreading, At, Push, the name marker and the Go types.
#include "govalue/fmt.h"
#include "moxs_test_support.h"

namespace moxela::testing {
namespace {

using moxs::listOf;
namespace dl = moxs::dl;

// Checks the list shorthand, a small wrapper that holds a data list and is passed around as a
// dynamic value. Lists are built with Of or From, read with At and extended with Push, then
// unwrapped with listOf and compared as text that shows each element's type. Whatever the calls
// log is compared as well, so a silent result and a warned one are told apart. The last tests
// cover the name marker and how the shorthand types print in Go's formatting.
Value ints(std::vector<Value> vs) { return makeSlice(govalue::types::Int(), vs); }

TEST_F(ShorthandTest, ListOfSpreadsNestedListsAndKeepsOtherKinds) {
  // A Go array of fixed length is not a slice, so it must stay one element where a slice would be
  // spread.
  Value array = [] {
    Value v = Value::zero(govalue::arrayOf(3, govalue::types::Int()));
    return v;
  }();
  Value other = dl::Of(vals(9));
  struct Case {
    std::vector<Value> args;
    std::string want;
  };
  // Slices are spread through nested levels: [[1 2] [3]] becomes 1, 2, 3. A nil argument stays as
  // an element.
  std::vector<Case> cases = {
      {{}, "[]"},
      {vals(1, 2, 3), "[int:1 int:2 int:3]"},
      {{Value::Int(1), ints(vals(2, 3)), Value()}, "[int:1 int:2 int:3 <nil>]"},
      {{makeSlice(govalue::sliceOf(govalue::types::Int()), {ints(vals(1, 2)), ints(vals(3))})},
       "[int:1 int:2 int:3]"},
      {{makeSlice(govalue::types::Uint8(), {Value::Uint8(7), Value::Uint8(8)})}, "[uint8:7 uint8:8]"},
      {{array}, "[[3]int:[0 0 0]]"},
      {vals("a", 2.5), "[\"a\" f:2.5]"},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    // Of and From must give the same list for each row.
    EXPECT_EQ(listText(listOf(dl::Of(cases[i].args))), cases[i].want) << "case " << i;
    EXPECT_EQ(listText(listOf(dl::From(cases[i].args))), cases[i].want) << "case " << i;
  }
  // Another shorthand stays one element: the shorthand itself.
  DataListRef holding = listOf(dl::Of(std::vector<Value>{other}));
  ASSERT_EQ(holding->Len(), 1);
  // The element must be the same object, not a copy or its spread contents.
  EXPECT_EQ(holding->Get(0).object(), other.object());
  EXPECT_TRUE(logged().empty());
}

TEST_F(ShorthandTest, ListOfGivesIndependentUnnamedLists) {
  Value a = dl::Of(vals(1, 2, 3)), b = dl::From(vals(1, 2, 3));
  EXPECT_NE(listOf(a).get(), listOf(b).get());
  EXPECT_EQ(listOf(a)->GetName(), "");
  // Appending to one list must not show in the other, although both were built from equal values.
  listOf(a)->Append(vals(4));
  EXPECT_EQ(listOf(b)->Len(), 3);
}

TEST_F(ShorthandTest, ListAtCountsFromTheEndAndWarnsOutside) {
  Value s = dl::Of(vals(10, 20, 30));
  struct Case {
    int64_t index;
    std::string want;
  };
  // With three elements, valid indices run from -3 to 2. Both 3 and -4 lie just outside and give
  // nil, which accounts for the two warnings below.
  std::vector<Case> cases = {{0, "int:10"}, {-1, "int:30"}, {-3, "int:10"}, {3, "<nil>"}, {-4, "<nil>"}};
  for (const auto& c : cases) EXPECT_EQ(typed(dl::At(s, c.index)), c.want) << c.index;
  std::vector<std::string> warning(2, "[WARNING] DataList.Get: Index out of bounds, returning nil.");
  EXPECT_EQ(logged(), warning);
  // The error also stays on the list itself after the log has been read.
  EXPECT_EQ(listOf(s)->Err()->Message, "Index out of bounds, returning nil.");
}

TEST_F(ShorthandTest, ListPushAppendsWholeValuesAndChains) {
  Value s = dl::Of(vals(1));
  // Unlike Of, Push does not spread: the slice 2, 3 arrives as one element.
  Value pushed = dl::Push(s, std::vector<Value>{ints(vals(2, 3))});
  EXPECT_EQ(pushed.object(), s.object());
  EXPECT_EQ(listText(listOf(s)), "[int:1 []int:[2 3]]");
  // Push returns the shorthand it was given, so calls can be nested; the inner one runs first.
  dl::Push(dl::Push(s, vals(4)), vals(5));
  EXPECT_EQ(listText(listOf(s)), "[int:1 []int:[2 3] int:4 int:5]");
}

TEST_F(ShorthandTest, ListSortReturnsThePlainListItHolds) {
  Value s = dl::Of(vals(3, 1, 2));
  // Sort belongs to the list itself. It sorts in place and returns that same list, not a
  // shorthand.
  DataListRef sorted = listOf(s)->Sort();
  EXPECT_EQ(sorted.get(), listOf(s).get());
  EXPECT_EQ(listText(sorted), "[int:1 int:2 int:3]");
}

TEST_F(ShorthandTest, EmptyShorthandPanicsLikeANilList) {
  // There are two ways to be empty: a shorthand that holds no list, and a nil pointer of the
  // shorthand type. Both must panic instead of logging a warning.
  for (const Value& s : {moxs::newListShorthand(DataListRef()), Value::nilOf(govalue::pointerTo(moxs::dlType()))}) {
    EXPECT_THROW(dl::At(s, 0), govalue::GoPanic);
    EXPECT_THROW(dl::Push(s, vals(1)), govalue::GoPanic);
  }
}

TEST_F(ShorthandTest, NamesKeepTheirTextExactly) {
  // Names are compared with case and kept with their spaces; nothing is trimmed or folded.
  EXPECT_FALSE(govalue::equal(moxs::Name("x"), moxs::Name("X")));
  EXPECT_TRUE(govalue::equal(moxs::Name("x"), moxs::Name("x")));
  EXPECT_EQ(moxs::nameValue(moxs::Name(" a ")), " a ");
  EXPECT_EQ(moxs::nameValue(moxs::Name("")), "");
}

TEST_F(ShorthandTest, GoSpellingOfTheShorthandTypes) {
  struct Case {
    Value v;
    std::string want;
  };
  // The constructors Of give pointers, hence the star, while rows, columns and names are plain
  // named types.
  std::vector<Case> cases = {
      {dl::Of({}), "*moxs.dl"},
      {moxs::dt::Of(Value()), "*moxs.dt"},
      {moxs::Name("a"), "moxs.name"},
      {row({}), "moxs.Row"},
      {colMap({}), "moxs.Col"},
      {Value::nilOf(moxs::RowsType()), "[]moxs.Row"},
      {Value::nilOf(moxs::ColsType()), "[]moxs.Col"},
      {Value::zero(moxs::CSVType()), "moxs.CSV"},
  };
  for (const auto& c : cases) EXPECT_EQ(govalue::fmt::sprintf("%T", c.v), c.want);
  // With %+v the field names are printed, and an empty text leaves nothing after its colon.
  EXPECT_EQ(govalue::fmt::sprintf("%+v", Value::zero(moxs::CSVType())),
            "{FilePath: String: InputOpts:{FirstCol2RowNames:false FirstRow2ColNames:false Encoding:} "
            "OutputOpts:{RowNames2FirstCol:false ColNames2FirstRow:false}}");
}

}  // namespace
}  // namespace moxela::testing
