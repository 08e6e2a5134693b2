// Parsing times with layouts, with Go's rules for zones and its error texts.
#include "govalue/time_calendar.h"
#include "govalue/time_format.h"
#include "govalue/time_text.h"

namespace govalue::gotime {

using namespace detail;

namespace {

// Case-insensitive prefix match against a table of names; the index or -1.
int LookupName(const std::string_view* table, int count, std::string_view& value) {
  // The first table entry that matches wins. A match cuts the name off the front of value, while a
  // miss returns -1 and leaves value as it was.
  for (int i = 0; i < count; ++i) {
    std::string_view name = table[i];
    if (value.size() < name.size()) continue;
    bool same = true;
    for (size_t k = 0; k < name.size(); ++k) {
      auto c1 = static_cast<unsigned char>(value[k]);
      auto c2 = static_cast<unsigned char>(name[k]);
      if (c1 != c2) {
        // Setting the 0x20 bit folds ASCII upper case onto lower case. The letter check after it
        // is needed because the same bit also pairs non-letters, such as '[' with '{', which must
        // not count as equal.
        c1 |= 'a' - 'A';
        c2 |= 'a' - 'A';
        if (c1 != c2 || c1 < 'a' || c1 > 'z') {
          same = false;
          break;
        }
      }
    }
    if (same) {
      value.remove_prefix(name.size());
      return i;
    }
  }
  return -1;
}

// One or two digits (exactly two when fixed).
bool GetNum(std::string_view& s, bool fixed, int& out) {
  // On failure neither s nor out changes. When not fixed, "7:" gives 7 and leaves ":", and at most
  // two digits are taken, so "123" gives 12 and leaves "3".
  if (!IsDigitAt(s, 0)) return false;
  if (!IsDigitAt(s, 1)) {
    if (fixed) return false;
    out = s[0] - '0';
    s.remove_prefix(1);
    return true;
  }
  out = (s[0] - '0') * 10 + (s[1] - '0');
  s.remove_prefix(2);
  return true;
}

// One to three digits (exactly three when fixed).
bool GetNum3(std::string_view& s, bool fixed, int& out) {
  int n = 0;
  size_t i = 0;
  // Stops after three digits even if more follow, so "1234" gives 123 and leaves "4" for the next
  // layout piece to deal with.
  for (; i < 3 && IsDigitAt(s, i); ++i) n = n * 10 + (s[i] - '0');
  if (i == 0 || (fixed && i != 3)) return false;
  out = n;
  s.remove_prefix(i);
  return true;
}

void CutSpace(std::string_view& s) {
  while (!s.empty() && s[0] == ' ') s.remove_prefix(1);
}

// Removes the literal prefix from value; a run of spaces matches any run of spaces.
bool Skip(std::string_view& value, std::string_view prefix) {
  while (!prefix.empty()) {
    if (prefix[0] == ' ') {
      // A space in the layout needs at least one in the value, unless the value has ended:
      // trailing layout spaces match the end of the text. Both runs are then cut whole, so their
      // lengths need not agree.
      if (!value.empty() && value[0] != ' ') return false;
      CutSpace(prefix);
      CutSpace(value);
      continue;
    }
    // Spaces in the value are not skipped here, so one that the layout lacks is a mismatch. value
    // then starts at the mismatch, and the caller puts that remainder in its error.
    if (value.empty() || value[0] != prefix[0]) return false;
    prefix.remove_prefix(1);
    value.remove_prefix(1);
  }
  return true;
}

bool CommaOrPeriod(char b) { return b == '.' || b == ','; }

// A signed hour offset from -23 to +23 ("+03"); its length or 0.
size_t ParseSignedOffset(std::string_view value) {
  if (value.empty() || (value[0] != '-' && value[0] != '+')) return 0;
  auto read = ReadLeadingInt(value.substr(1));
  // An unchanged rest means no digit followed the sign, so a bare "+" is not an offset.
  if (!read || read->rest.size() == value.size() - 1) return 0;
  if (read->value > 23) return 0;
  return value.size() - read->rest.size();
}

// How long the zone abbreviation at the start of value is, if it looks like one: three
// upper-case letters, four or five ending in T, a few known exceptions, GMT with an offset.
std::optional<size_t> ParseTimeZone(std::string_view value) {
  if (value.size() < 3) return std::nullopt;
  if (value.substr(0, 4) == "ChST" || value.substr(0, 4) == "MeST") return 4;
  // GMT without a usable offset still counts as a three-letter zone: "GMT+3" gives 5, while
  // "GMT+99" gives 3 and leaves "+99" in the value.
  if (value.substr(0, 3) == "GMT") return 3 + (value.size() > 3 ? ParseSignedOffset(value.substr(3)) : 0);
  if (value[0] == '+' || value[0] == '-') {
    size_t length = ParseSignedOffset(value);
    if (length == 0) return std::nullopt;
    return length;
  }
  // Counts as far as six so that a longer run of capitals is told apart from five and rejected by
  // the switch, instead of being cut to a five-letter name.
  size_t upper = 0;
  for (; upper < 6 && upper < value.size(); ++upper) {
    if (value[upper] < 'A' || value[upper] > 'Z') break;
  }
  switch (upper) {
    case 5:
      if (value[4] == 'T') return 5;
      break;
    case 4:
      if (value[3] == 'T' || value.substr(0, 4) == "WITA") return 4;
      break;
    case 3:
      return 3;
    default:
      break;
  }
  return std::nullopt;
}

// The fraction ".ddd" in value[0:nbytes] as nanoseconds; false on a malformed number.
bool ParseNanoseconds(std::string_view value, size_t nbytes, int& ns, std::string& range_error) {
  // value must not be empty, and nbytes counts the separator as well as the digits.
  if (!CommaOrPeriod(value[0])) return false;
  // Ten bytes are the separator and nine digits, the finest a nanosecond can hold. Further digits
  // are dropped, not rounded.
  if (nbytes > 10) nbytes = 10;
  auto n = Atoi(value.substr(1, nbytes - 1));
  if (!n) return false;
  if (*n < 0) {
    range_error = "fractional second";
    return true;
  }
  int64_t scaled = *n;
  // Scales by the digits that are missing from nine: ".25" has nbytes 3, so 25 is multiplied by
  // ten 7 times, giving 250000000.
  for (size_t i = 0; i < 10 - nbytes; ++i) scaled *= 10;
  ns = static_cast<int>(scaled);
  return true;
}

// These four tests pair the Z form and the signed form of an offset that share one digit layout,
// so each pair is cut up by a single branch in ParseWith. The pair they leave out, "Z0700" and
// "-0700", falls to the last branch there.
bool IsColonTZ(int std) { return std == kStdISO8601ColonTZ || std == kStdNumColonTZ; }
bool IsShortTZ(int std) { return std == kStdNumShortTZ || std == kStdISO8601ShortTZ; }
bool IsColonSecondsTZ(int std) { return std == kStdISO8601ColonSecondsTZ || std == kStdNumColonSecondsTZ; }
bool IsSecondsTZ(int std) { return std == kStdISO8601SecondsTZ || std == kStdNumSecondsTz; }

// Walks layout and value together: each round matches the literal text before the next element,
// then reads that element from the front of value into the variables below. Only after the loop
// are the fields combined and checked against each other, because a layout may name them in any
// order. default_location applies when the text names no zone, and local is the location that
// offsets and abbreviations are matched against.
Result<Time, ParseError> ParseWith(std::string_view layout, std::string_view value,
                                   const Location* default_location, const Location* local) {
  // layout and value shrink as they are read, so the full texts are kept here for error messages.
  const std::string_view original_layout = layout, original_value = value;
  auto fail = [&](std::string_view layout_elem, std::string_view value_elem, std::string message) {
    return Result<Time, ParseError>{
        Time{}, ParseError{std::string(original_layout), std::string(original_value), std::string(layout_elem),
                           std::string(value_elem), std::move(message)}};
  };

  // Set when an element has the right form but a value outside its range, which gets a different
  // message from text that doesn't match at all.
  std::string range_error;
  bool am_set = false, pm_set = false;
  int64_t year = 0;
  // -1 means the element was not in the layout. The code after the loop needs this to tell a
  // missing month or day, which gets a default, from one that was read as 0.
  int month = -1, day = -1, yday = -1;
  int hour = 0, min = 0, sec = 0, nsec = 0;
  const Location* zone = nullptr;
  int zone_offset = -1;
  std::string_view zone_name;

  for (;;) {
    LayoutChunk chunk = NextStdChunk(layout);
    // The element as written in the layout, found by taking away the text on both sides: for
    // "2006-01" the prefix is empty and the suffix "-01", leaving "2006".
    std::string_view std_text = layout.substr(chunk.prefix.size(), layout.size() - chunk.prefix.size() - chunk.suffix.size());
    if (!Skip(value, chunk.prefix)) return fail(chunk.prefix, value, "");
    if (chunk.std == kStdNone) {
      if (!value.empty()) return fail("", value, ": extra text: " + Quote(value));
      break;
    }
    layout = chunk.suffix;
    const int std = chunk.std;
    bool ok = true;
    int num = 0;

    // The mask drops the digit count and the comma flag that fractional elements carry in their
    // high bits; without it they would match no case.
    switch (std & kStdMask) {
      case kStdYear: {
        if (value.size() < 2) {
          ok = false;
          break;
        }
        auto y = Atoi(value.substr(0, 2));
        if (!y) {
          ok = false;
          break;
        }
        value.remove_prefix(2);
        // Two digits cover 1969 to 2068: "69" becomes 1969 and "68" becomes 2068.
        year = *y >= 69 ? *y + 1900 : *y + 2000;  // Unix time starts Dec 31 1969 in some zones
        break;
      }
      case kStdLongYear: {
        // The first character must be a digit, which turns away a signed year such as "-001".
        if (value.size() < 4 || !IsDigitAt(value, 0)) {
          ok = false;
          break;
        }
        auto y = Atoi(value.substr(0, 4));
        value.remove_prefix(4);
        if (!y) {
          ok = false;
          break;
        }
        year = *y;
        break;
      }
      case kStdMonth:
        // A failed lookup returns -1, so the added one makes it 0, which is no month and marks the
        // failure.
        month = LookupName(kShortMonthNames, 12, value) + 1;
        ok = month != 0;
        break;
      case kStdLongMonth:
        month = LookupName(kLongMonthNames, 12, value) + 1;
        ok = month != 0;
        break;
      case kStdNumMonth:
      case kStdZeroMonth:
        ok = GetNum(value, std == kStdZeroMonth, num);
        if (ok) {
          month = num;
          if (month <= 0 || month > 12) range_error = "month";
        } else {
          month = 0;
        }
        break;
      case kStdWeekDay:  // checked for form, otherwise ignored
        ok = LookupName(kShortDayNames, 7, value) >= 0;
        break;
      case kStdLongWeekDay:
        ok = LookupName(kLongDayNames, 7, value) >= 0;
        break;
      case kStdDay:
      case kStdUnderDay:
      case kStdZeroDay:
        if (std == kStdUnderDay && !value.empty() && value[0] == ' ') value.remove_prefix(1);
        // Any one- or two-digit day here; checked against the month at the end.
        ok = GetNum(value, std == kStdZeroDay, num);
        day = ok ? num : 0;
        break;
      case kStdUnderYearDay:
      case kStdZeroYearDay:
        // Skips up to two padding spaces, so "__2" accepts "  7", " 47" and "147".
        for (int i = 0; i < 2; ++i) {
          if (std == kStdUnderYearDay && !value.empty() && value[0] == ' ') value.remove_prefix(1);
        }
        ok = GetNum3(value, std == kStdZeroYearDay, num);
        yday = ok ? num : 0;
        break;
      case kStdHour:
        // Not fixed, so "15" in the layout also accepts a single digit, as in "9:30".
        ok = GetNum(value, false, num);
        hour = ok ? num : 0;
        if (hour < 0 || hour >= 24) range_error = "hour";
        break;
      case kStdHour12:
      case kStdZeroHour12:
        ok = GetNum(value, std == kStdZeroHour12, num);
        hour = ok ? num : 0;
        // 0 is accepted as well as 1 to 12. The shift for AM or PM waits until the loop is over.
        if (hour < 0 || hour > 12) range_error = "hour";
        break;
      case kStdMinute:
      case kStdZeroMinute:
        ok = GetNum(value, std == kStdZeroMinute, num);
        min = ok ? num : 0;
        if (min < 0 || min >= 60) range_error = "minute";
        break;
      case kStdSecond:
      case kStdZeroSecond: {
        ok = GetNum(value, std == kStdZeroSecond, num);
        sec = ok ? num : 0;
        if (sec < 0 || sec >= 60) {
          range_error = "second";
          break;
        }
        // A fraction after the seconds is read even when the layout has none.
        if (value.size() >= 2 && CommaOrPeriod(value[0]) && IsDigitAt(value, 1)) {
          // If the layout's next element is itself a fraction, the digits are left for it. Reading
          // them here would leave that element nothing to match.
          int next = NextStdChunk(layout).std & kStdMask;
          if (next == kStdFracSecond0 || next == kStdFracSecond9) break;
          size_t n = 2;
          while (n < value.size() && IsDigitAt(value, n)) ++n;
          ok = ParseNanoseconds(value, n, nsec, range_error);
          value.remove_prefix(n);
        }
        break;
      }
      case kStdPM:
      case kStdpm: {
        if (value.size() < 2) {
          ok = false;
          break;
        }
        std::string_view p = value.substr(0, 2);
        value.remove_prefix(2);
        // The case must be that of the layout: "PM" accepts "PM" or "AM", "pm" accepts "pm" or
        // "am", and mixed case fails.
        bool upper = (std & kStdMask) == kStdPM;
        if (p == (upper ? "PM" : "pm")) {
          // Only noted here, since the hour may come later in the layout.
          pm_set = true;
        } else if (p == (upper ? "AM" : "am")) {
          am_set = true;
        } else {
          ok = false;
        }
        break;
      }
      case kStdISO8601TZ:
      case kStdISO8601ColonTZ:
      case kStdISO8601SecondsTZ:
      case kStdISO8601ShortTZ:
      case kStdISO8601ColonSecondsTZ:
      case kStdNumTZ:
      case kStdNumShortTZ:
      case kStdNumColonTZ:
      case kStdNumSecondsTz:
      case kStdNumColonSecondsTZ: {
        if ((std == kStdISO8601TZ || std == kStdISO8601ShortTZ || std == kStdISO8601ColonTZ) && !value.empty() &&
            value[0] == 'Z') {
          value.remove_prefix(1);
          zone = UTC();
          break;
        }
        // ss starts as "00" so that forms without seconds go through the same arithmetic as those
        // with them.
        std::string_view sign, hh, mm, ss = "00";
        if (IsColonTZ(std)) {
          if (value.size() < 6 || value[3] != ':') {
            ok = false;
            break;
          }
          sign = value.substr(0, 1), hh = value.substr(1, 2), mm = value.substr(4, 2);
          value.remove_prefix(6);
        } else if (IsShortTZ(std)) {
          if (value.size() < 3) {
            ok = false;
            break;
          }
          sign = value.substr(0, 1), hh = value.substr(1, 2), mm = "00";
          value.remove_prefix(3);
        } else if (IsColonSecondsTZ(std)) {
          if (value.size() < 9 || value[3] != ':' || value[6] != ':') {
            ok = false;
            break;
          }
          sign = value.substr(0, 1), hh = value.substr(1, 2), mm = value.substr(4, 2), ss = value.substr(7, 2);
          value.remove_prefix(9);
        } else if (IsSecondsTZ(std)) {
          if (value.size() < 7) {
            ok = false;
            break;
          }
          sign = value.substr(0, 1), hh = value.substr(1, 2), mm = value.substr(3, 2), ss = value.substr(5, 2);
          value.remove_prefix(7);
        } else {
          if (value.size() < 5) {
            ok = false;
            break;
          }
          sign = value.substr(0, 1), hh = value.substr(1, 2), mm = value.substr(3, 2);
          value.remove_prefix(5);
        }
        auto h = Atoi(hh);
        auto m = h ? Atoi(mm) : std::nullopt;
        auto s = m ? Atoi(ss) : std::nullopt;
        ok = s.has_value();
        int64_t hr = h.value_or(0), mi = m.value_or(0), se = s.value_or(0);
        // For "-0330" this gives (3 * 60 + 30) * 60 = 12600 seconds, which the sign then turns
        // into -12600, west of UTC.
        zone_offset = static_cast<int>((hr * 60 + mi) * 60 + se);
        if (sign[0] == '-') {
          zone_offset = -zone_offset;
        } else if (sign[0] != '+') {
          ok = false;
        }
        break;
      }
      case kStdTZ: {
        if (value.substr(0, 3) == "UTC") {
          zone = UTC();
          value.remove_prefix(3);
          break;
        }
        auto n = ParseTimeZone(value);
        if (!n) {
          ok = false;
          break;
        }
        // A view into the caller's text, looked up only after the loop, when the date and time it
        // applies to are known.
        zone_name = value.substr(0, *n);
        value.remove_prefix(*n);
        break;
      }
      case kStdFracSecond0: {
        // Exactly as many digits as the layout has.
        size_t ndigit = 1 + static_cast<size_t>(FractionDigits(std));
        // The separator counts too: ".000" needs four characters, so ".25" is too short for it.
        if (value.size() < ndigit) {
          ok = false;
          break;
        }
        ok = ParseNanoseconds(value, ndigit, nsec, range_error);
        value.remove_prefix(ndigit);
        break;
      }
      case kStdFracSecond9: {
        // Leaving ok true and value untouched makes the whole fraction optional, so nsec stays 0.
        if (value.size() < 2 || !CommaOrPeriod(value[0]) || value[1] < '0' || value[1] > '9') break;  // omitted
        // Any number of digits up to nine, as after the seconds.
        size_t i = 0;
        while (i < 9 && i + 1 < value.size() && value[i + 1] >= '0' && value[i + 1] <= '9') ++i;
        ok = ParseNanoseconds(value, 1 + i, nsec, range_error);
        value.remove_prefix(1 + i);
        break;
      }
      default:
        break;
    }
    // Tested before ok so that a range error is reported as such, with the more exact message.
    if (!range_error.empty()) return fail(std_text, value, ": " + range_error + " out of range");
    if (!ok) return fail(std_text, value, "");
  }

  // 3 PM becomes 15 and 12 PM stays 12, while 12 AM becomes 0. An hour already above 12 is left
  // alone, so "15" with PM stays 15.
  if (pm_set && hour < 12) {
    hour += 12;
  } else if (am_set && hour == 12) {
    hour = 0;
  }

  if (yday >= 0) {
    int d = 0, m = 0;
    // Day 60 of a leap year is February 29. Later days move back by one so that the table for
    // ordinary years serves both: day 61 becomes 60, which is March 1.
    if (IsLeap(year)) {
      if (yday == 31 + 29) {
        m = 2;
        d = 29;
      } else if (yday > 31 + 29) {
        --yday;
      }
    }
    // Day 366 passes only in a leap year, where it has just been lowered to 365.
    if (yday < 1 || yday > 365) return fail("", value, ": day-of-year out of range");
    if (m == 0) {
      // Dividing by 31 guesses the month or the one before it, and the table corrects it: for day
      // 60 the guess is 2, but only 59 days end with February, so it is month 3, day 60 - 59 = 1.
      m = (yday - 1) / 31 + 1;
      if (kDaysBefore[m] < yday) ++m;
      d = yday - kDaysBefore[m - 1];
    }
    // A month or day given as well must agree with the day of the year.
    if (month >= 0 && month != m) return fail("", value, ": day-of-year does not match month");
    month = m;
    if (day >= 0 && day != d) return fail("", value, ": day-of-year does not match day");
    day = d;
  } else {
    // A missing month or day becomes 1 and a missing year stays 0, so a layout with only a clock
    // time gives January 1 of year 0.
    if (month < 0) month = 1;
    if (day < 0) day = 1;
  }

  // Has to wait for the year, since February 29 is valid in 2024 but not in 2023.
  if (day < 1 || day > DaysIn(month, year)) return fail("", value, ": day out of range");

  // A "Z" or "UTC" read from the text takes precedence over any numeric offset or abbreviation
  // also read.
  if (zone != nullptr) {
    return {Date(year, static_cast<Month>(month), day, hour, min, sec, nsec, zone)};
  }

  if (zone_offset != -1) {
    Time t = Date(year, static_cast<Month>(month), day, hour, min, sec, nsec, UTC());
    // The fields were read as if in UTC, so taking off the offset gives the real instant: 12:00 at
    // +0200 is 10:00 UTC. This must come before the lookup, which needs the true instant.
    t.AddSec(-static_cast<int64_t>(zone_offset));
    // The local zone, when it had that offset (and name) at that instant.
    ZoneSpan span = local->Lookup(t.UnixSec());
    if (span.offset == zone_offset && (zone_name.empty() || span.name == zone_name)) {
      t.SetLoc(local);
      return {t};
    }
    t.SetLoc(FixedZone(zone_name, zone_offset));
    return {t};
  }

  if (!zone_name.empty()) {
    Time t = Date(year, static_cast<Month>(month), day, hour, min, sec, nsec, UTC());
    // Passes the clock reading taken as UTC, not the real instant, because LookupName takes off
    // each candidate zone's offset itself. The offset it returns is then applied once, here.
    if (auto offset = local->LookupName(zone_name, t.UnixSec())) {
      t.AddSec(-static_cast<int64_t>(*offset));
      t.SetLoc(local);
      return {t};
    }
    // An unknown abbreviation keeps its name with offset zero (or GMT's hours).
    int offset = 0;
    if (zone_name.size() > 3 && zone_name.substr(0, 3) == "GMT") {
      offset = static_cast<int>(Atoi(zone_name.substr(3)).value_or(0)) * 3600;
    }
    t.SetLoc(FixedZone(zone_name, offset));
    return {t};
  }

  return {Date(year, static_cast<Month>(month), day, hour, min, sec, nsec, default_location)};
}

}  // namespace

std::string ParseError::Error() const {
  // An empty message means the text did not match the layout element. Other messages carry their
  // own leading ": " and follow the quoted value directly.
  if (message.empty()) {
    return "parsing time " + Quote(value) + " as " + Quote(layout) + ": cannot parse " + Quote(value_elem) +
           " as " + Quote(layout_elem);
  }
  return "parsing time " + Quote(value) + message;
}

Result<Time, ParseError> Parse(std::string_view layout, std::string_view value) {
  // Local() is evaluated even when the text has no zone, so the first parse settles the local zone
  // from $TZ if nothing has done so before. Later changes to the variable have no effect.
  return ParseWith(layout, value, UTC(), Local());
}

Result<Time, ParseError> ParseInLocation(std::string_view layout, std::string_view value, const Location* loc) {
  // loc must not be null: an offset or abbreviation in the text is looked up through it.
  return ParseWith(layout, value, loc, loc);
}

}  // namespace govalue::gotime
