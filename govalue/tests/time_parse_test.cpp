// Parse and ParseInLocation results and error texts against real Go.
#include <gtest/gtest.h>

#include "govalue/time.h"
#include "time_golden.h"

namespace govalue::gotime {
namespace {

using testing::LocationFor;
using testing::ReadGolden;
using testing::ToInt;
using testing::Where;

// Every layout element, the layout constants read back, range and form errors with Go's
// texts, and zone offsets and abbreviations matched against the location's own zones
// (daylight gaps and overlaps, Lord Howe's half hour, unknown abbreviations).
TEST(TimeParse, ResultsAndErrorsMatchGo) {
  for (const auto& g : ReadGolden("parse.txt", "parse")) {
    const std::string& mode = g.fields[1];
    auto parsed = mode == "parse" ? Parse(g.fields[2], g.fields[3])
                                  : ParseInLocation(g.fields[2], g.fields[3], LocationFor(mode));
    if (g.fields[4] == "err") {
      ASSERT_FALSE(parsed.ok()) << Where(g) << " got " << parsed.value.String();
      EXPECT_EQ(parsed.error->Error(), g.fields[5]) << Where(g);
      continue;
    }
    ASSERT_TRUE(parsed.ok()) << Where(g) << " got " << parsed.error->Error();
    const Time& t = parsed.value;
    EXPECT_EQ(t.Unix(), ToInt(g.fields[5])) << Where(g);
    EXPECT_EQ(t.Nanosecond(), ToInt(g.fields[6])) << Where(g);
    EXPECT_EQ(t.Location()->String(), g.fields[7]) << Where(g);
    ZoneInfo zone = t.Zone();
    EXPECT_EQ(zone.name, g.fields[8]) << Where(g);
    EXPECT_EQ(zone.offset, ToInt(g.fields[9])) << Where(g);
  }
}

TEST(TimeParse, ErrorKeepsItsParts) {
  auto parsed = Parse(DateOnly, "2024-1-02");
  ASSERT_FALSE(parsed.ok());
  EXPECT_EQ(parsed.error->layout, "2006-01-02");
  EXPECT_EQ(parsed.error->value, "2024-1-02");
  EXPECT_EQ(parsed.error->layout_elem, "01");
  EXPECT_EQ(parsed.error->value_elem, "1-02");
  EXPECT_EQ(parsed.error->message, "");
}

TEST(TimeParse, FormatThenParseKeepsTheInstant) {
  const Location* berlin = LocationFor("Europe/Berlin");
  for (int64_t sec : {int64_t{0}, int64_t{1711846800}, int64_t{1729990800}, int64_t{4102444800}}) {
    Time t = Unix(sec, 987654321).In(berlin);
    auto back = ParseInLocation(RFC3339Nano, t.Format(RFC3339Nano), berlin);
    ASSERT_TRUE(back.ok()) << back.error->Error();
    EXPECT_TRUE(back.value.Equal(t)) << t.String() << " vs " << back.value.String();
    EXPECT_EQ(back.value.Location(), berlin);
  }
}

}  // namespace
}  // namespace govalue::gotime
