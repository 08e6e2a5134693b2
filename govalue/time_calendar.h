// Proleptic Gregorian calendar arithmetic on "absolute" seconds, shared by Time and zone rules.
#pragma once

#include <cstdint>

namespace govalue::gotime::detail {

inline constexpr int64_t kSecondsPerMinute = 60;
inline constexpr int64_t kSecondsPerHour = 60 * kSecondsPerMinute;
inline constexpr int64_t kSecondsPerDay = 24 * kSecondsPerHour;
inline constexpr int64_t kSecondsPerWeek = 7 * kSecondsPerDay;
inline constexpr uint64_t kDaysPer400Years = 365 * 400 + 97;
inline constexpr uint64_t kDaysPer100Years = 365 * 100 + 24;
inline constexpr uint64_t kDaysPer4Years = 365 * 4 + 1;

// Absolute time counts seconds from a year far enough back that every date of interest is
// positive, which keeps the division in the calendar code unsigned.
inline constexpr int64_t kAbsoluteZeroYear = -292277022399LL;
// (kAbsoluteZeroYear - 1) * 365.2425 days, in seconds.
inline constexpr int64_t kAbsoluteToInternal = -9223371966579724800LL;
inline constexpr int64_t kInternalToAbsolute = -kAbsoluteToInternal;
// Internal time counts seconds from January 1, year 1.
inline constexpr int64_t kUnixToInternal = (1969LL * 365 + 1969 / 4 - 1969 / 100 + 1969 / 400) * kSecondsPerDay;
inline constexpr int64_t kInternalToUnix = -kUnixToInternal;
// Start of the 33-bit wall-second field used while a monotonic reading is kept (year 1885).
inline constexpr int64_t kWallToInternal = (1884LL * 365 + 1884 / 4 - 1884 / 100 + 1884 / 400) * kSecondsPerDay;

// Days before the start of each month in a common year; index 12 is the whole year.
inline constexpr int32_t kDaysBefore[13] = {0,   31,  59,  90,  120, 151, 181,
                                            212, 243, 273, 304, 334, 365};

inline bool IsLeap(int64_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

inline int DaysIn(int month, int64_t year) {
  if (month == 2 && IsLeap(year)) return 29;
  return kDaysBefore[month] - kDaysBefore[month - 1];
}

struct CalendarDate {
  int64_t year = 0;
  int month = 0;  // 1..12, 0 when only the year was asked for
  int day = 0;    // 1..31
  int yday = 0;   // 0-based day of the year
};

// Year and day of year always; month and day too when `full`.
CalendarDate AbsoluteDate(uint64_t abs, bool full);
// Days from absolute zero to January 1 of `year`.
uint64_t DaysSinceEpoch(int64_t year);
// 0 = Sunday.
int AbsoluteWeekday(uint64_t abs);

}  // namespace govalue::gotime::detail
