// The clocks: Now's monotonic reading, which operations keep or drop it, Since and Until.
#include <gtest/gtest.h>

#include <thread>

#include "govalue/time.h"

namespace govalue::gotime {
namespace {

TEST(TimeClock, NowReadsBothClocksInLocal) {
  Time before = Time::Now();
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  Time after = Time::Now();
  EXPECT_TRUE(before.HasMonotonic());
  EXPECT_EQ(before.Location(), Local());
  EXPECT_GT(before.Monotonic(), 0);
  EXPECT_GE(after.Sub(before), 2 * Millisecond);
  EXPECT_LT(after.Sub(before), 10 * Second);
  EXPECT_TRUE(after.After(before));
  EXPECT_TRUE(before.Before(after));
  EXPECT_EQ(before.Compare(after), -1);
  // The wall clock agrees with the system's to within a generous margin.
  auto system_now = std::chrono::system_clock::now().time_since_epoch();
  EXPECT_NEAR(static_cast<double>(after.Unix()),
              static_cast<double>(std::chrono::duration_cast<std::chrono::seconds>(system_now).count()), 5.0);
}

TEST(TimeClock, WhichOperationsKeepTheMonotonicReading) {
  Time now = Time::Now();
  struct Case {
    const char* what;
    Time result;
    bool keeps;
  };
  const Case cases[] = {
      {"Add", now.Add(Hour), true},
      {"Add negative", now.Add(-Hour), true},
      {"Round(0)", now.Round(Duration(0)), false},
      {"Truncate(0)", now.Truncate(Duration(0)), false},
      {"Round(1s)", now.Round(Second), false},
      {"UTC", now.UTC(), false},
      {"Local", now.Local(), false},
      {"In", now.In(FixedZone("X", 3600)), false},
      {"AddDate", now.AddDate(0, 0, 1), false},
      // Wall seconds outside 1885..2157 cannot sit beside a monotonic reading.
      {"Add 200 years", now.Add(200 * 8766 * Hour), false},
      {"Add minus 200 years", now.Add(-200 * 8766 * Hour), false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result.HasMonotonic(), c.keeps) << c.what;
  EXPECT_EQ(now.Add(Hour).Monotonic() - now.Monotonic(), Hour.ns);
  EXPECT_FALSE(Date(2024, Month::January, 1, 0, 0, 0, 0, UTC()).HasMonotonic());
  EXPECT_FALSE(Unix(0, 0).HasMonotonic());
}

TEST(TimeClock, DroppingTheReadingKeepsTheInstant) {
  Time now = Time::Now();
  Time wall = now.Round(Duration(0));
  EXPECT_TRUE(wall.Equal(now));
  EXPECT_FALSE(wall == now);  // == compares the representation, as in Go
  EXPECT_EQ(now.Sub(wall), Duration(0));
  EXPECT_EQ(now.Add(Minute).Sub(wall), Minute);
  EXPECT_EQ(wall.Add(Minute).Sub(now), Minute);
}

TEST(TimeClock, SinceAndUntil) {
  Time start = Time::Now();
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
  Duration elapsed = Since(start);
  EXPECT_GE(elapsed, Millisecond);
  EXPECT_LT(elapsed, 10 * Second);
  EXPECT_GT(Until(start.Add(Hour)), 59 * Minute);
  // Without a monotonic reading the wall clock is used.
  EXPECT_GE(Since(start.Round(Duration(0))), Duration(0));
  EXPECT_LT(Until(Date(2000, Month::January, 1, 0, 0, 0, 0, UTC())), Duration(0));
}

}  // namespace
}  // namespace govalue::gotime
