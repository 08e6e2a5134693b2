// Formatting times with layouts: the layout scanner, the element writers and Time::String.
#include "govalue/time_calendar.h"
#include "govalue/time_format.h"
#include "govalue/time_text.h"

namespace govalue::gotime {

namespace detail {

// Indexed by the result of AbsoluteWeekday, so Sunday must stay first. The month tables are
// indexed by month - 1.
const std::string_view kLongDayNames[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                           "Thursday", "Friday", "Saturday"};
const std::string_view kShortDayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const std::string_view kShortMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const std::string_view kLongMonthNames[12] = {"January", "February", "March",     "April",
                                              "May",     "June",     "July",      "August",
                                              "September", "October", "November", "December"};

namespace {

// Lets NextStdChunk leave ordinary words alone: "Jan" inside "Janet" is literal text, not a month.
bool StartsWithLowerCase(std::string_view s) { return !s.empty() && s[0] >= 'a' && s[0] <= 'z'; }

// Indexed by the second character minus '1', so the order must follow "01" to "06": month, day,
// 12-hour hour, minute, second, two-digit year.
constexpr int kStd0x[6] = {kStdZeroMonth, kStdZeroDay, kStdZeroHour12, kStdZeroMinute, kStdZeroSecond, kStdYear};

// Splits the layout around an element. Prefix and suffix are views into the caller's text, so that
// text must outlive the chunk.
LayoutChunk Chunk(std::string_view layout, size_t prefix_end, int std, size_t suffix_start) {
  return {layout.substr(0, prefix_end), std, layout.substr(suffix_start)};
}

}  // namespace

// Finds the first layout element and returns the text before it, its code and the text after it.
// AppendFormat calls this again on the suffix until no element is left; then the whole remaining
// text comes back as the prefix with kStdNone. Where one element is the beginning of another, the
// longer one must be tested first.
LayoutChunk NextStdChunk(std::string_view layout) {
  const size_t n = layout.size();
  // substr shortens the piece near the end of the layout, so a word that does not fit compares
  // unequal instead of reading past the end.
  auto at = [&](size_t i, std::string_view word) { return layout.substr(i, word.size()) == word; };
  for (size_t i = 0; i < n; ++i) {
    char c = layout[i];
    switch (c) {
      case 'J':  // January, Jan
        if (at(i, "Jan")) {
          if (at(i, "January")) return Chunk(layout, i, kStdLongMonth, i + 7);
          if (!StartsWithLowerCase(layout.substr(i + 3))) return Chunk(layout, i, kStdMonth, i + 3);
        }
        break;
      case 'M':  // Monday, Mon, MST
        if (at(i, "Mon")) {
          if (at(i, "Monday")) return Chunk(layout, i, kStdLongWeekDay, i + 6);
          if (!StartsWithLowerCase(layout.substr(i + 3))) return Chunk(layout, i, kStdWeekDay, i + 3);
        }
        if (at(i, "MST")) return Chunk(layout, i, kStdTZ, i + 3);
        break;
      case '0':  // 01, 02, 03, 04, 05, 06, 002
        // "002" cannot be caught here, because its second character is '0'; it is tested
        // separately below.
        if (i + 1 < n && layout[i + 1] >= '1' && layout[i + 1] <= '6') {
          return Chunk(layout, i, kStd0x[layout[i + 1] - '1'], i + 2);
        }
        if (at(i, "002")) return Chunk(layout, i, kStdZeroYearDay, i + 3);
        break;
      case '1':  // 15, 1
        // Must precede the single "1", or the hour "15" would be read as a month followed by the
        // minute-less second "5".
        if (at(i, "15")) return Chunk(layout, i, kStdHour, i + 2);
        return Chunk(layout, i, kStdNumMonth, i + 1);
      case '2':  // 2006, 2
        if (at(i, "2006")) return Chunk(layout, i, kStdLongYear, i + 4);
        return Chunk(layout, i, kStdDay, i + 1);
      case '_':  // _2, _2006, __2
        if (at(i, "_2")) {
          // "_2006" is a literal underscore before the long year.
          if (at(i + 1, "2006")) return Chunk(layout, i + 1, kStdLongYear, i + 5);
          return Chunk(layout, i, kStdUnderDay, i + 2);
        }
        if (at(i, "__2")) return Chunk(layout, i, kStdUnderYearDay, i + 3);
        break;
      case '3':
        return Chunk(layout, i, kStdHour12, i + 1);
      case '4':
        return Chunk(layout, i, kStdMinute, i + 1);
      case '5':
        return Chunk(layout, i, kStdSecond, i + 1);
      case 'P':  // PM
        if (at(i, "PM")) return Chunk(layout, i, kStdPM, i + 2);
        break;
      case 'p':  // pm
        if (at(i, "pm")) return Chunk(layout, i, kStdpm, i + 2);
        break;
      case '-':  // -070000, -07:00:00, -0700, -07:00, -07
        // Longest forms first: "-0700" begins "-070000", and "-07" begins all the others. Testing
        // a short form earlier would leave its remaining characters in the suffix. The Z forms
        // below follow the same order.
        if (at(i, "-070000")) return Chunk(layout, i, kStdNumSecondsTz, i + 7);
        if (at(i, "-07:00:00")) return Chunk(layout, i, kStdNumColonSecondsTZ, i + 9);
        if (at(i, "-0700")) return Chunk(layout, i, kStdNumTZ, i + 5);
        if (at(i, "-07:00")) return Chunk(layout, i, kStdNumColonTZ, i + 6);
        if (at(i, "-07")) return Chunk(layout, i, kStdNumShortTZ, i + 3);
        break;
      case 'Z':  // Z070000, Z07:00:00, Z0700, Z07:00, Z07
        if (at(i, "Z070000")) return Chunk(layout, i, kStdISO8601SecondsTZ, i + 7);
        if (at(i, "Z07:00:00")) return Chunk(layout, i, kStdISO8601ColonSecondsTZ, i + 9);
        if (at(i, "Z0700")) return Chunk(layout, i, kStdISO8601TZ, i + 5);
        if (at(i, "Z07:00")) return Chunk(layout, i, kStdISO8601ColonTZ, i + 6);
        if (at(i, "Z07")) return Chunk(layout, i, kStdISO8601ShortTZ, i + 3);
        break;
      case '.':
      case ',':  // .000 .999 ,000 ,999: repeated digits give a fractional second
        // The run must repeat a single digit. In ".09" the run of zeros stops at another digit, so
        // the point is taken as literal text.
        if (i + 1 < n && (layout[i + 1] == '0' || layout[i + 1] == '9')) {
          char ch = layout[i + 1];
          size_t j = i + 1;
          while (j < n && layout[j] == ch) ++j;
          // Only a fraction when the run of digits ends here.
          if (!IsDigitAt(layout, j)) {
            int code = ch == '9' ? kStdFracSecond9 : kStdFracSecond0;
            // The digit count and the comma flag are packed above the element code, so one int
            // carries them to AppendFraction. For ".000" the count is 3.
            int digits = static_cast<int>(j - (i + 1)) & 0xfff;
            int std = code | digits << kStdArgShift;
            if (c == ',') std |= 1 << kStdSeparatorShift;
            return Chunk(layout, i, std, j);
          }
        }
        break;
      default:
        break;
    }
  }
  return {layout, kStdNone, {}};
}

}  // namespace detail

using namespace detail;

namespace {

// Writes all nine digits with leading zeros and then cuts them to length, so the fraction is
// truncated, not rounded. For 120000000 ns, ".000" gives ".120" and ".999" gives ".12".
void AppendFraction(std::string& out, uint32_t nanosec, int std) {
  int n = FractionDigits(std);
  bool trim = (std & kStdMask) == kStdFracSecond9;
  char buf[9];
  for (int i = 8; i >= 0; --i) {
    buf[i] = static_cast<char>('0' + nanosec % 10);
    nanosec /= 10;
  }
  // Nanoseconds have nine digits, so a longer run in the layout adds no more, and the append stays
  // within buf.
  if (n > 9) n = 9;
  if (trim) {
    while (n > 0 && buf[n - 1] == '0') --n;
    // With a layout of nines, a zero fraction disappears together with its separator.
    if (n == 0) return;
  }
  out.push_back(FractionSeparator(std));
  out.append(buf, n);
}

bool IsISO8601(int std) {
  return std == kStdISO8601TZ || std == kStdISO8601ColonTZ || std == kStdISO8601SecondsTZ ||
         std == kStdISO8601ShortTZ || std == kStdISO8601ColonSecondsTZ;
}

void AppendZoneOffset(std::string& out, int std, int offset) {
  // The Z forms write "Z" for UTC: the ISO 8601 spelling.
  if (offset == 0 && IsISO8601(std)) {
    out.push_back('Z');
    return;
  }
  // The offset is in seconds east of UTC. 19800 is 330 minutes, written as "+0530", and -12600 is
  // -210 minutes, written as "-0330"; the sign is written first so that the divisions below work
  // on a positive number.
  int zone = offset / 60;  // minutes
  int abs_offset = offset;
  if (zone < 0) {
    out.push_back('-');
    zone = -zone;
    abs_offset = -abs_offset;
  } else {
    out.push_back('+');
  }
  AppendInt(out, zone / 60, 2);
  if (std == kStdISO8601ColonTZ || std == kStdNumColonTZ || std == kStdISO8601ColonSecondsTZ ||
      std == kStdNumColonSecondsTZ) {
    out.push_back(':');
  }
  // The short forms stop after the hours, so an offset of five and a half hours shows as "+05".
  if (std != kStdNumShortTZ && std != kStdISO8601ShortTZ) AppendInt(out, zone % 60, 2);
  if (std == kStdISO8601SecondsTZ || std == kStdNumSecondsTz || std == kStdNumColonSecondsTZ ||
      std == kStdISO8601ColonSecondsTZ) {
    if (std == kStdNumColonSecondsTZ || std == kStdISO8601ColonSecondsTZ) out.push_back(':');
    AppendInt(out, abs_offset % 60, 2);
  }
}

}  // namespace

// Alternates between copying literal text and writing one element, appending to whatever out
// already holds. The zone is looked up once, so name, offset and wall-clock fields all belong to
// the same zone span. Date and clock fields are computed when the first element needing them
// appears and are reused afterwards.
void Time::AppendFormat(std::string& out, std::string_view layout) const {
  const LocAbs located = LocatedAbs();
  const uint64_t abs = located.abs;
  CalendarDate date;
  bool have_date = false;
  // An hour of -1 marks the clock fields as not yet computed; midnight is a valid 0, so zero could
  // not serve.
  int hour = -1, min = 0, sec = 0;

  while (!layout.empty()) {
    LayoutChunk chunk = NextStdChunk(layout);
    out.append(chunk.prefix);
    // The check follows the append, so literal text after the last element is still written.
    if (chunk.std == kStdNone) break;
    layout = chunk.suffix;
    const int std = chunk.std;

    if (!have_date && (std & kStdNeedDate) != 0) {
      date = AbsoluteDate(abs, true);
      // AbsoluteDate counts days of the year from 0, while the layout elements print January 1 as
      // 1.
      date.yday++;
      have_date = true;
    }
    if (hour < 0 && (std & kStdNeedClock) != 0) {
      // The remainder is the number of seconds since local midnight, because abs already includes
      // the zone offset. 3725 splits into hour 1, minute 2 and second 5.
      auto s = static_cast<int>(abs % kSecondsPerDay);
      hour = s / kSecondsPerHour;
      s -= hour * kSecondsPerHour;
      min = s / kSecondsPerMinute;
      sec = s - min * kSecondsPerMinute;
    }

    switch (std & kStdMask) {
      case kStdYear: {
        // The sign is dropped before taking two digits, so year -5 prints as "05", as year 2005
        // does.
        int64_t y = date.year < 0 ? -date.year : date.year;
        AppendInt(out, y % 100, 2);
        break;
      }
      case kStdLongYear:
        AppendInt(out, date.year, 4);
        break;
      case kStdMonth:
        out.append(kShortMonthNames[date.month - 1]);
        break;
      case kStdLongMonth:
        out.append(kLongMonthNames[date.month - 1]);
        break;
      case kStdNumMonth:
        AppendInt(out, date.month, 0);
        break;
      case kStdZeroMonth:
        AppendInt(out, date.month, 2);
        break;
      case kStdWeekDay:
        // The weekday comes straight from the absolute seconds and needs none of the date fields.
        out.append(kShortDayNames[AbsoluteWeekday(abs)]);
        break;
      case kStdLongWeekDay:
        out.append(kLongDayNames[AbsoluteWeekday(abs)]);
        break;
      case kStdDay:
        AppendInt(out, date.day, 0);
        break;
      case kStdUnderDay:
        if (date.day < 10) out.push_back(' ');
        AppendInt(out, date.day, 0);
        break;
      case kStdZeroDay:
        AppendInt(out, date.day, 2);
        break;
      case kStdUnderYearDay:
        // Pads to three columns with spaces: day 7 gets two and day 42 gets one.
        if (date.yday < 100) {
          out.push_back(' ');
          if (date.yday < 10) out.push_back(' ');
        }
        AppendInt(out, date.yday, 0);
        break;
      case kStdZeroYearDay:
        AppendInt(out, date.yday, 3);
        break;
      case kStdHour:
        AppendInt(out, hour, 2);
        break;
      case kStdHour12:
      case kStdZeroHour12: {
        // Noon is 12PM, midnight is 12AM.
        int hr = hour % 12;
        // Hours 0 and 12 both leave remainder 0 and print as 12, while 13 prints as 1.
        if (hr == 0) hr = 12;
        AppendInt(out, hr, (std & kStdMask) == kStdZeroHour12 ? 2 : 0);
        break;
      }
      case kStdMinute:
        AppendInt(out, min, 0);
        break;
      case kStdZeroMinute:
        AppendInt(out, min, 2);
        break;
      case kStdSecond:
        AppendInt(out, sec, 0);
        break;
      case kStdZeroSecond:
        AppendInt(out, sec, 2);
        break;
      case kStdPM:
        out.append(hour >= 12 ? "PM" : "AM");
        break;
      case kStdpm:
        out.append(hour >= 12 ? "pm" : "am");
        break;
      case kStdISO8601TZ:
      case kStdISO8601ColonTZ:
      case kStdISO8601SecondsTZ:
      case kStdISO8601ShortTZ:
      case kStdISO8601ColonSecondsTZ:
      case kStdNumTZ:
      case kStdNumColonTZ:
      case kStdNumSecondsTz:
      case kStdNumShortTZ:
      case kStdNumColonSecondsTZ:
        AppendZoneOffset(out, std, located.offset);
        break;
      case kStdTZ:
        if (!located.name.empty()) {
          out.append(located.name);
          break;
        }
        // No abbreviation known: write the offset as -0700.
        {
          int zone = located.offset / 60;
          if (zone < 0) {
            out.push_back('-');
            zone = -zone;
          } else {
            out.push_back('+');
          }
          AppendInt(out, zone / 60, 2);
          AppendInt(out, zone % 60, 2);
        }
        break;
      case kStdFracSecond0:
      case kStdFracSecond9:
        // Read directly from the time value, because abs holds whole seconds.
        AppendFraction(out, static_cast<uint32_t>(Nsec()), std);
        break;
      default:
        break;
    }
  }
}

std::string Time::Format(std::string_view layout) const {
  std::string out;
  // Only a size hint: elements such as month names can make the result longer than the layout.
  out.reserve(layout.size() + 10);
  AppendFormat(out, layout);
  return out;
}

std::string Time::String() const {
  std::string s = Format("2006-01-02 15:04:05.999999999 -0700 MST");
  if (HasMonotonic()) {
    // The magnitude is taken in unsigned form, so even the smallest int64_t reading can be
    // negated.
    auto m2 = static_cast<uint64_t>(ext_);
    char sign = '+';
    if (ext_ < 0) {
      sign = '-';
      m2 = 0 - m2;
    }
    // Splits the reading into billions of seconds, remaining seconds and nanoseconds. 1500000000
    // gives m0 = 0, m1 = 1 and m2 = 500000000, printed as " m=+1.500000000".
    uint64_t m1 = m2 / 1000000000;
    m2 %= 1000000000;
    uint64_t m0 = m1 / 1000000000;
    m1 %= 1000000000;
    s += " m=";
    s.push_back(sign);
    int width = 0;
    if (m0 != 0) {
      AppendInt(s, static_cast<int64_t>(m0), 0);
      // Once m0 is written, m1 must fill nine digits or its leading zeros would be lost: 5 and 1
      // mean 5000000001 seconds, not 51.
      width = 9;
    }
    AppendInt(s, static_cast<int64_t>(m1), width);
    s.push_back('.');
    AppendInt(s, static_cast<int64_t>(m2), 9);
  }
  return s;
}

}  // namespace govalue::gotime
