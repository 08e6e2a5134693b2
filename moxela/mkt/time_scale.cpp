// Calendar time scales: truncation, unit differences and trading-period keys.
#include "moxela/mkt/time_scale.h"

#include "moxela/mkt/mkt.h"

namespace moxela::mkt {
namespace {

namespace gt = govalue::gotime;

// Places instants on the calendar of their own location, with UTC standing in where a time carries
// none, and compares them there. Differences are taken after both sides are cut to the start of
// their unit, then counted from dates and calendar fields instead of elapsed seconds. The interval
// list is built from the same difference applied to neighbouring points.
const gt::Location* locationOf(const Time& t) {
  const gt::Location* loc = t.Location();
  return loc ? loc : gt::UTC();
}

Time at(int64_t year, gt::Month month, int64_t day, int64_t hour, const gt::Location* loc) {
  return gt::Date(year, month, day, hour, 0, 0, 0, loc);
}

// Days since 1970-01-01 of the calendar date of t in its own location.
int64_t civilDays(const Time& t) {
  gt::CivilDate d = t.Date();
  // Midnight UTC is an exact multiple of 86400 seconds, so the division loses nothing before 1970
  // either: 1969-12-31 gives −86400 / 86400 = −1.
  return at(d.year, d.month, d.day, 0, gt::UTC()).UnixSec() / 86400;
}

}  // namespace

Time truncateTime(const Time& t, std::string_view scale) {
  const gt::Location* loc = locationOf(t);
  const Time local = t.In(loc);
  gt::CivilDate d = local.Date();
  if (scale == TimeScaleHourly) return at(d.year, d.month, d.day, local.Hour(), loc);
  if (scale == TimeScaleWeekly) {
    // Days since Monday, with Sunday numbered 0: Monday 1 gives 0, Wednesday 3 gives 2, Sunday 0
    // gives 6.
    const int back = (int(local.Weekday()) + 6) % 7;
    // The day may drop below 1, and Date carries it into the month before: Wednesday 2024-05-01
    // less 2 is April 29.
    return at(d.year, d.month, d.day - back, 0, loc);
  }
  if (scale == TimeScaleMonthly) return at(d.year, d.month, 1, 0, loc);
  if (scale == TimeScaleYearly) return at(d.year, gt::Month::January, 1, 0, loc);
  return at(d.year, d.month, d.day, 0, loc);
}

int64_t dateDiffInDays(const Time& first, const Time& second) { return civilDays(first) - civilDays(second); }

int64_t calculateTimeDifference(const Time& later, const Time& earlier, std::string_view scale) {
  const Time a = truncateTime(later, scale), b = truncateTime(earlier, scale);
  // From 23:00 to 01:00 on the next day this gives 24 + 1 − 23 = 2.
  if (scale == TimeScaleHourly) return dateDiffInDays(a, b) * 24 + a.Hour() - b.Hour();
  // Both dates are Mondays by now, so their distance is a multiple of 7; a Sunday and the Monday
  // after it are one week apart.
  if (scale == TimeScaleWeekly) return dateDiffInDays(a, b) / 7;
  // December 2023 to January 2024 gives 12 + 1 − 12 = 1.
  if (scale == TimeScaleMonthly) return (a.Year() - b.Year()) * 12 + int(a.Month()) - int(b.Month());
  if (scale == TimeScaleYearly) return a.Year() - b.Year();
  return dateDiffInDays(a, b);
}

std::string padInt(int64_t value, int width) {
  std::string s = std::to_string(value);
  if (int(s.size()) < width) s.insert(0, size_t(width) - s.size(), '0');
  return s;
}

std::string formatTradingPeriod(const Time& t, std::string_view scale) {
  const Time local = t.In(locationOf(t));
  gt::CivilDate d = local.Date();
  const std::string year = padInt(d.year, 4), month = padInt(int(d.month), 2), day = padInt(d.day, 2);
  if (scale == TimeScaleHourly) return year + "-" + month + "-" + day + "-" + padInt(local.Hour(), 2);
  if (scale == TimeScaleWeekly) {
    gt::YearWeek w = local.ISOWeek();
    // The two years can differ: 2024-12-30 gives 2024-W01-2025.
    return year + "-W" + padInt(w.week, 2) + "-" + padInt(w.year, 4);
  }
  if (scale == TimeScaleMonthly) return year + "-" + month;
  if (scale == TimeScaleYearly) return year;
  return year + "-" + month + "-" + day;
}

std::vector<int64_t> calculateIntervals(const std::vector<Time>& times, std::string_view scale) {
  std::vector<int64_t> out;
  for (size_t i = 1; i < times.size(); ++i) {
    const int64_t d = calculateTimeDifference(times[i], times[i - 1], scale);
    // Neighbours within one unit differ by 0 and add nothing, so the result can be shorter than
    // the number of gaps.
    if (d > 0) out.push_back(d);
  }
  return out;
}

}  // namespace moxela::mkt
