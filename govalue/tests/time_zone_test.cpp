// Zone lookups, zone spans, local construction and LoadLocation against real Go, plus Local's setup.
#include <gtest/gtest.h>

#include <sstream>
#include <thread>
#include <vector>

#include "govalue/time.h"
#include "time_golden.h"

namespace govalue::gotime {
namespace {

using testing::LocationFor;
using testing::ReadGolden;
using testing::ToInt;
using testing::Where;

std::string Bound(const Time& t) { return t.IsZero() ? "-" : std::to_string(t.Unix()); }

// Every span from 1965 to 2040 and far-future instants that only the footer rule covers,
// in zones with daylight time in either hemisphere, half-hour daylight steps, negative
// daylight saving, rules with negative or 24h change times, and zones without changes.
TEST(TimeZone, SpansMatchGo) {
  constexpr std::string_view kStamp = "2006-01-02 15:04:05 -0700 MST";
  for (const auto& g : ReadGolden("zones.txt", "zone")) {
    Time t = Unix(ToInt(g.fields[2]), 0).In(LocationFor(g.fields[1]));
    EXPECT_EQ(t.Format(kStamp), g.fields[3]) << Where(g);
    ZoneInfo zone = t.Zone();
    EXPECT_EQ(zone.name, g.fields[4]) << Where(g);
    EXPECT_EQ(zone.offset, ToInt(g.fields[5])) << Where(g);
    EXPECT_EQ(t.IsDST() ? "true" : "false", g.fields[6]) << Where(g);
    Time::Bounds bounds = t.ZoneBounds();
    EXPECT_EQ(Bound(bounds.start), g.fields[7]) << Where(g);
    EXPECT_EQ(Bound(bounds.end), g.fields[8]) << Where(g);
  }
}

// Wall times inside a spring-forward gap or a fall-back overlap resolve as Go resolves them.
TEST(TimeZone, DateAroundChangesMatchesGo) {
  for (const auto& g : ReadGolden("zones.txt", "date")) {
    std::istringstream fields(g.fields[2]);
    int64_t y, mo, d, h, mi, s;
    fields >> y >> mo >> d >> h >> mi >> s;
    Time t = Date(y, static_cast<Month>(mo), d, h, mi, s, 0, LocationFor(g.fields[1]));
    EXPECT_EQ(t.Unix(), ToInt(g.fields[3])) << Where(g);
    EXPECT_EQ(t.Format("2006-01-02 15:04:05 -0700 MST"), g.fields[4]) << Where(g);
  }
}

TEST(TimeZone, LoadLocationResultsAndErrorsMatchGo) {
  for (const auto& g : ReadGolden("zones.txt", "load")) {
    auto loaded = LoadLocation(g.fields[1]);
    if (g.fields[2] == "ok") {
      ASSERT_TRUE(loaded.ok()) << Where(g) << " got " << *loaded.error;
      // Go's Local was UTC when the data was made; ours follows this machine.
      if (g.fields[1] != "Local") EXPECT_EQ(loaded.value->String(), g.fields[3]) << Where(g);
    } else {
      ASSERT_FALSE(loaded.ok()) << Where(g);
      EXPECT_EQ(*loaded.error, g.fields[3]) << Where(g);
    }
  }
}

// A NUL inside the name must not open the file named by the part before it.
TEST(TimeZone, LoadLocationRejectsEmbeddedNul) {
  auto loaded = LoadLocation(std::string_view("Europe/Berlin\0x", 15));
  ASSERT_FALSE(loaded.ok());
  EXPECT_EQ(*loaded.error, "invalid argument");
}

TEST(TimeZone, LoadLocationCachesAndIsSafeAcrossThreads) {
  std::vector<const Location*> seen(8), fixed(8), local(8);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i) {
    threads.emplace_back([&, i] {
      seen[i] = LoadLocation("Asia/Tokyo").value;
      fixed[i] = FixedZone("T", 3600);
      local[i] = Local();
      Date(2024, Month::July, 1, 0, 0, 0, 0, seen[i]).Format(RFC1123Z);
    });
  }
  for (auto& t : threads) t.join();
  for (size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i], seen[0]);
    EXPECT_EQ(fixed[i], fixed[0]);
    EXPECT_EQ(local[i], local[0]);
  }
  EXPECT_EQ(LoadLocation("Asia/Tokyo").value, seen[0]);
  EXPECT_EQ(LoadLocation("UTC").value, UTC());
  EXPECT_EQ(LoadLocation("").value, UTC());
  EXPECT_EQ(LoadLocation("Local").value, Local());
}

TEST(TimeZone, TZifDataErrors) {
  for (std::string_view data : {std::string_view(""), std::string_view("TZif"), std::string_view("TZif9xxxxxxxxxxxxxxx"),
                                std::string_view("NotATZifFileAtAll........................................")}) {
    auto loaded = LoadLocationFromTZData("X", data);
    ASSERT_FALSE(loaded.ok());
    EXPECT_EQ(*loaded.error, "malformed time zone information");
  }
}

TEST(TimeZone, FixedZoneKeepsNameAndOffset) {
  const Location* loc = FixedZone("XYZ", -(5 * 3600 + 1800));
  EXPECT_EQ(loc->String(), "XYZ");
  Time t = Date(2024, Month::July, 1, 12, 0, 0, 0, loc);
  EXPECT_EQ(t.Format(RFC3339), "2024-07-01T12:00:00-05:30");
  EXPECT_EQ(t.UTC().Format(RFC3339), "2024-07-01T17:30:00Z");
  EXPECT_FALSE(t.IsDST());
  EXPECT_TRUE(t.ZoneBounds().start.IsZero());
  EXPECT_TRUE(t.ZoneBounds().end.IsZero());
}

// Local follows $TZ as Go reads it: unset means /etc/localtime named "Local", empty means
// UTC, a leading colon is dropped, an absolute path keeps the path as the name, and a zone
// that cannot be loaded falls back to UTC.
TEST(TimeZone, LocalFollowsTheEnvironment) {
  struct Case {
    const char* tz;
    std::string name;
    int july_offset;
  };
  const Case cases[] = {
      {"", "UTC", 0},
      {"UTC", "UTC", 0},
      {":Europe/Berlin", "Europe/Berlin", 7200},
      {"America/New_York", "America/New_York", -4 * 3600},
      {"/usr/share/zoneinfo/Asia/Tokyo", "/usr/share/zoneinfo/Asia/Tokyo", 9 * 3600},
      {"Bogus/Zone", "UTC", 0},
      {"/no/such/file", "UTC", 0},
  };
  for (const Case& c : cases) {
    const Location* loc = detail::LocalFromTZ(c.tz);
    EXPECT_EQ(loc->String(), c.name) << c.tz;
    EXPECT_EQ(Date(2024, Month::July, 1, 0, 0, 0, 0, loc).Zone().offset, c.july_offset) << c.tz;
  }
  EXPECT_EQ(detail::LocalFromTZ(nullptr)->String(), "Local");
}

}  // namespace
}  // namespace govalue::gotime
