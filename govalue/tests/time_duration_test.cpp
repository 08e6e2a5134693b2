// Duration text, parsing, rounding and units against outputs of real Go.
#include <gtest/gtest.h>

#include <cstdlib>

#include "govalue/time.h"
#include "time_golden.h"

namespace govalue::gotime {
namespace {

using testing::ReadGolden;
using testing::ToInt;
using testing::Where;

TEST(TimeDuration, StringMatchesGo) {
  for (const auto& g : ReadGolden("duration.txt", "string")) {
    EXPECT_EQ(Duration(ToInt(g.fields[1])).String(), g.fields[2]) << Where(g);
  }
}

TEST(TimeDuration, UnitConversionsMatchGo) {
  for (const auto& g : ReadGolden("duration.txt", "units")) {
    Duration d(ToInt(g.fields[1]));
    EXPECT_EQ(d.Hours(), std::strtod(g.fields[2].c_str(), nullptr)) << Where(g);
    EXPECT_EQ(d.Minutes(), std::strtod(g.fields[3].c_str(), nullptr)) << Where(g);
    EXPECT_EQ(d.Seconds(), std::strtod(g.fields[4].c_str(), nullptr)) << Where(g);
    EXPECT_EQ(d.Milliseconds(), ToInt(g.fields[5])) << Where(g);
    EXPECT_EQ(d.Microseconds(), ToInt(g.fields[6])) << Where(g);
    EXPECT_EQ(d.Nanoseconds(), ToInt(g.fields[7])) << Where(g);
    EXPECT_EQ(d.Abs().ns, ToInt(g.fields[8])) << Where(g);
  }
}

// Includes halfway cases in both directions and saturation at the ends of the range.
TEST(TimeDuration, TruncateAndRoundMatchGo) {
  for (const auto& g : ReadGolden("duration.txt", "round")) {
    Duration d(ToInt(g.fields[1])), m(ToInt(g.fields[2]));
    EXPECT_EQ(d.Truncate(m).ns, ToInt(g.fields[3])) << Where(g);
    EXPECT_EQ(d.Round(m).ns, ToInt(g.fields[4])) << Where(g);
  }
}

// Valid texts, every error text (invalid, missing unit, unknown unit, overflow) and
// non-ASCII input quoted byte by byte.
TEST(TimeDuration, ParseMatchesGo) {
  for (const auto& g : ReadGolden("duration.txt", "parse")) {
    auto parsed = ParseDuration(g.fields[1]);
    if (g.fields[2] == "ok") {
      ASSERT_TRUE(parsed.ok()) << Where(g) << " got error " << *parsed.error;
      EXPECT_EQ(parsed.value.ns, ToInt(g.fields[3])) << Where(g);
    } else {
      ASSERT_FALSE(parsed.ok()) << Where(g) << " got " << parsed.value.ns;
      EXPECT_EQ(*parsed.error, g.fields[3]) << Where(g);
    }
  }
}

TEST(TimeDuration, StringReadsBackThroughParse) {
  for (int64_t ns : {int64_t{1}, int64_t{1500}, int64_t{-3723500000000}, INT64_MAX, INT64_MIN}) {
    auto parsed = ParseDuration(Duration(ns).String());
    ASSERT_TRUE(parsed.ok());
    EXPECT_EQ(parsed.value.ns, ns);
  }
}

}  // namespace
}  // namespace govalue::gotime
