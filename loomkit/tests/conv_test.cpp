// Tests of Loomkit's conversions and slice helpers.
#include <gtest/gtest.h>

#include <cmath>

#include "govalue/fmt.h"
#include "govalue/methods.h"
#include "loomkit/conv/conv.h"
#include "loomkit/sliceutil/sliceutil.h"

using govalue::Value;
using namespace loomkit;

namespace {

// Checks the loose conversions and the slice helpers, successes by value and conversion failures
// by their panic text. panicText runs a callable and returns the text of the GoPanic it throws, or
// an empty string when nothing is thrown, so a missing panic shows up as a mismatch with the
// expected message.
std::string panicText(const std::function<void()>& f) {
  try {
    f();
  } catch (const govalue::GoPanic& p) {
    return p.what();
  }
  return "";
}

TEST(Conv, ParseF64AcceptsBuiltinNumbersAndNumberTexts) {
  struct Case {
    Value v;
    double want;
  } cases[] = {
      {Value::Float64(1.5), 1.5},          {Value::Float32(0.5f), 0.5},
      {Value::Int8(-3), -3},               {Value::Uint64(18446744073709551615ULL), 18446744073709551615.0},
      {Value::String("  2.5 \t"), 2.5},    {Value::String("0x1p-2"), 0.25},
      {Value::String("-Inf"), -INFINITY},
  };
  // Exact comparison holds: 0x1p-2 is 1 * 2^-2 = 0.25, and the largest uint64 rounds to 2^64 on
  // both sides.
  for (auto& c : cases) EXPECT_EQ(conv::ParseF64(c.v), c.want) << govalue::fmt::toString(c.v);
  // NaN is unequal to itself, so it cannot sit in the table.
  EXPECT_TRUE(std::isnan(conv::ParseF64(Value::String("NaN"))));
}

TEST(Conv, ConversionFailuresNameTheCause) {
  EXPECT_EQ(panicText([] { conv::ParseF64(Value::String("abc")); }),
            "ParseF64: cannot convert string to float64: strconv.ParseFloat: parsing \"abc\": invalid syntax");
  EXPECT_EQ(panicText([] { conv::ParseF64(Value::Bool(true)); }), "ParseF64: unsupported type: bool");
  EXPECT_EQ(panicText([] { conv::ParseF64(Value()); }), "ParseF64: unsupported type: <nil>");
  // The value exceeds INT64_MAX, so ParseInt fails rather than wrap to -1.
  EXPECT_EQ(panicText([] { conv::ParseInt(Value::Uint64(18446744073709551615ULL)); }),
            "ParseInt: value out of range");
  // Both the integer and the float parse reject "x"; the message carries the integer parser's
  // error.
  EXPECT_EQ(panicText([] { conv::ParseInt(Value::String("x")); }),
            "ParseInt: cannot convert string to int: strconv.ParseInt: parsing \"x\": invalid syntax");
  EXPECT_EQ(panicText([] { conv::ParseBool(Value()); }),
            "ParseBool: unsupported type: <nil>");
}

TEST(Conv, ParseIntAndParseBool) {
  EXPECT_EQ(conv::ParseInt(Value::String("12")), 12);
  // The integer parse fails on the point, then the float 12.9 is cut toward zero; "-3.7" gives -3
  // by the same path.
  EXPECT_EQ(conv::ParseInt(Value::String("12.9")), 12);
  EXPECT_EQ(conv::ParseInt(Value::String("-3.7")), -3);
  EXPECT_EQ(conv::ParseInt(Value::Float64(-2.9)), -2);
  EXPECT_EQ(conv::ParseInt(Value::Uint32(7)), 7);
  EXPECT_FALSE(conv::ParseBool(Value::Int8(0)));
  EXPECT_FALSE(conv::ParseBool(Value::Float64(0.0)));
  EXPECT_FALSE(conv::ParseBool(Value::String("")));
  EXPECT_TRUE(conv::ParseBool(Value::String("no")));
  EXPECT_TRUE(conv::ParseBool(Value::Float64(NAN)));
  EXPECT_EQ(conv::ToString(Value()), "<nil>");
  EXPECT_EQ(conv::ToString(Value::Float64(2.5)), "2.5");
}

TEST(SliceUtil, InsertAtAndReverse) {
  std::vector<int> s{1, 2, 3};
  int x[] = {9};
  // With 3 elements, -1 becomes -1 + 3 + 1 = 3, the end, and -2 becomes 2, just before the last
  // element.
  EXPECT_EQ(sliceutil::InsertAt(s, -1, std::span<const int>(x)).first, (std::vector<int>{1, 2, 3, 9}));
  EXPECT_EQ(sliceutil::InsertAt(s, -2, std::span<const int>(x)).first, (std::vector<int>{1, 2, 9, 3}));
  EXPECT_EQ(sliceutil::InsertAt(s, 0, std::span<const int>(x)).first, (std::vector<int>{9, 1, 2, 3}));
  auto bad = sliceutil::InsertAt(s, 4, std::span<const int>(x));
  EXPECT_EQ(bad.first, s);
  EXPECT_EQ(bad.second, "index out of bounds");
  std::vector<int> e;
  sliceutil::Reverse(e);
  // Three elements need 3 / 2 = 1 swap; the middle one stays.
  sliceutil::Reverse(s);
  EXPECT_EQ(s, (std::vector<int>{3, 2, 1}));
}

}  // namespace
