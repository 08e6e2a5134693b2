// Tests of the binary operators and the value conversions.
#include <gtest/gtest.h>

#include <cmath>

#include "ccl_test_support.h"
#include "govalue/time_value.h"
#include "moxela/internal/ccl/ccl_value.h"

namespace moxela::internal::ccl {
namespace {

using govalue::Value;
using moxela::testing::resultText;

// One operation and its expected result, written as type and value so that a float64 3 and an int
// 3 are told apart, or as "error: " and the message.
struct Case {
  Value left;
  const char* op;
  Value right;
  const char* want;
};

Value S(const char* s) { return Value::String(s); }
Value F(double f) { return Value::Float64(f); }

TEST(CclOperators, NumbersTextsAndNil) {
  // Texts that read as numbers take part as numbers, so "1.0" equals "1", but Int8 does not
  // convert and fails. In + and * nil counts as 0, yet dividing by nil is an error where dividing
  // by 0.0 gives +Inf. In comparisons nil equals only nil, and both nil < 5 and nil >= 5 are
  // false. Other texts can be tested for equality but have no order: "abc" < "abd" is false.
  const Case cases[] = {
      {F(2), "+", F(3), "float64 5"},
      {F(7), "-", F(10), "float64 -3"},
      {F(5), "/", F(0), "float64 +Inf"},
      {F(2), "^", F(0.5), "float64 1.4142135623730951"},
      {F(7), "%", F(2), "error: unsupported operator: %"},
      {F(2), "*-", F(1), "error: unsupported operator: *-"},
      {F(1), "<=", F(1), "bool true"},
      {S("3"), "+", Value::Int(4), "float64 7"},
      {S(" 1e3 "), "*", Value::Bool(true), "float64 1000"},
      {S("1.0"), "==", S("1"), "bool true"},
      {Value::Int32(3), "!=", Value::Int64(3), "bool false"},
      {Value::Int8(3), "+", F(1), "error: invalid operands for +: 3, 1"},
      {Value(), "+", F(5), "float64 5"},
      {Value(), "*", F(5), "float64 0"},
      {F(5), "/", Value(), "error: division by zero"},
      {Value(), "/", F(0), "error: division by zero"},
      {S("abc"), "+", Value(), "error: internal error: failed to convert nil to float64 for operator +"},
      {Value(), "==", Value(), "bool true"},
      {Value(), "!=", Value(), "bool false"},
      {Value(), "<", F(5), "bool false"},
      {Value(), ">=", F(5), "bool false"},
      {Value(), "==", F(0), "bool false"},
      {S("abc"), "==", S("abc"), "bool true"},
      {S("abc"), "<", S("abd"), "bool false"},
      {S("abc"), "!=", F(1), "bool true"},
      {S("abc"), "+", S("def"), "error: invalid operands for +: abc, def"},
      {F(1), "&&", S("yes"), "bool true"},
      {S(" No "), "||", F(0), "bool false"},
      {F(1), "&&", S("maybe"), "error: invalid operands for &&: 1, maybe (both must be boolean)"},
      {Value(), "||", S("x"), "error: invalid operands for ||: <nil>, x (both must be boolean)"},
      {S("A"), "&", F(1.5), "string A1.5"},
      {F(1000000), "&", S(""), "string 1e+06"},
      {Value(), "&", Value::Bool(true), "string <nil>true"},
      {F(std::nan("")), "&&", F(0), "bool false"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(resultText(applyOperator(c.op, c.left, c.right)), c.want)
        << govalue::fmt::sprintf("%v %s %v", c.left, c.op, c.right);
}

// A text in date form is treated as a date, and a number added to it or taken from it counts days.
TEST(CclOperators, Dates) {
  namespace gotime = govalue::gotime;
  // A real time value, so that the cases cover dates held as values beside dates held as texts.
  Value t = govalue::timeValue(gotime::Date(2024, gotime::Month::March, 1, 8, 30, 0, 0, gotime::UTC()));
  // Taking 1.5 days from 1 March 2024 gives noon on 28 February, as that year has a 29th. Adding
  // 0.01 days, 14.4 minutes, leaves the date unchanged. Comparisons go by the instant: 16:30:00.5
  // at +08:00 is 08:30:00.5 UTC, half a second after t. Two dates can be subtracted, giving a
  // duration, but not added or divided. Month 13 makes no date, so that text fails like any other.
  const Case cases[] = {
      {S("2024-03-01"), "+", F(1), "time.Time 2024-03-02 00:00:00 +0000 UTC"},
      {F(1), "+", S("2024-03-01"), "time.Time 2024-03-02 00:00:00 +0000 UTC"},
      {S("2024-03-01"), "-", F(1.5), "time.Time 2024-02-28 12:00:00 +0000 UTC"},
      {S("2024-03-01"), "+", F(0.01), "time.Time 2024-03-01 00:00:00 +0000 UTC"},
      {S("2024-03-01"), "+", Value(), "time.Time 2024-03-01 00:00:00 +0000 UTC"},
      {F(1), "-", S("2024-03-01"), "error: invalid operands for -: 1, 2024-03-01"},
      {S("2024-03-02"), "-", S("2024-03-01"), "time.Duration 24h0m0s"},
      {S("2024-03-02"), ">", S("2024-03-01"), "bool true"},
      {S("2024-03-01T08:30:00Z"), "==", t, "bool true"},
      {S("2024-03-01T16:30:00.5+08:00"), ">", t, "bool true"},
      {t, "<=", S("2024-03-01"), "bool false"},
      {S("2024-03-02"), "+", S("2024-03-01"), "error: operator + not supported between two dates"},
      {S("2024-03-02"), "/", S("2024-03-01"), "error: operator / not supported between dates"},
      {S("2024-03-02"), "*", F(2), "error: invalid operands for *: 2024-03-02, 2"},
      {t, "&", S("!"), "string 2024-03-01 08:30:00 +0000 UTC!"},
      {S("2024-13-01"), "+", F(1), "error: invalid operands for +: 2024-13-01, 1"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(resultText(applyOperator(c.op, c.left, c.right)), c.want)
        << govalue::fmt::sprintf("%v %s %v", c.left, c.op, c.right);
}

TEST(CclConversions, ToFloat64AndToBool) {
  // The two conversions are independent: " 12.5 " is a number but no boolean, " YES " a boolean
  // but no number, and "0" is both. A numeric text too large for a double, such as "1e400", does
  // not convert, although "inf" does.
  struct ConvCase {
    Value v;
    const char* asFloat;  // "-" when it does not convert
    const char* asBool;
  } cases[] = {
      {Value(), "0", "false"},
      {Value::Bool(true), "1", "true"},
      {Value::Int(-2), "-2", "true"},
      {Value::Float32(0.5f), "0.5", "true"},
      {F(std::nan("")), "NaN", "true"},
      {S(" 12.5 "), "12.5", "-"},
      {S("\xc2\xa0 7\xe2\x80\x83\xe3\x80\x80"), "7", "-"},
      {S("inf"), "+Inf", "-"},
      {S("1e400"), "-", "-"},
      {S("12abc"), "-", "-"},
      {S(" YES "), "-", "true"},
      {S("0"), "0", "false"},
      {S(""), "-", "false"},
      {Value::Uint(3), "-", "-"},
      {Value::Int16(3), "-", "-"},
      {govalue::durationValue(govalue::gotime::Duration(5)), "-", "-"},
  };
  for (const auto& c : cases) {
    // Each conversion returns a value and a success flag; the value is looked at only when its
    // flag is set.
    auto [f, fok] = toFloat64(c.v);
    auto [b, bok] = toBool(c.v);
    EXPECT_EQ(fok ? govalue::fmt::sprintf("%v", f) : "-", c.asFloat) << govalue::fmt::sprintf("%T %v", c.v, c.v);
    // Both results on the left are plain character pointers, so the expected side is made a
    // std::string to compare the characters and not the addresses.
    EXPECT_EQ(bok ? (b ? "true" : "false") : "-", std::string(c.asBool)) << govalue::fmt::sprintf("%T %v", c.v, c.v);
  }
}

}  // namespace
}  // namespace moxela::internal::ccl
