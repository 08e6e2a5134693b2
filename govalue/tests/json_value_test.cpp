// Tests of encoding/json on dynamic values: decoding, encoding and layout against Go's output.
#include <cmath>

#include <gtest/gtest.h>

#include "govalue/errors.h"
#include "govalue/json.h"
#include "govalue/methods.h"
#include "govalue/strconv.h"
#include "govalue/time_value.h"
#include "test_values.h"

using namespace govalue;
using govalue::testing::readLines;
using govalue::testing::record;

// Case i pairs with golden line i, which holds three quoted fields separated by tabs: the compact
// JSON, the indented JSON and the error text.
TEST(JsonValueTest, DecodeEncodeAndErrorsMatchGo) {
  std::string dir = std::string(BRIMVALE_SOURCE_DIR) + "/govalue/tests/data/json_value/";
  auto cases = readLines(dir + "cases.txt");
  auto golden = readLines(dir + "cases.golden");
  ASSERT_EQ(cases.size(), golden.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    auto src = strconv::Unquote(cases[i]);
    ASSERT_TRUE(src) << cases[i];
    std::vector<std::string> want;
    size_t start = 0;
    for (int k = 0; k < 3; ++k) {
      // The last field has no tab after it, so find returns npos and substr cuts the oversized
      // length down to the end of the line. start then wraps to 0, but the loop is over. The
      // quoted fields must write their own tabs as escapes.
      size_t tab = golden[i].find('\t', start);
      want.push_back(*strconv::Unquote(golden[i].substr(start, tab - start)));
      start = tab + 1;
    }
    auto r = json::Unmarshal(*src);
    EXPECT_EQ(r.error, want[2]) << "case " << cases[i];
    // An error that starts with "json: cannot" reports a value that does not fit its target type.
    // Decoding still leaves a result in that case, so it is encoded and compared as well.
    Value v = r.error.empty() || r.error.rfind("json: cannot", 0) == 0 ? r.value : Value();
    // After other errors, such as bad syntax, there is no value to compare and the error text
    // alone decides the case.
    if (!r.error.empty() && r.error.rfind("json: cannot", 0) != 0) continue;
    EXPECT_EQ(json::Marshal(v).text, want[0]) << "case " << cases[i];
    EXPECT_EQ(json::MarshalIndent(v, "", "  ").text, want[1]) << "case " << cases[i];
  }
}

TEST(JsonValueTest, RecordsFollowTagsAndEmbedding) {
  Type* base = newNamed("Base", "main", "main");
  base->setUnderlying(structOf({Field{"ID", types::Int()}, Field{"Name", types::String()}}));
  Type* item = newNamed("Item", "main", "main");
  // The fields cover the encoder's rules in turn: an embedded struct, a name that hides an
  // embedded one, omitempty, a number written as a string, a skipped field, an unexported field, a
  // nil slice, bytes and a time.
  item->setUnderlying(structOf({
      Field{"Base", base, "", true},
      Field{"Name", types::String(), "", false, "json:\"Name\""},
      Field{"Price", types::Float64(), "", false, "json:\"price,omitempty\""},
      Field{"Count", types::Int(), "", false, "json:\",string\""},
      Field{"Skip", types::Int(), "", false, "json:\"-\""},
      Field{"hidden", types::Int(), "main"},
      Field{"Tags", sliceOf(types::String())},
      Field{"Raw", sliceOf(types::Uint8())},
      Field{"When", timeType()},
  }));
  Value b = record(base, {Value::Int(7), Value::String("inner")});
  // A byte slice is encoded as base64, so the three bytes of "hi!" become aGkh in the expected
  // text.
  Value raw = Value::ofObject(sliceOf(types::Uint8()), SliceObj::make(types::Uint8(), 3, 3));
  raw.sliceObj()->at(0)->u = 'h';
  raw.sliceObj()->at(1)->u = 'i';
  raw.sliceObj()->at(2)->u = '!';
  // The values follow the field order of Item. Price is 0 so that omitempty drops it, while Skip
  // and hidden are non-zero and would show up if they were written by mistake. The 500 nanoseconds
  // become the fraction .0000005.
  Value v = record(item, {b, Value::String("a<b>"), Value::Float64(0), Value::Int(3), Value::Int(9), Value::Int(1),
                          Value::nilOf(sliceOf(types::String())), raw,
                          timeValue(gotime::Time::FromUnix(0, 500, gotime::UTC()))});
  // Name at depth 0 wins over Base.Name; ID is promoted.
  EXPECT_EQ(json::Marshal(v).text,
            "{\"ID\":7,\"Name\":\"a\\u003cb\\u003e\",\"Count\":\"3\",\"Tags\":null,\"Raw\":\"aGkh\","
            "\"When\":\"1970-01-01T00:00:00.0000005Z\"}");
  // With false as second argument the angle brackets stay as they are. The first 24 characters
  // reach just past the Name field, to the start of "Count".
  EXPECT_EQ(json::Marshal(v, false).text.substr(0, 24), "{\"ID\":7,\"Name\":\"a<b>\",\"C");
}

TEST(JsonValueTest, UnsupportedValuesAndMethods) {
  EXPECT_EQ(json::Marshal(Value::Float64(NAN)).error, "json: unsupported value: NaN");
  EXPECT_EQ(json::Marshal(Value::Float64(-INFINITY)).error, "json: unsupported value: -Inf");
  EXPECT_EQ(json::Marshal(Value::nilOf(chanOf(ChanDir::Both, types::Int()))).error,
            "json: unsupported type: chan int");
  EXPECT_EQ(json::Marshal(Value::Complex128({1, 2})).error, "json: unsupported type: complex128");
  // The digits must be the shortest that identify the float32. Printed as a double, the same
  // number would read 3.299999952316284.
  EXPECT_EQ(json::Marshal(Value::Float32(3.3f)).text, "3.3");
  EXPECT_EQ(json::Marshal(Value()).text, "null");
  Type* m = newNamed("Money", "main", "main", types::Int());
  const Type* bytes = sliceOf(types::Uint8());
  m->addMethod(nativeMethod("MarshalJSON", funcOf({}, {bytes, types::Error()}, false), false,
                            [bytes](std::span<const Value> a) {
                              // The text has blanks around its tokens, and the expected output has
                              // none: the encoder compacts what MarshalJSON returns.
                              std::string text = "{ \"cents\" : " + std::to_string(a[0].toInt()) + " }";
                              Ref<SliceObj> s(SliceObj::make(types::Uint8(), int64_t(text.size()), int64_t(text.size())));
                              for (size_t i = 0; i < text.size(); ++i) s->at(int64_t(i))->u = uint8_t(text[i]);
                              return std::vector<Value>{Value::ofObject(bytes, s.get()), Value()};
                            }));
  EXPECT_EQ(json::Marshal(Value::ofInt(m, 250)).text, "{\"cents\":250}");
  std::string out;
  // The input ends inside an array, so Indent reports an error and must leave out untouched.
  // Compact can then reuse the same empty string.
  EXPECT_EQ(json::Indent(out, "[1,", "", " "), "unexpected end of JSON input");
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(json::Compact(out, " { \"a\" : [ 1 , 2 ] } "), "");
  EXPECT_EQ(out, "{\"a\":[1,2]}");
  EXPECT_TRUE(json::Valid("[1, {\"a\": null}]"));
  EXPECT_FALSE(json::Valid("[1, {\"a\": nul}]"));
  // The depth of 20000 goes over the decoder's nesting limit, which has to end in an error message
  // and not in a stack overflow. The 1200 levels below stay within the limit and must survive a
  // round trip.
  std::string deep(20000, '[');
  EXPECT_EQ(json::Unmarshal(deep).error, "invalid character '[' exceeded max depth");
  std::string nested = std::string(1200, '[') + std::string(1200, ']');
  auto d = json::Unmarshal(nested);
  ASSERT_TRUE(d.ok());
  EXPECT_EQ(json::Marshal(d.value).text, nested) << "deep but acyclic values are not cycles";
}
