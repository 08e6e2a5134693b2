// Calendar steps shared by the customer analytics: the start of a unit, whole
// units between two points in time, and the key of a trading period.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "govalue/time.h"

namespace moxela::mkt {

using govalue::gotime::Time;

// The start of the unit holding t, in t's own location (weeks start on Monday).
Time truncateTime(const Time& t, std::string_view scale);
// Whole units from `earlier` to `later`, negative when `later` is earlier.
int64_t calculateTimeDifference(const Time& later, const Time& earlier, std::string_view scale);
// Calendar days between the two dates, each read in its own location; never
// affected by daylight-saving changes.
int64_t dateDiffInDays(const Time& first, const Time& second);
// YYYY-MM-DD-HH, YYYY-MM-DD, YYYY-Www-YYYY (calendar year, ISO week, ISO year), YYYY-MM or YYYY.
std::string formatTradingPeriod(const Time& t, std::string_view scale);
// The decimal text with leading zeros up to width (never cut).
std::string padInt(int64_t value, int width);
// The positive differences between consecutive points (ascending input).
std::vector<int64_t> calculateIntervals(const std::vector<Time>& times, std::string_view scale);

}  // namespace moxela::mkt
