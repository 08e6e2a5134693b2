// Time: an instant with nanoseconds, a location and an optional monotonic clock reading.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "govalue/time_duration.h"
#include "govalue/time_location.h"

namespace govalue::gotime {

enum class Month : int {
  January = 1, February, March, April, May, June,
  July, August, September, October, November, December
};

enum class Weekday : int { Sunday = 0, Monday, Tuesday, Wednesday, Thursday, Friday, Saturday };

// "January"; out of range "%!Month(13)".
std::string String(Month month);
// "Sunday"; out of range "%!Weekday(7)".
std::string String(Weekday day);

struct YearWeek {
  int64_t year;
  int week;
};

struct ClockTime {
  int hour;
  int minute;
  int second;
};

struct CivilDate {
  int64_t year;
  Month month;
  int day;
};

struct ZoneInfo {
  std::string name;
  int offset;  // seconds east of UTC
};

// Laid out as Go's: `wall` packs nanoseconds (low 30 bits) and, when the top bit says a
// monotonic reading is present, 33 bits of seconds since 1885 while `ext` holds the reading;
// otherwise `ext` holds seconds since January 1, year 1. A null location means UTC.
// operator== compares the representation, as Go's == does; use Equal for instants.
class Time {
 public:
  constexpr Time() = default;

  static Time Now();

  bool IsZero() const { return Sec() == 0 && Nsec() == 0; }
  bool After(const Time& u) const;
  bool Before(const Time& u) const;
  bool Equal(const Time& u) const;
  int Compare(const Time& u) const;  // -1, 0, +1
  bool operator==(const Time&) const = default;

  CivilDate Date() const;
  int64_t Year() const;
  gotime::Month Month() const;
  int Day() const;
  gotime::Weekday Weekday() const;
  YearWeek ISOWeek() const;
  ClockTime Clock() const;
  int Hour() const;
  int Minute() const;
  int Second() const;
  int Nanosecond() const { return static_cast<int>(Nsec()); }
  int YearDay() const;

  Time Add(Duration d) const;
  Duration Sub(const Time& u) const;
  Time AddDate(int64_t years, int64_t months, int64_t days) const;
  Time Truncate(Duration d) const;
  Time Round(Duration d) const;

  Time UTC() const;
  Time Local() const;
  // Throws std::invalid_argument on a null location (a panic in Go).
  Time In(const gotime::Location* loc) const;
  const gotime::Location* Location() const;
  ZoneInfo Zone() const;
  struct Bounds;
  Bounds ZoneBounds() const;
  bool IsDST() const;

  int64_t Unix() const { return UnixSec(); }
  int64_t UnixMilli() const;
  int64_t UnixMicro() const;
  int64_t UnixNano() const;

  std::string Format(std::string_view layout) const;
  void AppendFormat(std::string& out, std::string_view layout) const;
  // Format("2006-01-02 15:04:05.999999999 -0700 MST") plus " m=±s.nnnnnnnnn" with a monotonic reading.
  std::string String() const;

  bool HasMonotonic() const { return (wall_ & kHasMonotonic) != 0; }
  // The monotonic reading in nanoseconds, 0 when there is none.
  int64_t Monotonic() const { return HasMonotonic() ? ext_ : 0; }

  // The internal form and the helpers the parser and constructors build times with.
  // Seconds since January 1, year 1, and the nanosecond of the second:
  int64_t Sec() const;
  int32_t Nsec() const { return static_cast<int32_t>(wall_ & kNsecMask); }
  int64_t UnixSec() const;
  static Time FromUnix(int64_t sec, int32_t nsec, const gotime::Location* loc);

  void AddSec(int64_t d);
  void SetLoc(const gotime::Location* loc);
  void StripMono();

 private:
  friend Duration Since(const Time& t);
  friend Duration Until(const Time& t);
  // A time holding only the current monotonic reading, for Since and Until.
  static Time MonotonicNow();
  static constexpr uint64_t kHasMonotonic = uint64_t{1} << 63;
  static constexpr uint64_t kNsecMask = (uint64_t{1} << 30) - 1;
  static constexpr int kNsecShift = 30;

  // Offset-adjusted absolute seconds of the wall clock, with the zone's name and offset.
  uint64_t Abs() const;
  struct LocAbs {
    std::string_view name;
    int offset;
    uint64_t abs;
  };
  LocAbs LocatedAbs() const;
  const gotime::Location* LoadedLocation() const;

  uint64_t wall_ = 0;
  int64_t ext_ = 0;
  const gotime::Location* loc_ = nullptr;
};

// The first and last instant of the zone span containing t; zero times at the ends of time.
struct Time::Bounds {
  Time start;
  Time end;
};

// Normalises out-of-range fields (October 32 is November 1). In a gap or overlap of a
// daylight change the result is correct in one of the two zones, as Go leaves it.
// Throws std::invalid_argument on a null location.
Time Date(int64_t year, Month month, int64_t day, int64_t hour, int64_t min, int64_t sec,
          int64_t nsec, const Location* loc);
Time Unix(int64_t sec, int64_t nsec);
Time UnixMilli(int64_t msec);
Time UnixMicro(int64_t usec);
Duration Since(const Time& t);
Duration Until(const Time& t);

}  // namespace govalue::gotime

#include "govalue/time_format.h"
