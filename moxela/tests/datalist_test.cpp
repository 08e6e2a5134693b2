// Tests of DataList construction, element access, editing and replacement.
#include <gtest/gtest.h>

#include "govalue/fmt.h"
#include "govalue/methods.h"
#include "moxela/tests/read_test_support.h"
#include "moxela/tests/test_support.h"

namespace moxela {
namespace {

using testing::kNaN;
using testing::lastWarning;

// Exercises DataList from construction through access, search, removal, parsing, comparison,
// replacement and mapping. intSlice builds a Go-style slice value of a chosen element type as
// input, and show() turns a list into one line of text for comparison. Many edits return the list,
// so calls are chained, and tests that try several edits on one list work on clones of it. A
// failed operation usually returns nil or leaves the data alone and puts a warning on the list,
// which lastWarning reads back.
Value intSlice(std::initializer_list<Value> items, const govalue::Type* elem = govalue::types::Any()) {
  auto* so = govalue::SliceObj::make(elem, int64_t(items.size()), int64_t(items.size()));
  int64_t i = 0;
  for (const Value& v : items) {
    // The slot's old contents are destroyed before the new words go in; the other way round would
    // destroy the value just stored.
    govalue::destroyWords(elem, so->at(i));
    v.toWords(elem, so->at(i));
    ++i;
  }
  return Value::ofObject(govalue::sliceOf(elem), so);
}

// The text does not show types: Int(2) and Float64(2.0) both print as 2, so tests that care about
// the type check it separately.
std::string show(DataList& l) {
  std::string out;
  for (const Value& v : l.Data()) out += (out.empty() ? "" : " ") + govalue::fmt::toString(v);
  return out;
}

// Slices are spread at any depth shown here: [[4], "a"] adds 4 and a. A nil stays as an element,
// and an empty slice adds nothing, which is why holder has length 1.
TEST(DataList, FlattensSlicesButKeepsArraysListsAndNils) {
  Value inner = intSlice({Value::Int(4)});
  Value nested = intSlice({inner, Value::String("a")});
  auto l = NewDataList({intSlice({Value::Int(1), Value::Int(2)}), Value::Int(3), nested, Value()});
  EXPECT_EQ(show(*l), "1 2 3 4 a <nil>");
  auto bytes = NewDataList({intSlice({Value::Uint8(1), Value::Uint8(2)}, govalue::types::Uint8())});
  EXPECT_EQ(bytes->Len(), 2);
  EXPECT_EQ(bytes->Get(0).type(), govalue::types::Uint8());
  Value ref = dataListValue(l);
  auto holder = NewDataList({ref, intSlice({})});
  EXPECT_EQ(holder->Len(), 1);
  // The nested list is held by reference: the element leads back to the very same object, not to a
  // copy.
  EXPECT_EQ(dataListOf(holder->Get(0)), l.get());
}

TEST(DataList, DataIsACopyAndCloneResetsMetadata) {
  auto l = NewDataList(vals(1, 2));
  // Index 9 is out of range on purpose, so that the list carries an error when it is cloned.
  l->SetName("prices")->Get(9);
  ASSERT_EQ(lastWarning(*l), "Index out of bounds, returning nil.");
  auto d = l->Data();
  d[0] = Value::Int(99);
  EXPECT_EQ(l->Get(0).toInt(), 1);
  auto c = l->Clone();
  EXPECT_EQ(c->GetName(), "prices");
  EXPECT_EQ(c->Err(), nullptr);
  // Not strictly greater, because both lists may be created within one tick of the clock.
  EXPECT_GE(c->GetCreationTimestamp(), l->GetCreationTimestamp());
  // The error is still on the original, so cloning did not take it away.
  auto e = l->Err();
  EXPECT_EQ(e->Level, LogLevelWarning);
  EXPECT_EQ(e->PackageName, "DataList");
  EXPECT_EQ(e->FuncName, "Get");
  EXPECT_EQ(l->ClearErr()->Err(), nullptr);
}

TEST(DataList, IndexRulesOfGetInsertUpdateDrop) {
  auto l = NewDataList(vals(1, 2, 3));
  EXPECT_EQ(l->Get(-1).toInt(), 3);
  EXPECT_TRUE(l->Get(3).isNil());
  EXPECT_TRUE(l->Get(-4).isNil());

  // A negative insert position counts from the end of the grown list: with two elements, -1 means
  // 2, which appends. Position 2, equal to the length, appends without a warning, while 5 appends
  // with one.
  struct InsertCase {
    int64_t at;
    std::string want, warning;
  } inserts[] = {{-1, "1 2 x", ""}, {0, "x 1 2", ""}, {2, "1 2 x", ""},
                 {5, "1 2 x", "Index out of bounds, appending value to the end."}};
  for (auto& c : inserts) {
    auto m = NewDataList(vals(1, 2));
    m->InsertAt(c.at, Value::String("x"));
    EXPECT_EQ(show(*m), c.want) << c.at;
    EXPECT_EQ(lastWarning(*m), c.warning) << c.at;
  }

  auto u = NewDataList(vals(1, 2));
  u->Update(-1, Value::String("x"));
  EXPECT_EQ(show(*u), "1 x");
  u->Update(2, Value::String("y"));
  EXPECT_EQ(u->Err()->FuncName, "ReplaceAtIndex");
  EXPECT_EQ(lastWarning(*u), "Index 2 out of bounds");
  // The message gives the index after the length was added: -3 + 2 = -1.
  u->Update(-3, Value::String("y"));
  EXPECT_EQ(lastWarning(*u), "Index -1 out of bounds");
  EXPECT_EQ(show(*u), "1 x");

  auto d = NewDataList(vals(1, 2));
  // Both indexes miss a list of two, 2 being one past the end and -3 one before the start, so
  // nothing is removed and the chain carries on.
  d->Drop(2)->Drop(-3);
  EXPECT_EQ(show(*d), "1 2");
  EXPECT_EQ(lastWarning(*d), "Index out of bounds, returning");
  d->Drop(-1);
  EXPECT_EQ(show(*d), "1");
}

// A match needs the same type as well as the same value: Int(1) skips the Float64(1.0) at index 0,
// and Int8(1) finds nothing. A NaN searched for finds the NaNs at 2 and 4 but not the Float32 one
// at 3.
TEST(DataList, SearchesUseKindsAndTheNaNRule) {
  auto l = NewDataList({Value::Float64(1.0), Value::Int(1), kNaN, Value::Float32(NAN), kNaN});
  EXPECT_EQ(l->FindFirst(Value::Int(1)).toInt(), 1);
  EXPECT_EQ(l->FindFirst(kNaN).toInt(), 2);
  EXPECT_EQ(l->FindLast(kNaN).toInt(), 4);
  EXPECT_EQ(l->FindAll(kNaN), (std::vector<int64_t>{2, 4}));
  EXPECT_EQ(l->Count(Value::Int8(1)), 0);
  EXPECT_TRUE(l->FindAll(Value::String("z")).empty());
  // FindAll and Count without a match leave no error, whereas FindFirst without one sets a
  // warning.
  EXPECT_EQ(l->Err(), nullptr);
  EXPECT_TRUE(l->FindFirst(Value::String("z")).isNil());
  EXPECT_EQ(lastWarning(*l), "Value not found, returning nil.");
  auto empty = NewDataList();
  EXPECT_EQ(empty->Count(Value::Int(1)), 0);
  EXPECT_EQ(lastWarning(*empty), "DataList is empty, returning an empty slice.");

  // Five entries for six values: Int(1) is counted twice, while 1.0 and "1" stand apart from it.
  // Unlike in the searches, two NaNs are not merged here, so each has an entry with count 1.
  auto c = NewDataList({Value::Int(1), Value::Float64(1.0), Value::String("1"), kNaN, kNaN, Value::Int(1)});
  auto counts = c->Counter();
  ASSERT_EQ(counts.size(), 5u);
  EXPECT_EQ(counts[0].second, 2);
  EXPECT_EQ(counts[3].second, 1);
  EXPECT_EQ(counts[4].second, 1);
}

TEST(DataList, RemovalsKeepOrder) {
  std::vector<Value> big;
  // Multiples of 7 from 0 to 999999 become nil, which makes 142857 + 1 = 142858 of them.
  for (int i = 0; i < 1000003; ++i) big.push_back(i % 7 == 0 ? Value() : Value::Int(i));
  auto l = NewDataList(big);
  std::vector<Value> nil{Value()};
  l->DropAll(nil);
  auto d = l->Data();
  ASSERT_EQ(d.size(), 1000003u - 142858u);
  // Strictly rising values show that the survivors kept their order and that none was doubled.
  for (size_t i = 1; i < d.size(); ++i) ASSERT_LT(d[i - 1].toInt(), d[i].toInt());

  // The edits below change the list they are called on, so each one gets its own clone of this
  // mix.
  auto mixed = NewDataList({Value::String("a"), Value::Int(1), kNaN, Value::String("b"), Value(), Value::Int(2),
                            Value::Float32(NAN), Value::String("ab"), Value::Int(3)});
  auto s = mixed->Clone()->ClearStrings();
  EXPECT_EQ(show(*s), "1 NaN <nil> 2 NaN 3");
  EXPECT_EQ(show(*mixed->Clone()->DropAll(std::vector<Value>{kNaN})), "a 1 b <nil> 2 NaN ab 3");
  // Only strings are searched for the text: "a" and "ab" go, but the NaNs stay although they print
  // with an a.
  EXPECT_EQ(show(*mixed->Clone()->DropIfContains("a")), "1 NaN b <nil> 2 NaN 3");
  EXPECT_EQ(show(*mixed->Clone()->ClearNumbers()), "a b <nil> ab");
  // The Float32 NaN after 2 stays, in line with the NaN rule of the searches.
  EXPECT_EQ(show(*mixed->Clone()->ClearNilsAndNaNs()), "a 1 b 2 NaN ab 3");
  EXPECT_EQ(mixed->Clone()->Clear()->Len(), 0);
}

// Parsing replaces elements in place. Blanks around a number are ignored, Int(3) becomes a
// Float64, and what cannot be parsed, such as "abc" or nil, keeps its old value.
TEST(DataList, ParseNumbersAndStrings) {
  auto l = NewDataList({Value::String("1.5"), Value::String(" 2 "), Value::String("abc"), Value::Int(3), Value()});
  l->ParseNumbers();
  auto d = l->Data();
  EXPECT_EQ(d[0].toFloat(), 1.5);
  EXPECT_EQ(d[1].toFloat(), 2.0);
  EXPECT_EQ(d[2].str(), "abc");
  EXPECT_EQ(d[3].type(), govalue::types::Float64());
  EXPECT_TRUE(d[4].isNil());
  EXPECT_EQ(lastWarning(*l), "Failed to parse <nil> to float64: ParseF64: unsupported type: <nil>, the element left unchanged");
  auto s = NewDataList({Value::Int(1), Value::String("a"), Value(), Value::Float64(2.5)});
  EXPECT_EQ(s->ParseStrings()->ToStringSlice(), (std::vector<std::string>{"1", "a", "<nil>", "2.5"}));
  EXPECT_TRUE(NewDataList()->ToF64Slice().empty());
}

TEST(DataList, ComparisonsAndCrossListReads) {
  auto a = NewDataList({Value::Int(1), kNaN});
  // NaN differs from itself, so even a clone of this list is unequal to it, while IsTheSameAs
  // accepts the list itself.
  EXPECT_FALSE(a->IsEqualTo(a->Clone().get()));
  EXPECT_TRUE(a->IsTheSameAs(a.get()));
  EXPECT_FALSE(a->IsTheSameAs(nullptr));
  EXPECT_EQ(lastWarning(*a), "Another DataList is nil, returning false");
  auto b = NewDataList(vals(1, 2));
  EXPECT_TRUE(b->IsEqualTo(NewDataList(vals(1, 2)).get()));
  EXPECT_FALSE(b->IsEqualTo(NewDataList(vals(1, 2.0)).get()));
  // Appending a list to itself adds the elements it had at the start, once; reading them while it
  // grows would never end.
  b->AppendDataList(b.get());
  EXPECT_EQ(show(*b), "1 2 1 2");
  EXPECT_EQ(show(*b->Concat(NewDataList(vals("x")).get())), "1 2 1 2 x");
  auto f = NewDataList({Value::Int(1), Value::Int(2)})->Filter([](const Value& v) { return v.toInt() == 2; });
  EXPECT_EQ(show(*f), "2");
}

TEST(DataList, ReplaceFamily) {
  auto l = NewDataList({Value::Int(1), Value::Int(2), Value::Float64(2.0), Value::Int(2)});
  // The match is by type too, so the first Int(2), at index 1, is replaced and later ones stay.
  EXPECT_EQ(show(*l->ReplaceFirst(Value::Int(2), Value::Int(9))), "1 9 2 2");
  auto n = NewDataList({Value::Int(2), kNaN, Value::Int(2), kNaN});
  EXPECT_EQ(show(*n->Clone()->ReplaceLast(Value::Int(2), Value::Int(9))), "2 NaN 9 NaN");
  EXPECT_EQ(show(*n->Clone()->ReplaceLast(kNaN, Value::Int(0))), "2 NaN 2 0");
  EXPECT_EQ(show(*n->Clone()->ReplaceNaNsWith(Value::Int(0))), "2 0 2 0");
  EXPECT_EQ(show(*NewDataList({Value(), kNaN, Value::Int(1)})->ReplaceNaNsAndNilsWith(Value::String("n/a"))),
            "n/a n/a 1");
  // The mean is 10.9. In standard deviations the 100 lies about 3 away and each 1 about 0.3, so a
  // threshold of 2 falls between them.
  std::vector<Value> v(9, Value::Int(1));
  v.push_back(Value::Int(100));
  EXPECT_EQ(show(*NewDataList(v)->ReplaceOutliers(2, 0)), "1 1 1 1 1 1 1 1 1 0");
}

TEST(DataList, MapKeepsFailingElements) {
  auto doubled = NewDataList(vals(1, 2, 3))->Map([](int64_t, const Value& v) { return Value::Int(v.toInt() * 2); });
  EXPECT_EQ(show(*doubled), "2 4 6");
  EXPECT_TRUE(doubled->store().compact());  // results of one type are held compactly
  // A slice result is spread into its elements, as a new list spreads it.
  auto spread = NewDataList(vals(1, 2))->Map([](int64_t i, const Value& v) -> Value {
    if (i == 0) return v;
    return testing::makeSlice(govalue::types::Int(), {Value::Int(7), Value::Int(8)});
  });
  EXPECT_EQ(show(*spread), "1 7 8");
  auto src = NewDataList(vals(1, 2, 3));
  auto kept = src->Map([](int64_t, const Value& v) -> Value {
    // An exception from the callback does not end the mapping: the element keeps its original
    // value, and the warning with its index goes to the source list, not to the result.
    if (v.toInt() == 2) throw govalue::GoPanic(Value::String("no"));
    return v;
  });
  EXPECT_EQ(show(*kept), "1 2 3");
  EXPECT_EQ(lastWarning(*src), "Error applying function to element at index 1: no, keeping original value");
  auto empty = NewDataList();
  EXPECT_EQ(empty->Map([](int64_t, const Value& v) { return v; })->Len(), 0);
  EXPECT_EQ(lastWarning(*empty), "DataList is empty, returning empty DataList");
}

}  // namespace
}  // namespace moxela
