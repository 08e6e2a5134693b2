// Formatting with every layout element and constant, Time::String and names, against real Go.
#include <gtest/gtest.h>

#include "govalue/fmt.h"
#include "govalue/time.h"
#include "govalue/time_value.h"
#include "time_golden.h"

namespace govalue::gotime {
namespace {

using testing::LocationFor;
using testing::ReadGolden;
using testing::ToInt;
using testing::Where;

// Instants from year -90 to 10000 in named zones (with daylight time, half- and
// quarter-hour offsets, an offset with seconds) and fixed zones with and without names.
TEST(TimeFormat, EveryLayoutElementMatchesGo) {
  for (const auto& g : ReadGolden("format.txt", "format")) {
    Time t = Unix(ToInt(g.fields[2]), ToInt(g.fields[3])).In(LocationFor(g.fields[1]));
    EXPECT_EQ(t.Format(g.fields[4]), g.fields[5]) << Where(g);
  }
}

TEST(TimeFormat, AppendFormatAddsToExistingText) {
  Time t = Date(2024, Month::March, 5, 7, 8, 9, 0, UTC());
  std::string out = "at ";
  t.AppendFormat(out, Kitchen);
  EXPECT_EQ(out, "at 7:08AM");
}

TEST(TimeFormat, StringMatchesGo) {
  for (const auto& g : ReadGolden("format.txt", "string")) {
    Time t = Unix(ToInt(g.fields[2]), ToInt(g.fields[3])).In(LocationFor(g.fields[1]));
    EXPECT_EQ(t.String(), g.fields[4]) << Where(g);
  }
}

TEST(TimeFormat, MonthAndWeekdayNamesMatchGo) {
  for (const auto& g : ReadGolden("format.txt", "month")) {
    EXPECT_EQ(String(static_cast<Month>(ToInt(g.fields[1]))), g.fields[2]) << Where(g);
  }
  for (const auto& g : ReadGolden("format.txt", "weekday")) {
    EXPECT_EQ(String(static_cast<Weekday>(ToInt(g.fields[1]))), g.fields[2]) << Where(g);
  }
}

TEST(TimeFormat, StringShowsMonotonicReadingUntilStripped) {
  Time now = Time::Now();
  ASSERT_TRUE(now.HasMonotonic());
  std::string text = now.String();
  size_t m = text.find(" m=+");
  ASSERT_NE(m, std::string::npos) << text;
  // " m=+" then seconds, a point and exactly nine digits.
  std::string reading = text.substr(m + 4);
  size_t point = reading.find('.');
  ASSERT_NE(point, std::string::npos);
  EXPECT_EQ(reading.size() - point - 1, 9u) << text;
  EXPECT_EQ(now.Round(Duration(0)).String().find(" m="), std::string::npos);
  EXPECT_EQ(now.UTC().String().find(" m="), std::string::npos);
  EXPECT_EQ(now.Round(Duration(0)).String(), now.String().substr(0, m));
}

// The time package's named integers print through their String methods, as %v and %s do in Go.
TEST(TimeFormat, NamedIntegersPrintTheirNames) {
  struct Case {
    const govalue::Type* type;
    int64_t value;
    const char* want;
  } cases[] = {
      {govalue::durationType(), 1500000000, "1.5s"},
      {govalue::monthType(), 3, "March"},
      {govalue::monthType(), 13, "%!Month(13)"},
      {govalue::weekdayType(), 0, "Sunday"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(govalue::fmt::toString(govalue::Value::ofInt(c.type, c.value)), c.want) << c.want;
  }
}

}  // namespace
}  // namespace govalue::gotime
