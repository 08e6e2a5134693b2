// Proleptic Gregorian calendar arithmetic on absolute seconds.
#include "govalue/time_calendar.h"

namespace govalue::gotime::detail {

CalendarDate AbsoluteDate(uint64_t abs, bool full) {
  uint64_t d = abs / kSecondsPerDay;

  // Whole 400-year cycles, then 100-year cycles (the last one may be a day longer),
  // 4-year cycles, and years (again the last may be a day longer).
  uint64_t n = d / kDaysPer400Years;
  uint64_t y = 400 * n;
  d -= kDaysPer400Years * n;

  n = d / kDaysPer100Years;
  n -= n >> 2;
  y += 100 * n;
  d -= kDaysPer100Years * n;

  n = d / kDaysPer4Years;
  y += 4 * n;
  d -= kDaysPer4Years * n;

  n = d / 365;
  n -= n >> 2;
  y += n;
  d -= 365 * n;

  CalendarDate out;
  out.year = static_cast<int64_t>(y + static_cast<uint64_t>(kAbsoluteZeroYear));
  out.yday = static_cast<int>(d);
  if (!full) return out;

  int day = out.yday;
  if (IsLeap(out.year)) {
    if (day > 31 + 29 - 1) {
      --day;  // after leap day: count as a common year
    } else if (day == 31 + 29 - 1) {
      out.month = 2;
      out.day = 29;
      return out;
    }
  }
  // Estimate the month assuming 31-day months; it is then off by at most one.
  int month = day / 31;
  int end = kDaysBefore[month + 1];
  int begin = 0;
  if (day >= end) {
    ++month;
    begin = end;
  } else {
    begin = kDaysBefore[month];
  }
  out.month = month + 1;
  out.day = day - begin + 1;
  return out;
}

uint64_t DaysSinceEpoch(int64_t year) {
  uint64_t y = static_cast<uint64_t>(year) - static_cast<uint64_t>(kAbsoluteZeroYear);
  uint64_t n = y / 400;
  y -= 400 * n;
  uint64_t d = kDaysPer400Years * n;

  n = y / 100;
  y -= 100 * n;
  d += kDaysPer100Years * n;

  n = y / 4;
  y -= 4 * n;
  d += kDaysPer4Years * n;

  d += 365 * y;
  return d;
}

int AbsoluteWeekday(uint64_t abs) {
  // January 1 of the absolute year, like January 1 of 2001, was a Monday.
  uint64_t sec = (abs + 1 * kSecondsPerDay) % kSecondsPerWeek;
  return static_cast<int>(sec / kSecondsPerDay);
}

}  // namespace govalue::gotime::detail
