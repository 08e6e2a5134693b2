// Date normalisation, AddDate, calendar fields, ISO weeks, Unix conversions, Truncate/Round,
// Sub and comparisons against real Go.
#include <gtest/gtest.h>

#include <sstream>

#include "govalue/time.h"
#include "time_golden.h"

namespace govalue::gotime {
namespace {

using testing::LocationFor;
using testing::ReadGolden;
using testing::ToInt;
using testing::Where;

// Replays rows of calendar.txt, where each test picks its record kind, builds times from the
// columns and compares the results with those Go gave. This layout prints nanoseconds, offset and
// zone abbreviation, so a single text comparison covers the instant and its zone. Some rows name
// their starting time by its position in an array declared in the test, which ties the order of
// those arrays to the data. The last test checks the zero time and null locations without any
// data.
constexpr std::string_view kStamp = "2006-01-02T15:04:05.999999999Z07:00 MST";

// Splits at whitespace and stops at the first piece that is not an integer. Callers index the
// result directly, so a column must hold as many numbers as they use: seven for a date row, three
// for adddate.
std::vector<int64_t> Ints(const std::string& text) {
  std::istringstream in(text);
  std::vector<int64_t> out;
  for (int64_t v; in >> v;) out.push_back(v);
  return out;
}

// Months, days, hours, minutes, seconds and nanoseconds outside their ranges, leap days,
// years 0 and below, and the ends of the representable range.
TEST(TimeCalendar, DateNormalisesLikeGo) {
  for (const auto& g : ReadGolden("calendar.txt", "date")) {
    auto f = Ints(g.fields[2]);
    // The cast lets months outside 1..12 through, and Date must carry them over: month 13 of 2024
    // is January 2025.
    Time t = Date(f[0], static_cast<Month>(f[1]), f[2], f[3], f[4], f[5], f[6], LocationFor(g.fields[1]));
    EXPECT_EQ(t.Unix(), ToInt(g.fields[3])) << Where(g);
    EXPECT_EQ(t.Nanosecond(), ToInt(g.fields[4])) << Where(g);
    EXPECT_EQ(t.Format(kStamp), g.fields[5]) << Where(g);
  }
}

TEST(TimeCalendar, AddDateMatchesGo) {
  const Location* ny = LocationFor("America/New_York");
  // Rows refer to these by index, so new entries belong at the end. They sit at awkward spots:
  // January 31 plus a month is February 31, which becomes March 2 in 2024, and a day after the
  // last one falls in New York's skipped hour.
  const Time bases[] = {Date(2024, Month::January, 31, 10, 30, 0, 5, UTC()),
                        Date(2024, Month::February, 29, 0, 0, 0, 0, UTC()),
                        Date(2023, Month::December, 31, 23, 59, 59, 0, ny),
                        Date(2024, Month::March, 9, 2, 30, 0, 0, ny)};
  for (const auto& g : ReadGolden("calendar.txt", "adddate")) {
    auto a = Ints(g.fields[2]);
    Time t = bases[ToInt(g.fields[1])].AddDate(a[0], a[1], a[2]);
    EXPECT_EQ(t.Unix(), ToInt(g.fields[3])) << Where(g);
    EXPECT_EQ(t.Format(kStamp), g.fields[4]) << Where(g);
  }
}

// Around new year of many years, where ISO weeks belong to the neighbouring year.
TEST(TimeCalendar, FieldsAndISOWeekMatchGo) {
  for (const auto& g : ReadGolden("calendar.txt", "fields")) {
    // Converting to UTC makes the fields independent of the zone of the machine running the test.
    Time t = Unix(ToInt(g.fields[1]), ToInt(g.fields[2])).UTC();
    auto date = Ints(g.fields[3]);
    CivilDate civil = t.Date();
    EXPECT_EQ(civil.year, date[0]) << Where(g);
    EXPECT_EQ(static_cast<int>(civil.month), date[1]) << Where(g);
    EXPECT_EQ(civil.day, date[2]) << Where(g);
    // The single accessors have their own column, so they are checked apart from the combined
    // Date() result.
    auto single = Ints(g.fields[4]);
    EXPECT_EQ(t.Year(), single[0]) << Where(g);
    EXPECT_EQ(static_cast<int>(t.Month()), single[1]) << Where(g);
    EXPECT_EQ(t.Day(), single[2]) << Where(g);
    EXPECT_EQ(t.YearDay(), ToInt(g.fields[5])) << Where(g);
    EXPECT_EQ(static_cast<int>(t.Weekday()), ToInt(g.fields[6])) << Where(g);
    EXPECT_EQ(String(t.Weekday()), g.fields[7]) << Where(g);
    // The ISO year can differ from the calendar year, so it is checked separately: December 30,
    // 2024 lies in week 1 of 2025.
    YearWeek iso = t.ISOWeek();
    EXPECT_EQ(iso.year, ToInt(g.fields[8])) << Where(g);
    EXPECT_EQ(iso.week, ToInt(g.fields[9])) << Where(g);
    auto clock = Ints(g.fields[10]);
    ClockTime c = t.Clock();
    EXPECT_EQ(c.hour, clock[0]) << Where(g);
    EXPECT_EQ(c.minute, clock[1]) << Where(g);
    EXPECT_EQ(c.second, clock[2]) << Where(g);
    // Hour, Minute and Second must agree with what Clock returned, so they share its column.
    EXPECT_EQ(t.Hour(), clock[0]) << Where(g);
    EXPECT_EQ(t.Minute(), clock[1]) << Where(g);
    EXPECT_EQ(t.Second(), clock[2]) << Where(g);
  }
}

// Nanoseconds outside a second, negative times, and UnixNano past its range (wraps as Go's).
TEST(TimeCalendar, UnixConversionsMatchGo) {
  for (const auto& g : ReadGolden("calendar.txt", "unix")) {
    Time t = Unix(ToInt(g.fields[1]), ToInt(g.fields[2])).UTC();
    EXPECT_EQ(t.Unix(), ToInt(g.fields[3])) << Where(g);
    // The nanosecond part stays within 0..999999999 even before 1970: Unix(0, -1) is second -1
    // with nanosecond 999999999.
    EXPECT_EQ(t.Nanosecond(), ToInt(g.fields[4])) << Where(g);
    EXPECT_EQ(t.UnixMilli(), ToInt(g.fields[5])) << Where(g);
    EXPECT_EQ(t.UnixMicro(), ToInt(g.fields[6])) << Where(g);
    EXPECT_EQ(t.UnixNano(), ToInt(g.fields[7])) << Where(g);
    EXPECT_EQ(t.Format(kStamp), g.fields[8]) << Where(g);
  }
  for (const auto& g : ReadGolden("calendar.txt", "unixmilli")) {
    // The same number is read first as milliseconds and then as microseconds. For -1 both give
    // second -1, with nanoseconds 999000000 and 999999000.
    int64_t v = ToInt(g.fields[1]);
    EXPECT_EQ(UnixMilli(v).Unix(), ToInt(g.fields[2])) << Where(g);
    EXPECT_EQ(UnixMilli(v).Nanosecond(), ToInt(g.fields[3])) << Where(g);
    EXPECT_EQ(UnixMicro(v).Unix(), ToInt(g.fields[4])) << Where(g);
    EXPECT_EQ(UnixMicro(v).Nanosecond(), ToInt(g.fields[5])) << Where(g);
  }
}

// Rounding is relative to the zero time (so days round in UTC), halves round up, and
// durations that do not divide a second take the long-division path.
TEST(TimeCalendar, TruncateAndRoundMatchGo) {
  // Rows index this array, so its order is fixed. It includes the zero time itself and instants
  // before it, where the distance being rounded is negative.
  const Time times[] = {Date(2024, Month::July, 4, 15, 4, 5, 123456789, UTC()),
                        Date(2024, Month::July, 4, 11, 59, 59, 999999999, UTC()),
                        Date(1, Month::January, 1, 0, 0, 0, 0, UTC()),
                        Date(0, Month::December, 31, 23, 59, 59, 500000000, UTC()),
                        Date(-5, Month::June, 15, 12, 30, 30, 250000000, UTC()),
                        Date(1969, Month::December, 31, 23, 59, 59, 999999999, UTC()),
                        Date(2024, Month::July, 4, 15, 4, 5, 123456789, LocationFor("Asia/Kolkata")),
                        Date(9999, Month::December, 31, 23, 59, 59, 999999999, UTC())};
  for (const auto& g : ReadGolden("calendar.txt", "round")) {
    const Time& t = times[ToInt(g.fields[1])];
    Duration d(ToInt(g.fields[2]));
    // In Kolkata, at +05:30, 15:04:05 is 09:34:05 UTC. Truncating to an hour gives 09:00 UTC,
    // which prints as 14:30 and not 15:00.
    EXPECT_EQ(t.Truncate(d).Format(kStamp), g.fields[3]) << Where(g);
    EXPECT_EQ(t.Round(d).Format(kStamp), g.fields[4]) << Where(g);
  }
}

TEST(TimeCalendar, SubAndComparisonsMatchGo) {
  for (const auto& g : ReadGolden("calendar.txt", "sub")) {
    // The times stay in the local zone because differences and comparisons depend on the instant
    // alone.
    Time a = Unix(ToInt(g.fields[2]), ToInt(g.fields[3]));
    Time b = Unix(ToInt(g.fields[4]), ToInt(g.fields[5]));
    EXPECT_EQ(a.Sub(b).ns, ToInt(g.fields[6])) << Where(g);
    bool before = g.fields[7] == "true", after = g.fields[8] == "true", equal = g.fields[9] == "true";
    EXPECT_EQ(a.Before(b), before) << Where(g);
    EXPECT_EQ(a.After(b), after) << Where(g);
    EXPECT_EQ(a.Equal(b), equal) << Where(g);
    // The expected value comes from the same flags, which ties Compare to Before and After: -1, 1,
    // or 0 when neither holds.
    EXPECT_EQ(a.Compare(b), before ? -1 : after ? 1 : 0) << Where(g);
  }
}

TEST(TimeCalendar, ZeroTime) {
  Time zero;
  EXPECT_TRUE(zero.IsZero());
  EXPECT_EQ(zero.String(), "0001-01-01 00:00:00 +0000 UTC");
  // Locations are compared by pointer, so a default-constructed time must return the very object
  // that UTC() does.
  EXPECT_EQ(zero.Location(), UTC());
  EXPECT_TRUE(Date(1, Month::January, 1, 0, 0, 0, 0, UTC()).IsZero());
  // IsZero looks at the instant, while == compares the representation, so Date must produce the
  // same stored form as a default-constructed time.
  EXPECT_TRUE(Date(1, Month::January, 1, 0, 0, 0, 0, UTC()) == zero);
  EXPECT_FALSE(zero.Add(Nanosecond).IsZero());
  // A null location is refused with an exception, both when building a time and when converting
  // one.
  EXPECT_THROW(Date(2024, Month::January, 1, 0, 0, 0, 0, nullptr), std::invalid_argument);
  EXPECT_THROW(zero.In(nullptr), std::invalid_argument);
}

}  // namespace
}  // namespace govalue::gotime
