// Reading TZif zone files and evaluating the POSIX TZ rule of their footer.
#include <utility>

#include "govalue/time_calendar.h"
#include "govalue/time_location.h"

namespace govalue::gotime {

using namespace detail;

namespace {

// A cursor over the file that remembers whether any read ran past the end.
class Reader {
 public:
  explicit Reader(std::string_view data) : data_(data) {}

  // A short read sets failed_ and drops the remaining bytes, so later reads of one or more bytes
  // fail too. Callers can therefore make several reads in a row and check failed() once. A read of
  // zero bytes succeeds even at the end.
  std::string_view Read(size_t n) {
    if (n > data_.size()) {
      failed_ = true;
      data_ = {};
      return {};
    }
    std::string_view out = data_.substr(0, n);
    data_.remove_prefix(n);
    return out;
  }
  std::optional<uint32_t> Big4() {
    std::string_view p = Read(4);
    if (p.size() < 4) return std::nullopt;
    // TZif numbers are big-endian: the first byte is the highest.
    return uint32_t{Byte(p, 0)} << 24 | uint32_t{Byte(p, 1)} << 16 | uint32_t{Byte(p, 2)} << 8 | Byte(p, 3);
  }
  std::optional<uint64_t> Big8() {
    auto hi = Big4();
    auto lo = Big4();
    if (!hi || !lo) return std::nullopt;
    return uint64_t{*hi} << 32 | *lo;
  }
  std::optional<uint8_t> Byte() {
    std::string_view p = Read(1);
    if (p.empty()) return std::nullopt;
    return Byte(p, 0);
  }
  std::string_view Rest() {
    std::string_view out = data_;
    data_ = {};
    return out;
  }
  bool failed() const { return failed_; }

 private:
  static uint8_t Byte(std::string_view p, size_t i) { return static_cast<uint8_t>(p[i]); }
  std::string_view data_;
  bool failed_ = false;
};

const char kBadData[] = "malformed time zone information";

// ---- POSIX TZ rules ----

// A zone name: three or more letters, or anything inside <...>.
std::optional<std::pair<std::string_view, std::string_view>> RuleName(std::string_view s) {
  if (s.empty()) return std::nullopt;
  if (s[0] != '<') {
    // An unquoted name ends at the first digit, comma or sign, so "EST5EDT" splits into "EST" and
    // "5EDT".
    for (size_t i = 0; i < s.size(); ++i) {
      char c = s[i];
      if ((c >= '0' && c <= '9') || c == ',' || c == '-' || c == '+') {
        if (i < 3) return std::nullopt;
        return std::pair{s.substr(0, i), s.substr(i)};
      }
    }
    if (s.size() < 3) return std::nullopt;
    return std::pair{s, std::string_view{}};
  }
  // Brackets allow digits and signs in a name: "<-03>3" gives "-03" and leaves "3". The
  // three-letter minimum does not apply here.
  size_t close = s.find('>');
  if (close == std::string_view::npos) return std::nullopt;
  return std::pair{s.substr(1, close - 1), s.substr(close + 1)};
}

// Reads the digits at the front of s as a number from min to max and returns it with the text
// after them. No digits, or a value outside the range, gives nullopt. Testing max after each digit
// also keeps num from overflowing on a long run of digits.
std::optional<std::pair<int, std::string_view>> RuleNumber(std::string_view s, int min, int max) {
  if (s.empty()) return std::nullopt;
  int num = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c < '0' || c > '9') {
      if (i == 0 || num < min) return std::nullopt;
      return std::pair{num, s.substr(i)};
    }
    num = num * 10 + (c - '0');
    if (num > max) return std::nullopt;
  }
  if (num < min) return std::nullopt;
  return std::pair{num, std::string_view{}};
}

// [+-]hh[:mm[:ss]], in seconds.
std::optional<std::pair<int, std::string_view>> RuleOffset(std::string_view s) {
  if (s.empty()) return std::nullopt;
  bool negative = false;
  if (s[0] == '+') {
    s.remove_prefix(1);
  } else if (s[0] == '-') {
    s.remove_prefix(1);
    negative = true;
  }
  // Hours run to 168, a whole week, because this function also reads the /time of a rule, which
  // may lie days away from the rule's date.
  auto hours = RuleNumber(s, 0, 24 * 7);
  if (!hours) return std::nullopt;
  int off = hours->first * kSecondsPerHour;
  s = hours->second;
  if (!s.empty() && s[0] == ':') {
    auto mins = RuleNumber(s.substr(1), 0, 59);
    if (!mins) return std::nullopt;
    off += mins->first * kSecondsPerMinute;
    s = mins->second;
    if (!s.empty() && s[0] == ':') {
      auto secs = RuleNumber(s.substr(1), 0, 59);
      if (!secs) return std::nullopt;
      off += secs->first;
      s = secs->second;
    }
  }
  // The sign covers minutes and seconds as well: "-3:30" is -(10800 + 1800) = -12600.
  return std::pair{negative ? -off : off, s};
}

// kJulian numbers days 1 to 365 and never counts February 29. kDayOfYear numbers them 0 to 365 and
// does count it. kMonthWeekDay names a weekday within a month.
enum class RuleKind { kJulian, kDayOfYear, kMonthWeekDay };

// The meaning of day depends on kind: a day number for the first two kinds, a weekday from 0
// (Sunday) to 6 for kMonthWeekDay. Only that last kind uses week and mon.
struct Rule {
  RuleKind kind = RuleKind::kJulian;
  int day = 0;
  int week = 0;
  int mon = 0;
  int time = 0;  // seconds after local midnight
};

// Jn, n or Mm.w.d, then an optional /time.
std::optional<std::pair<Rule, std::string_view>> ParseRule(std::string_view s) {
  Rule r;
  if (s.empty()) return std::nullopt;
  if (s[0] == 'J') {
    auto jday = RuleNumber(s.substr(1), 1, 365);
    if (!jday) return std::nullopt;
    r.kind = RuleKind::kJulian;
    r.day = jday->first;
    s = jday->second;
  } else if (s[0] == 'M') {
    auto mon = RuleNumber(s.substr(1), 1, 12);
    if (!mon || mon->second.empty() || mon->second[0] != '.') return std::nullopt;
    // Week 5 stands for the last such weekday of the month, even when there are only four;
    // RuleTime does the clamping.
    auto week = RuleNumber(mon->second.substr(1), 1, 5);
    if (!week || week->second.empty() || week->second[0] != '.') return std::nullopt;
    auto day = RuleNumber(week->second.substr(1), 0, 6);
    if (!day) return std::nullopt;
    r.kind = RuleKind::kMonthWeekDay;
    r.mon = mon->first;
    r.week = week->first;
    r.day = day->first;
    s = day->second;
  } else {
    auto day = RuleNumber(s, 0, 365);
    if (!day) return std::nullopt;
    r.kind = RuleKind::kDayOfYear;
    r.day = day->first;
    s = day->second;
  }
  // Without a /time the rule fires at 02:00 local time. The unread text goes back to the caller,
  // which decides whether a comma or the end must follow.
  if (s.empty() || s[0] != '/') {
    r.time = 2 * kSecondsPerHour;
    return std::pair{r, s};
  }
  // The time is read as an offset, so it may be negative or exceed 24 hours, moving the change to
  // another day.
  auto offset = RuleOffset(s.substr(1));
  if (!offset) return std::nullopt;
  r.time = offset->first;
  return std::pair{r, offset->second};
}

// Seconds from the start of the year (UTC) at which the rule fires, given the offset in force.
int RuleTime(int64_t year, const Rule& r, int off) {
  int s = 0;
  switch (r.kind) {
    case RuleKind::kJulian:
      s = (r.day - 1) * kSecondsPerDay;
      // J60 is March 1 in every year. In a leap year that is day 60 counted from 0, one more than
      // the 59 computed above.
      if (IsLeap(year) && r.day >= 60) s += kSecondsPerDay;
      break;
    case RuleKind::kDayOfYear:
      s = r.day * kSecondsPerDay;
      break;
    case RuleKind::kMonthWeekDay: {
      // Zeller's congruence for the weekday of the first of the month.
      int m1 = (r.mon + 9) % 12 + 1;
      int64_t yy0 = year;
      if (r.mon <= 2) --yy0;
      int64_t yy1 = yy0 / 100;
      int64_t yy2 = yy0 % 100;
      // For March 2024 the sum is 2 + 1 + 24 + 6 + 5 - 40 = -2. The remainder keeps the minus sign
      // in C++, so 7 is added to give 5, a Friday.
      int dow = static_cast<int>(((26 * m1 - 2) / 10 + 1 + yy2 + yy2 / 4 + yy1 / 4 - 2 * yy1) % 7);
      if (dow < 0) dow += 7;
      // d becomes the zero-based day of the month of the first matching weekday. For M3.2.0 in
      // 2024 it is 0 - 5 + 7 = 2, March 3, and one step of the loop makes it 9, March 10.
      int d = r.day - dow;
      if (d < 0) d += 7;
      for (int i = 1; i < r.week; ++i) {
        // Stops before stepping out of the month, which turns week 5 into the last occurrence.
        if (d + 7 >= DaysIn(r.mon, year)) break;
        d += 7;
      }
      d += kDaysBefore[r.mon - 1];
      if (IsLeap(year) && r.mon > 2) ++d;
      s = d * kSecondsPerDay;
      break;
    }
  }
  // r.time is wall-clock time, so the offset is taken away to reach UTC: 02:00 at -18000 is 07:00
  // UTC.
  return s + r.time - off;
}

}  // namespace

// Parses the whole rule in s first, then places sec in the year it falls in and returns the zone
// in force with the bounds of its span. Any malformed part gives nullopt. last_transition is used
// only for a rule without daylight time.
std::optional<ZoneSpan> EvaluateTZRule(std::string_view s, int64_t last_transition, int64_t sec) {
  auto std_name = RuleName(s);
  if (!std_name) return std::nullopt;
  auto std_offset = RuleOffset(std_name->second);
  if (!std_offset) return std::nullopt;
  std::string_view std_zone = std_name->first;
  // POSIX offsets count west of UTC.
  int std_off = -std_offset->first;
  s = std_offset->second;
  // A rule with no daylight zone never changes again, so its one span runs from the last recorded
  // transition to kOmega.
  if (s.empty() || s[0] == ',') return ZoneSpan{std_zone, std_off, last_transition, kOmega, false};

  auto dst_name = RuleName(s);
  if (!dst_name) return std::nullopt;
  std::string_view dst_zone = dst_name->first;
  s = dst_name->second;
  int dst_off = 0;
  // A daylight zone without an offset of its own is one hour ahead of standard time: "EST5EDT"
  // gives -18000 and -14400.
  if (s.empty() || s[0] == ',') {
    dst_off = std_off + kSecondsPerHour;
  } else {
    auto offset = RuleOffset(s);
    if (!offset) return std::nullopt;
    dst_off = -offset->first;
    s = offset->second;
  }

  if (s.empty()) s = ",M3.2.0,M11.1.0";  // the United States rule is the default
  if (s[0] != ',' && s[0] != ';') return std::nullopt;
  s.remove_prefix(1);
  auto start_rule = ParseRule(s);
  if (!start_rule || start_rule->second.empty() || start_rule->second[0] != ',') return std::nullopt;
  auto end_rule = ParseRule(start_rule->second.substr(1));
  // The second rule must use up the text; anything after it makes the whole string invalid.
  if (!end_rule || !end_rule->second.empty()) return std::nullopt;

  // Absolute seconds wrap as Go's do, hence the unsigned arithmetic.
  CalendarDate date =
      AbsoluteDate(static_cast<uint64_t>(sec) + static_cast<uint64_t>(kUnixToInternal + kInternalToAbsolute), false);
  int64_t year = date.year;
  int64_t ysec = int64_t{date.yday} * kSecondsPerDay + sec % kSecondsPerDay;
  // Unix seconds of January 1 of that year.
  auto abs = static_cast<int64_t>(DaysSinceEpoch(year) * kSecondsPerDay +
                                  static_cast<uint64_t>(kAbsoluteToInternal + kInternalToUnix));

  // Each change is written in the wall time in force just before it, so the start is converted
  // with the standard offset and the end with the daylight one.
  int64_t start_sec = RuleTime(year, start_rule->first, std_off);
  int64_t end_sec = RuleTime(year, end_rule->first, dst_off);
  bool dst_is_dst = true, std_is_dst = false;
  // Southern-hemisphere rules end daylight time before they start it within a year.
  if (end_sec < start_sec) {
    // After the swap the std_ variables describe the zone at both ends of the year and the dst_
    // variables the one in the middle, so the returns below serve both hemispheres. The two flags
    // move along to keep is_dst right.
    std::swap(start_sec, end_sec);
    std::swap(std_zone, dst_zone);
    std::swap(std_off, dst_off);
    std::swap(std_is_dst, dst_is_dst);
  }
  auto plus = [](int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
  };
  // start_sec and end_sec count from the start of the year, and abs turns them into Unix seconds.
  // This first part of the year is reported from January 1, even though the same zone was already
  // in force in December.
  if (ysec < start_sec) return ZoneSpan{std_zone, std_off, abs, plus(start_sec, abs), std_is_dst};
  if (ysec >= end_sec) {
    return ZoneSpan{std_zone, std_off, plus(end_sec, abs), plus(abs, 365 * kSecondsPerDay), std_is_dst};
  }
  return ZoneSpan{dst_zone, dst_off, plus(start_sec, abs), plus(end_sec, abs), dst_is_dst};
}

// Reads the header, the counts, the data block and the footer in file order, and checks every
// index before using it. Malformed input gives a null location with kBadData. On success the
// Location is handed to KeepLocation, whose pointer is returned.
Result<const Location*> LoadLocationFromTZData(std::string_view name, std::string_view data) {
  Reader d(data);
  if (d.Read(4) != "TZif") return {nullptr, kBadData};
  // The first of these bytes is the version and the other fifteen are reserved, so only header[0]
  // is looked at.
  std::string_view header = d.Read(16);
  if (header.size() != 16) return {nullptr, kBadData};
  int version = 0;
  switch (header[0]) {
    // Version 1 is marked by a NUL byte, while later versions use an ASCII digit.
    case 0: version = 1; break;
    case '2': version = 2; break;
    case '3': version = 3; break;
    default: return {nullptr, kBadData};
  }

  // The order follows the six counts in the header. read_counts fills n by position, so reordering
  // these names would mix up the counts.
  enum { kUTCLocal, kStdWall, kLeap, kTime, kZone, kChar };
  size_t n[6] = {};
  auto read_counts = [&]() {
    for (size_t& count : n) {
      auto v = d.Big4();
      if (!v) return false;
      count = *v;
    }
    return true;
  };
  if (!read_counts()) return {nullptr, kBadData};

  // Version 2 and later repeat the data with 64-bit times after the 32-bit block.
  bool is64 = false;
  if (version > 1) {
    // The size of the 32-bit block: a 4-byte time and a 1-byte zone index per transition, 6 bytes
    // per zone, 8 per leap second, and 1 per name character or flag.
    size_t skip = n[kTime] * 4 + n[kTime] + n[kZone] * 6 + n[kChar] + n[kLeap] * 8 + n[kStdWall] + n[kUTCLocal];
    // Also skips the second header's magic and its 16 bytes, which leaves the cursor at the second
    // set of counts.
    skip += 4 + 16;
    // Needs no check of its own: if the skip runs past the end, the reader is empty and
    // read_counts fails next.
    d.Read(skip);
    is64 = true;
    if (!read_counts()) return {nullptr, kBadData};
  }
  size_t size = is64 ? 8 : 4;

  // These reads must stay in this order, since each block starts where the one before it ends. One
  // check of failed() below covers them all.
  Reader times(d.Read(n[kTime] * size));
  std::string_view zone_indexes = d.Read(n[kTime]);
  Reader zone_data(d.Read(n[kZone] * 6));
  std::string_view abbrev = d.Read(n[kChar]);
  // Leap-second records are skipped, each a time plus a 4-byte correction.
  d.Read(n[kLeap] * (size + 4));
  std::string_view is_std = d.Read(n[kStdWall]);
  std::string_view is_utc = d.Read(n[kUTCLocal]);
  if (d.failed()) return {nullptr, kBadData};

  std::string extend;
  std::string_view rest = d.Rest();
  // The footer is a TZ rule between two newlines. When it is missing or empty, extend stays empty.
  if (rest.size() > 2 && rest.front() == '\n' && rest.back() == '\n') extend = rest.substr(1, rest.size() - 2);

  if (n[kZone] == 0) return {nullptr, kBadData};
  // The reads above succeeded, so the file really holds six bytes for each zone and a bogus count
  // cannot cause a huge allocation.
  std::vector<Zone> zones(n[kZone]);
  for (Zone& zone : zones) {
    auto offset = zone_data.Big4();
    if (!offset) return {nullptr, kBadData};
    // The cast through int32_t restores the sign of offsets west of UTC.
    zone.offset = static_cast<int32_t>(*offset);
    auto dst = zone_data.Byte();
    if (!dst) return {nullptr, kBadData};
    zone.is_dst = *dst != 0;
    auto name_index = zone_data.Byte();
    if (!name_index || *name_index >= abbrev.size()) return {nullptr, kBadData};
    std::string_view tail = abbrev.substr(*name_index);
    // Names share one NUL-separated table and are found by byte index: in "LMT\0EST\0" index 4
    // gives "EST". Without a closing NUL the name runs to the end of the table.
    zone.name = std::string(tail.substr(0, tail.find('\0')));
  }

  std::vector<ZoneTransition> transitions(n[kTime]);
  for (size_t i = 0; i < transitions.size(); ++i) {
    int64_t when = 0;
    if (!is64) {
      auto v = times.Big4();
      if (!v) return {nullptr, kBadData};
      // Going through int32_t keeps times before 1970 negative: 0xFFFFFFFF becomes -1, not
      // 4294967295.
      when = static_cast<int32_t>(*v);
    } else {
      auto v = times.Big8();
      if (!v) return {nullptr, kBadData};
      when = static_cast<int64_t>(*v);
    }
    auto index = static_cast<uint8_t>(zone_indexes[i]);
    if (index >= zones.size()) return {nullptr, kBadData};
    transitions[i] = {when, index, i < is_std.size() && is_std[i] != 0, i < is_utc.size() && is_utc[i] != 0};
  }
  // A zone that never changes has no transitions. One entry at kAlpha puts its first zone in force
  // from the start and keeps the list from being empty.
  if (transitions.empty()) transitions.push_back({kAlpha, 0});

  return {KeepLocation(Location(std::string(name), std::move(zones), std::move(transitions), std::move(extend)))};
}

}  // namespace govalue::gotime
