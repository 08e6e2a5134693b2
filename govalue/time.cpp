// Time's representation, clocks, comparisons, arithmetic, calendar fields and constructors.
#include "govalue/time.h"

#include <time.h>

#include <stdexcept>
#include <type_traits>

#include "govalue/time_calendar.h"

namespace govalue::gotime {

using namespace detail;

// Small and trivially copyable, as Go's: the value model keeps times by value.
static_assert(std::is_trivially_copyable_v<Time>);
// Three eight-byte parts: wall_, ext_ and loc_. With kHasMonotonic set, wall_ packs 33 bits of
// seconds since 1885 above the nanoseconds, and ext_ holds a monotonic reading. Without it, wall_
// holds only nanoseconds and ext_ the seconds since year 1. A null loc_ means UTC. Code that
// touches ext_ must know which form it has, so Sec() and StripMono hide the difference. Calendar
// fields are worked out from Abs(), and the constructors end in FromUnix.
static_assert(sizeof(Time) == 24);

namespace {

// Go's int64 arithmetic wraps; C++'s signed overflow is undefined, so go through uint64.
int64_t WrapAdd(int64_t a, int64_t b) {
  // INT64_MAX + 1 comes out as INT64_MIN.
  return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}
int64_t WrapSub(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}
int64_t WrapMul(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
}

constexpr int64_t kMinWall = kWallToInternal;  // year 1885

// The monotonic clock does not jump when the system time is set, so differences between readings
// stay meaningful.
int64_t RuntimeNano() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Monotonic readings count from program start; the -1 keeps the first one nonzero.
int64_t StartNano() {
  static const int64_t start = RuntimeNano() - 1;
  return start;
}
// Reads the start while the program loads, so readings count from then rather than from
// the first call.
[[maybe_unused]] const int64_t kStartAtLoad = StartNano();

// Accepts both forms of UTC. Callers also rely on it as the null check before they use loc.
bool IsUTC(const Location* loc) { return loc == nullptr || loc == UTC(); }

// Moves whole `base` units from lo into hi so that 0 <= lo < base.
void Normalise(int64_t& hi, int64_t& lo, int64_t base) {
  if (lo < 0) {
    // Adding 1 before negating keeps INT64_MIN from overflowing. With base 12, lo = -1 gives n = 1
    // and lo = 11, and lo = -13 gives n = 2 and again 11.
    int64_t n = static_cast<int64_t>(static_cast<uint64_t>(-(lo + 1))) / base + 1;
    hi = WrapSub(hi, n);
    lo = WrapAdd(lo, WrapMul(n, base));
  }
  if (lo >= base) {
    int64_t n = lo / base;
    hi = WrapAdd(hi, n);
    lo -= n * base;
  }
}

bool LessThanHalf(Duration x, Duration y) {
  // Doubled as unsigned, because twice a large duration would overflow int64.
  return static_cast<uint64_t>(x.ns) + static_cast<uint64_t>(x.ns) < static_cast<uint64_t>(y.ns);
}

// The remainder of t (as time since year 1) divided by d; qmod2 is the quotient's parity.
Duration DivRemainder(const Time& t, Duration d) {
  bool negative = false;
  int32_t nsec = t.Nsec();
  int64_t sec = t.Sec();
  // Works on the magnitude from here on. For -0.7 s, stored as sec -1 and nsec 300000000, this
  // gives sec 0 and nsec 700000000.
  if (sec < 0) {
    negative = true;
    sec = WrapSub(0, sec);
    nsec = -nsec;
    if (nsec < 0) {
      nsec += 1000000000;
      --sec;
    }
  }
  Duration r;
  // When d divides a second, whole seconds leave no remainder and the nanoseconds alone decide, as
  // for 100 ms.
  if (d.ns < Second.ns && Second.ns % (d.ns + d.ns) == 0) {
    r = Duration(nsec % static_cast<int32_t>(d.ns));
  } else if (d.ns % Second.ns == 0) {
    // For d of 90 s and sec 200, 200 % 90 leaves 20 s, to which the nanoseconds are added.
    int64_t d1 = d.ns / Second.ns;
    r = Duration(sec % d1 * Second.ns + nsec);
  } else {
    // 128-bit remainder of sec*1e9+nsec by d, by shift and subtract.
    auto s = static_cast<uint64_t>(sec);
    // Builds the product in u1:u0 from the two 32-bit halves of s, since sec * 1e9 can exceed 64
    // bits. A sum smaller than what it started from means a carry into u1.
    uint64_t tmp = (s >> 32) * 1000000000;
    uint64_t u1 = tmp >> 32;
    uint64_t u0 = tmp << 32;
    tmp = (s & 0xFFFFFFFF) * 1000000000;
    uint64_t u0x = u0;
    u0 = u0 + tmp;
    if (u0 < u0x) ++u1;
    u0x = u0;
    u0 = u0 + static_cast<uint64_t>(nsec);
    if (u0 < u0x) ++u1;

    // d must be positive: the shift below waits for the top bit and would never end for zero.
    // Truncate and Round return early for d <= 0.
    auto d1 = static_cast<uint64_t>(d.ns);
    while (d1 >> 63 != 1) d1 <<= 1;
    uint64_t d0 = 0;
    for (;;) {
      // Subtracts the shifted divisor d1:d0 where it fits, then halves it. The loop ends once d
      // itself has been tried, which leaves the remainder in u0.
      if (u1 > d1 || (u1 == d1 && u0 >= d0)) {
        u0x = u0;
        u0 = u0 - d0;
        // A result larger than before means the low half borrowed from u1.
        if (u0 > u0x) --u1;
        u1 -= d1;
      }
      if (d1 == 0 && d0 == static_cast<uint64_t>(d.ns)) break;
      d0 >>= 1;
      d0 |= (d1 & 1) << 63;
      d1 >>= 1;
    }
    r = Duration(static_cast<int64_t>(u0));
  }
  // Turns the remainder of the magnitude into the distance from the multiple below: -0.7 s with d
  // of 1 s gives 0.3 s, so Truncate lands on -1 s.
  if (negative && r.ns != 0) r = d - r;
  return r;
}

std::string OutOfRangeName(std::string_view kind, int value) {
  // Go prints the value as an unsigned 64-bit number.
  return "%!" + std::string(kind) + "(" + std::to_string(static_cast<uint64_t>(static_cast<int64_t>(value))) + ")";
}

}  // namespace

std::string String(Month month) {
  int m = static_cast<int>(month);
  if (m >= 1 && m <= 12) return std::string(kLongMonthNames[m - 1]);
  return OutOfRangeName("Month", m);
}

std::string String(Weekday day) {
  int d = static_cast<int>(day);
  if (d >= 0 && d <= 6) return std::string(kLongDayNames[d]);
  return OutOfRangeName("Weekday", d);
}

// ---- representation ----

int64_t Time::Sec() const {
  // Shifting left by one drops the flag in the top bit; shifting back by one more than kNsecShift
  // then removes the nanoseconds as well.
  if (HasMonotonic()) return kWallToInternal + static_cast<int64_t>(wall_ << 1 >> (kNsecShift + 1));
  return ext_;
}

int64_t Time::UnixSec() const { return WrapAdd(Sec(), kInternalToUnix); }

void Time::AddSec(int64_t d) {
  if (HasMonotonic()) {
    auto sec = static_cast<int64_t>(wall_ << 1 >> (kNsecShift + 1));
    int64_t dsec = WrapAdd(sec, d);
    // The packed field holds 33 bits, which reach from 1885 to 2157.
    if (0 <= dsec && dsec <= (int64_t{1} << 33) - 1) {
      wall_ = (wall_ & kNsecMask) | static_cast<uint64_t>(dsec) << kNsecShift | kHasMonotonic;
      return;
    }
    // The wall seconds no longer fit the packed field.
    StripMono();
  }
  int64_t sum = WrapAdd(ext_, d);
  // The sum must move in the direction of d; otherwise it wrapped, and the time is held at the
  // limit instead of jumping to the other end.
  if ((sum > ext_) == (d > 0)) {
    ext_ = sum;
  } else if (d > 0) {
    ext_ = INT64_MAX;
  } else {
    ext_ = -INT64_MAX;
  }
}

void Time::SetLoc(const gotime::Location* loc) {
  // Stores UTC in one form only, as null.
  if (loc == gotime::UTC()) loc = nullptr;
  // A time that gets a location loses its monotonic reading, so UTC(), Local() and In() return
  // times that compare by wall clock.
  StripMono();
  loc_ = loc;
}

void Time::StripMono() {
  if (HasMonotonic()) {
    // Must come before the flag is cleared, because Sec() uses the flag to decide where the
    // seconds are.
    ext_ = Sec();
    wall_ &= kNsecMask;
  }
}

Time Time::FromUnix(int64_t sec, int32_t nsec, const gotime::Location* loc) {
  Time t;
  // nsec must already lie in 0 to 999999999; a negative value would spill into the flag and
  // seconds bits.
  t.wall_ = static_cast<uint64_t>(nsec);
  t.ext_ = WrapAdd(sec, kUnixToInternal);
  t.loc_ = gotime::Local();
  t.SetLoc(loc);
  return t;
}

Time Time::Now() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  int64_t mono = RuntimeNano() - StartNano();
  int64_t sec = static_cast<int64_t>(ts.tv_sec) + kUnixToInternal - kMinWall;
  Time t;
  t.loc_ = gotime::Local();
  // The unsigned shift catches both ends at once: seconds before 1885 are negative and become
  // huge. Such times are stored without a monotonic reading.
  if (static_cast<uint64_t>(sec) >> 33 != 0) {
    t.wall_ = static_cast<uint64_t>(ts.tv_nsec);
    t.ext_ = sec + kMinWall;
    return t;
  }
  t.wall_ = kHasMonotonic | static_cast<uint64_t>(sec) << kNsecShift | static_cast<uint64_t>(ts.tv_nsec);
  t.ext_ = mono;
  return t;
}

Time Time::MonotonicNow() {
  Time t;
  // The wall seconds are left at zero, so the result is useful only against a time that also has a
  // monotonic reading; Since and Until check this first.
  t.wall_ = kHasMonotonic;
  t.ext_ = RuntimeNano() - StartNano();
  return t;
}

// ---- comparisons ----

bool Time::After(const Time& u) const {
  // If both sides carry a monotonic reading, it alone decides, so setting the system clock cannot
  // reverse the order.
  if (wall_ & u.wall_ & kHasMonotonic) return ext_ > u.ext_;
  int64_t ts = Sec(), us = u.Sec();
  return ts > us || (ts == us && Nsec() > u.Nsec());
}

bool Time::Before(const Time& u) const {
  if (wall_ & u.wall_ & kHasMonotonic) return ext_ < u.ext_;
  int64_t ts = Sec(), us = u.Sec();
  return ts < us || (ts == us && Nsec() < u.Nsec());
}

bool Time::Equal(const Time& u) const {
  if (wall_ & u.wall_ & kHasMonotonic) return ext_ == u.ext_;
  // The location plays no part: the same instant in two zones is equal.
  return Sec() == u.Sec() && Nsec() == u.Nsec();
}

int Time::Compare(const Time& u) const {
  int64_t tc = 0, uc = 0;
  if (wall_ & u.wall_ & kHasMonotonic) {
    tc = ext_;
    uc = u.ext_;
  } else {
    tc = Sec();
    uc = u.Sec();
    if (tc == uc) {
      tc = Nsec();
      uc = u.Nsec();
    }
  }
  return tc < uc ? -1 : tc > uc ? 1 : 0;
}

// ---- zone and calendar fields ----

const gotime::Location* Time::LoadedLocation() const { return loc_ == nullptr ? gotime::UTC() : loc_; }

uint64_t Time::Abs() const {
  int64_t sec = UnixSec();
  if (!IsUTC(loc_)) sec = WrapAdd(sec, loc_->Lookup(sec).offset);
  // The result is unsigned, so plain / and % give clock fields without negative remainders.
  return static_cast<uint64_t>(WrapAdd(sec, kUnixToInternal + kInternalToAbsolute));
}

Time::LocAbs Time::LocatedAbs() const {
  int64_t sec = UnixSec();
  LocAbs out{"UTC", 0, 0};
  if (!IsUTC(loc_)) {
    // A single lookup supplies name, offset and seconds, so the three agree with each other.
    ZoneSpan span = loc_->Lookup(sec);
    out.name = span.name;
    out.offset = span.offset;
    sec = WrapAdd(sec, span.offset);
  }
  out.abs = static_cast<uint64_t>(WrapAdd(sec, kUnixToInternal + kInternalToAbsolute));
  return out;
}

CivilDate Time::Date() const {
  CalendarDate d = AbsoluteDate(Abs(), true);
  return {d.year, static_cast<gotime::Month>(d.month), d.day};
}

int64_t Time::Year() const { return AbsoluteDate(Abs(), false).year; }
gotime::Month Time::Month() const { return static_cast<gotime::Month>(AbsoluteDate(Abs(), true).month); }
int Time::Day() const { return AbsoluteDate(Abs(), true).day; }
int Time::YearDay() const { return AbsoluteDate(Abs(), false).yday + 1; }
gotime::Weekday Time::Weekday() const { return static_cast<gotime::Weekday>(AbsoluteWeekday(Abs())); }

YearWeek Time::ISOWeek() const {
  // Weeks run Monday to Sunday and belong to the year of their Thursday.
  uint64_t abs = Abs();
  // The distance to this week's Thursday: 3 from Monday, -2 from Saturday. Sunday is weekday 0 and
  // gives 4, which the next line corrects.
  int64_t d = static_cast<int>(gotime::Weekday::Thursday) - AbsoluteWeekday(abs);
  if (d == 4) d = -3;  // Sunday belongs to the week before
  // A negative d wraps as unsigned, and the sum wraps back to an earlier day.
  abs += static_cast<uint64_t>(d) * kSecondsPerDay;
  CalendarDate date = AbsoluteDate(abs, false);
  // Friday 2021-01-01 moves to Thursday 2020-12-31, day 365 counted from zero, and 365 / 7 + 1
  // gives week 53 of 2020.
  return {date.year, date.yday / 7 + 1};
}

ClockTime Time::Clock() const {
  auto sec = static_cast<int>(Abs() % kSecondsPerDay);
  int hour = sec / kSecondsPerHour;
  sec -= hour * kSecondsPerHour;
  int minute = sec / kSecondsPerMinute;
  sec -= minute * kSecondsPerMinute;
  return {hour, minute, sec};
}

int Time::Hour() const { return static_cast<int>(Abs() % kSecondsPerDay / kSecondsPerHour); }
int Time::Minute() const { return static_cast<int>(Abs() % kSecondsPerHour / kSecondsPerMinute); }
int Time::Second() const { return static_cast<int>(Abs() % kSecondsPerMinute); }

// ---- arithmetic ----

Time Time::Add(Duration d) const {
  Time t = *this;
  int64_t dsec = d.ns / 1000000000;
  // Division truncates toward zero, so a negative d leaves a negative part. Adding -1.5 s at nsec
  // 200000000 gives -300000000, which becomes 700000000 with dsec lowered from -1 to -2.
  int32_t nsec = Nsec() + static_cast<int32_t>(d.ns % 1000000000);
  if (nsec >= 1000000000) {
    ++dsec;
    nsec -= 1000000000;
  } else if (nsec < 0) {
    --dsec;
    nsec += 1000000000;
  }
  t.wall_ = (t.wall_ & ~kNsecMask) | static_cast<uint64_t>(nsec);
  t.AddSec(dsec);
  // Asked again on t, because AddSec may have dropped the reading; ext_ would then hold seconds,
  // and adding nanoseconds would corrupt it.
  if (t.HasMonotonic()) {
    int64_t te = WrapAdd(t.ext_, d.ns);
    if ((d.ns < 0 && te > t.ext_) || (d.ns > 0 && te < t.ext_)) {
      t.StripMono();  // the monotonic reading would overflow
    } else {
      t.ext_ = te;
    }
  }
  return t;
}

Duration Time::Sub(const Time& u) const {
  if (wall_ & u.wall_ & kHasMonotonic) {
    int64_t te = ext_, ue = u.ext_;
    Duration d(WrapSub(te, ue));
    // A sign that contradicts the order of the readings means the subtraction wrapped, so the
    // result is clamped.
    if (d.ns < 0 && te > ue) return MaxDuration;
    if (d.ns > 0 && te < ue) return MinDuration;
    return d;
  }
  Duration d = Duration(WrapSub(Sec(), u.Sec())) * gotime::Second.ns + Duration(Nsec() - u.Nsec());
  // Adding the difference back shows whether it was exact. Int64 nanoseconds span about 292 years
  // either way; beyond that the order of the two times picks the limit.
  if (u.Add(d).Equal(*this)) return d;
  if (Before(u)) return MinDuration;
  return MaxDuration;
}

Duration Since(const Time& t) {
  // MonotonicNow has no valid wall time, so it is used only if t has a monotonic reading to
  // compare with.
  Time now = t.HasMonotonic() ? Time::MonotonicNow() : Time::Now();
  return now.Sub(t);
}

Duration Until(const Time& t) {
  Time now = t.HasMonotonic() ? Time::MonotonicNow() : Time::Now();
  return t.Sub(now);
}

Time Time::AddDate(int64_t years, int64_t months, int64_t days) const {
  CivilDate d = Date();
  ClockTime c = Clock();
  // Date carries overflowing fields: January 31, 2024 plus one month is February 31, which becomes
  // March 2. The clock fields are passed on as wall time, so a day added across a daylight change
  // need not be 24 hours.
  return gotime::Date(WrapAdd(d.year, years), static_cast<gotime::Month>(static_cast<int>(d.month) + months),
                      WrapAdd(d.day, days), c.hour, c.minute, c.second, Nsec(), Location());
}

Time Time::Truncate(Duration d) const {
  Time t = *this;
  t.StripMono();
  if (d.ns <= 0) return t;
  // Multiples of d count from year 1 in UTC, not from local midnight: 10:50 at +05:30 truncated to
  // an hour gives 10:30.
  return t.Add(-DivRemainder(t, d));
}

Time Time::Round(Duration d) const {
  Time t = *this;
  t.StripMono();
  if (d.ns <= 0) return t;
  Duration r = DivRemainder(t, d);
  // An exact half goes up: 30 s left over from a minute adds 30 s.
  if (LessThanHalf(r, d)) return t.Add(-r);
  return t.Add(d - r);
}

// ---- locations ----

Time Time::UTC() const {
  Time t = *this;
  t.SetLoc(nullptr);
  return t;
}

Time Time::Local() const {
  Time t = *this;
  t.SetLoc(gotime::Local());
  return t;
}

Time Time::In(const gotime::Location* loc) const {
  // Null is how UTC is stored inside a Time, but callers must name a location.
  if (loc == nullptr) throw std::invalid_argument("time: missing Location in call to Time.In");
  Time t = *this;
  t.SetLoc(loc);
  return t;
}

const gotime::Location* Time::Location() const { return LoadedLocation(); }

ZoneInfo Time::Zone() const {
  ZoneSpan span = LoadedLocation()->Lookup(UnixSec());
  return {std::string(span.name), span.offset};
}

Time::Bounds Time::ZoneBounds() const {
  ZoneSpan span = LoadedLocation()->Lookup(UnixSec());
  Bounds out;
  // kAlpha means the span has no start, and out.start then stays a default Time; kOmega does the
  // same for the end.
  if (span.start != kAlpha) {
    out.start = FromUnix(span.start, 0, loc_);
  }
  if (span.end != kOmega) {
    out.end = FromUnix(span.end, 0, loc_);
  }
  return out;
}

bool Time::IsDST() const { return LoadedLocation()->Lookup(Unix()).is_dst; }

// Nsec() is never negative, so earlier times come out right: -0.5 s is sec -1 plus 500 ms, which
// gives -500.
int64_t Time::UnixMilli() const { return WrapAdd(WrapMul(UnixSec(), 1000), Nsec() / 1000000); }
int64_t Time::UnixMicro() const { return WrapAdd(WrapMul(UnixSec(), 1000000), Nsec() / 1000); }
// Wraps for instants outside roughly 1678 to 2262.
int64_t Time::UnixNano() const { return WrapAdd(WrapMul(UnixSec(), 1000000000), Nsec()); }

// ---- constructors ----

Time Unix(int64_t sec, int64_t nsec) {
  if (nsec < 0 || nsec >= 1000000000) {
    int64_t n = nsec / 1000000000;
    sec = WrapAdd(sec, n);
    nsec -= n * 1000000000;
    // Nanoseconds are kept nonnegative: Unix(0, -1) becomes sec -1 with nsec 999999999.
    if (nsec < 0) {
      nsec += 1000000000;
      sec = WrapSub(sec, 1);
    }
  }
  return Time::FromUnix(sec, static_cast<int32_t>(nsec), Local());
}

// Division and remainder share their sign, and Unix repairs the rest: -1500 passes -1 and
// -500000000, which become sec -2 and nsec 500000000.
Time UnixMilli(int64_t msec) { return Unix(msec / 1000, (msec % 1000) * 1000000); }
Time UnixMicro(int64_t usec) { return Unix(usec / 1000000, (usec % 1000000) * 1000); }

Time Date(int64_t year, Month month, int64_t day, int64_t hour, int64_t min, int64_t sec,
          int64_t nsec, const Location* loc) {
  if (loc == nullptr) throw std::invalid_argument("time: missing Location in call to Date");

  int64_t m = static_cast<int64_t>(month) - 1;
  // Month 14 of 2023 becomes February 2024. The smaller units are then carried upward from
  // nanoseconds to days, and that order matters because each step can push the next unit out of
  // range.
  Normalise(year, m, 12);
  Normalise(sec, nsec, 1000000000);
  Normalise(min, sec, 60);
  Normalise(hour, min, 60);
  Normalise(day, hour, 24);

  uint64_t d = DaysSinceEpoch(year);
  d += static_cast<uint64_t>(kDaysBefore[m]);
  if (IsLeap(year) && m + 1 >= 3) ++d;  // February 29
  // day is not limited to the month's length; it is simply added. February 30, 2024 gives 31 + 29
  // = 60 days into the year, which is March 1.
  d += static_cast<uint64_t>(WrapSub(day, 1));

  uint64_t abs = d * kSecondsPerDay;
  abs += static_cast<uint64_t>(hour * kSecondsPerHour + min * kSecondsPerMinute + sec);
  int64_t unix_sec = WrapAdd(static_cast<int64_t>(abs), kAbsoluteToInternal + kInternalToUnix);

  // Look up the offset at the wall time taken as UTC, then check that the instant it gives
  // falls in that zone's span; if not (near a change), use the zone at that instant.
  ZoneSpan span = loc->Lookup(unix_sec);
  int offset = span.offset;
  if (offset != 0) {
    // In Berlin on 2024-03-31, 02:30 falls in the gap. Read as UTC it lies after the change at
    // 01:00 UTC, so the offset is 7200 and utc is 00:30, before span.start. The second lookup
    // gives 3600, and the result is 01:30 UTC, shown as 03:30.
    int64_t utc = WrapSub(unix_sec, offset);
    if (utc < span.start || utc >= span.end) offset = loc->Lookup(utc).offset;
    unix_sec = WrapSub(unix_sec, offset);
  }
  return Time::FromUnix(unix_sec, static_cast<int32_t>(nsec), loc);
}

}  // namespace govalue::gotime
