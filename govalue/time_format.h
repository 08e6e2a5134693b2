// Layout constants, the layout scanner shared by formatting and parsing, and Parse.
#pragma once

#include <string>
#include <string_view>

#include "govalue/time.h"

namespace govalue::gotime {

inline constexpr std::string_view Layout = "01/02 03:04:05PM '06 -0700";
inline constexpr std::string_view ANSIC = "Mon Jan _2 15:04:05 2006";
inline constexpr std::string_view UnixDate = "Mon Jan _2 15:04:05 MST 2006";
inline constexpr std::string_view RubyDate = "Mon Jan 02 15:04:05 -0700 2006";
inline constexpr std::string_view RFC822 = "02 Jan 06 15:04 MST";
inline constexpr std::string_view RFC822Z = "02 Jan 06 15:04 -0700";
inline constexpr std::string_view RFC850 = "Monday, 02-Jan-06 15:04:05 MST";
inline constexpr std::string_view RFC1123 = "Mon, 02 Jan 2006 15:04:05 MST";
inline constexpr std::string_view RFC1123Z = "Mon, 02 Jan 2006 15:04:05 -0700";
inline constexpr std::string_view RFC3339 = "2006-01-02T15:04:05Z07:00";
inline constexpr std::string_view RFC3339Nano = "2006-01-02T15:04:05.999999999Z07:00";
inline constexpr std::string_view Kitchen = "3:04PM";
inline constexpr std::string_view Stamp = "Jan _2 15:04:05";
inline constexpr std::string_view StampMilli = "Jan _2 15:04:05.000";
inline constexpr std::string_view StampMicro = "Jan _2 15:04:05.000000";
inline constexpr std::string_view StampNano = "Jan _2 15:04:05.000000000";
inline constexpr std::string_view DateTime = "2006-01-02 15:04:05";
inline constexpr std::string_view DateOnly = "2006-01-02";
inline constexpr std::string_view TimeOnly = "15:04:05";

// What stopped a parse. Error() gives Go's text:
//   parsing time "x" as "2006": cannot parse "x" as "2006"
//   parsing time "2024-13-01": month out of range
struct ParseError {
  std::string layout;
  std::string value;
  std::string layout_elem;
  std::string value_elem;
  std::string message;

  std::string Error() const;
};

// Without a zone in the text the result is UTC; a zone offset or abbreviation that Local
// uses at that instant gives Local, others a fixed zone.
Result<Time, ParseError> Parse(std::string_view layout, std::string_view value);
// As Parse, but the default and the zone matched against is `loc`.
Result<Time, ParseError> ParseInLocation(std::string_view layout, std::string_view value,
                                         const Location* loc);

namespace detail {

// Layout elements. The flags say which parts of the date a format element needs.
enum : int {
  kStdNone = 0,
  kStdNeedDate = 1 << 8,
  kStdNeedClock = 2 << 8,
  kStdLongMonth = 1 + kStdNeedDate,  // "January"
  kStdMonth,                         // "Jan"
  kStdNumMonth,                      // "1"
  kStdZeroMonth,                     // "01"
  kStdLongWeekDay,                   // "Monday"
  kStdWeekDay,                       // "Mon"
  kStdDay,                           // "2"
  kStdUnderDay,                      // "_2"
  kStdZeroDay,                       // "02"
  kStdUnderYearDay,                  // "__2"
  kStdZeroYearDay,                   // "002"
  kStdHour = 12 + kStdNeedClock,     // "15"
  kStdHour12,                        // "3"
  kStdZeroHour12,                    // "03"
  kStdMinute,                        // "4"
  kStdZeroMinute,                    // "04"
  kStdSecond,                        // "5"
  kStdZeroSecond,                    // "05"
  kStdLongYear = 19 + kStdNeedDate,  // "2006"
  kStdYear,                          // "06"
  kStdPM = 21 + kStdNeedClock,       // "PM"
  kStdpm,                            // "pm"
  kStdTZ = 23,                       // "MST"
  kStdISO8601TZ,                     // "Z0700", Z for UTC
  kStdISO8601SecondsTZ,              // "Z070000"
  kStdISO8601ShortTZ,                // "Z07"
  kStdISO8601ColonTZ,                // "Z07:00", Z for UTC
  kStdISO8601ColonSecondsTZ,         // "Z07:00:00"
  kStdNumTZ,                         // "-0700"
  kStdNumSecondsTz,                  // "-070000"
  kStdNumShortTZ,                    // "-07"
  kStdNumColonTZ,                    // "-07:00"
  kStdNumColonSecondsTZ,             // "-07:00:00"
  kStdFracSecond0,                   // ".0", ".00", ... trailing zeros kept
  kStdFracSecond9,                   // ".9", ".99", ... trailing zeros dropped
  // A fractional element carries its digit count above kStdArgShift and a comma flag.
  kStdArgShift = 16,
  kStdSeparatorShift = 28,
  kStdMask = (1 << kStdArgShift) - 1,
};

struct LayoutChunk {
  std::string_view prefix;  // literal text before the element
  int std = kStdNone;       // kStdNone when the layout has no more elements
  std::string_view suffix;  // the layout after the element
};

LayoutChunk NextStdChunk(std::string_view layout);

inline int FractionDigits(int std) { return (std >> kStdArgShift) & 0xfff; }
inline char FractionSeparator(int std) { return (std >> kStdSeparatorShift) == 0 ? '.' : ','; }

extern const std::string_view kLongDayNames[7];
extern const std::string_view kShortDayNames[7];
extern const std::string_view kShortMonthNames[12];
extern const std::string_view kLongMonthNames[12];

}  // namespace detail

}  // namespace govalue::gotime
