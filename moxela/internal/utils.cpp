// This file implements the internal value helpers: conversions, column letters,
// display text, date texts, the cross-kind order and the terminal queries.
#include "moxela/internal/utils.h"

#include <sys/ioctl.h>
#include <unistd.h>
#include <utf8proc.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "govalue/fmt.h"
#include "govalue/map.h"
#include "govalue/time_value.h"
#include "govalue/utf8.h"

namespace moxela::internal {

using govalue::Kind;
using govalue::Value;
namespace gotime = govalue::gotime;

// A value that is no number gives 0, just like a real zero; ToFloat64Safe tells the two apart.
double ToFloat64(const Value& v) { return isBuiltinNumber(v) ? builtinNumberAsFloat(v) : 0; }

std::pair<double, bool> ToFloat64Safe(const Value& v) {
  if (isBuiltinNumber(v)) return {builtinNumberAsFloat(v), true};
  return {0, false};
}

// Reads letters of either case as a base-26 number whose digits run from 1 to 26, then shifts to a
// zero-based index: "AA" gives 1, then 1 * 26 + 1 = 27, and returns 26. Empty input or any other
// character fails.
std::pair<int64_t, bool> ParseColIndex(std::string_view letters) {
  if (letters.empty()) return {-1, false};
  int64_t r = 0;
  for (char c : letters) {
    int64_t v;
    if (c >= 'A' && c <= 'Z') v = c - 'A' + 1;
    else if (c >= 'a' && c <= 'z') v = c - 'a' + 1;
    else return {-1, false};
    // Tests by division whether r * 26 + v still fits, before the multiplication could overflow,
    // which is undefined for signed integers.
    if ((std::numeric_limits<int64_t>::max() - v) / 26 < r) return {-1, false};
    r = r * 26 + v;
  }
  return {r - 1, true};
}

// Returns -1 both for text that is no column name and for a column at or past ncols.
int64_t ColumnOfLetters(std::string_view letters, size_t ncols) {
  auto [pos, ok] = ParseColIndex(letters);
  return ok && pos < int64_t(ncols) ? pos : -1;
}

std::string UpperASCII(std::string_view s) {
  std::string out(s);
  for (char& ch : out)
    if (ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 'A');
  return out;
}

// The inverse of ParseColIndex, built from the last letter to the first.
std::pair<std::string, bool> CalcColIndex(int64_t index) {
  if (index < 0) return {"", false};
  std::string out;
  while (index >= 0) {
    out.insert(out.begin(), char('A' + index % 26));
    // There is no zero digit, so each carry is one less than in plain base 26: 27 gives 'B', then
    // 27 / 26 - 1 = 0 gives 'A', then -1 ends the loop with "AB".
    index = index / 26 - 1;
  }
  return {out, true};
}

namespace {
// Values outside the Unicode range count as one column and never reach the library.
int runeWidth(govalue::utf8::Rune r) {
  if (r < 0 || r > 0x10FFFF) return 1;
  int w = utf8proc_charwidth(r);
  return w < 0 ? 0 : w;
}
}  // namespace

// Counts terminal columns, not bytes or runes: a wide East Asian character adds 2 and a combining
// mark 0.
int64_t StringDisplayWidth(std::string_view s) {
  int64_t w = 0;
  while (!s.empty()) {
    auto d = govalue::utf8::DecodeRune(s);
    w += runeWidth(d.rune);
    s.remove_prefix(size_t(d.size));
  }
  return w;
}

std::string TruncateString(std::string_view s, int64_t maxWidth) {
  if (StringDisplayWidth(s) <= maxWidth) return std::string(s);
  if (maxWidth > 3) {
    std::string out;
    int64_t sum = 0;
    std::string_view rest = s;
    while (!rest.empty()) {
      auto d = govalue::utf8::DecodeRune(rest);
      int w = runeWidth(d.rune);
      // Three columns stay reserved for the dots: "abcdefgh" cut to 6 becomes "abc...". A wide
      // character that would cross the limit is left out whole, so the result can be narrower than
      // maxWidth.
      if (sum + w > maxWidth - 3) break;
      sum += w;
      out.append(rest.substr(0, size_t(d.size)));
      rest.remove_prefix(size_t(d.size));
    }
    return out + "...";
  }
  if (maxWidth <= 0) return "";
  // At widths 1 to 3 the text is cut by runes, without dots. This check guarantees that the loop
  // finds maxWidth runes to decode.
  if (govalue::utf8::RuneCount(s) > maxWidth) {
    std::string_view rest = s;
    size_t taken = 0;
    for (int64_t i = 0; i < maxWidth; ++i) {
      auto d = govalue::utf8::DecodeRune(rest);
      taken += size_t(d.size);
      rest.remove_prefix(size_t(d.size));
    }
    return std::string(s.substr(0, taken));
  }
  return std::string(s);
}

namespace {

std::string formatFloat(double x) {
  if (std::isnan(x)) return "NaN";
  // Only the infinities lie beyond DBL_MAX in either direction.
  if (x > DBL_MAX) return "+Inf";
  if (x < -DBL_MAX) return "-Inf";
  // Only whole numbers inside the int64 range print as integers.
  if (x >= -9223372036854775808.0 && x < 9223372036854775808.0 && x == std::trunc(x))
    return std::to_string(int64_t(x));
  double a = std::fabs(x);
  // Very small and large values take the exponent form: 12345.75 prints as 1.2346e+04. The rest
  // get up to four decimals, so 2.5 is printed as 2.5000 and trimmed to 2.5.
  if (a < 0.0001 || a >= 10000) return govalue::fmt::sprintf("%.4e", x);
  std::string s = govalue::fmt::sprintf("%.4f", x);
  while (!s.empty() && s.back() == '0') s.pop_back();
  // Trimming zeros stops at the point, so 9999.99999, printed as 10000.0000, ends as 10000 with
  // its own zeros intact.
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

// Matches the builtin type itself; a named type with the same underlying kind does not count.
bool isExact(const Value& v, Kind k) { return v.type() == govalue::types::basic(k); }

}  // namespace

// The order of the tests matters: nil goes first because the type is used right after, and times
// and byte slices must be caught before the general struct and slice cases.
std::string FormatValue(const Value& v) {
  if (v.isNil()) return "nil";
  const govalue::Type* t = v.type();
  Kind k = t->kind();
  if (isExact(v, Kind::Bool)) return v.toBool() ? "true" : "false";
  if (isBuiltinNumber(v)) {
    if (govalue::isSignedInt(k)) return std::to_string(v.toInt());
    if (govalue::isUnsignedInt(k)) return std::to_string(v.toUint());
    return formatFloat(v.toFloat());
  }
  if (isExact(v, Kind::String)) {
    std::string_view s = v.str();
    size_t nl = s.find('\n');
    if (nl == std::string_view::npos) return "'" + std::string(s) + "'";
    // Only the first line is shown: "ab", a line break and "cd" become 'ab...'.
    return "'" + std::string(s.substr(0, nl)) + "...'";
  }
  if (govalue::isTime(v)) return govalue::timeOf(v).Format("2006-01-02 15:04:05");
  if (t == govalue::sliceOf(govalue::types::Uint8())) {
    int64_t n = v.len();
    static const char* hex = "0123456789abcdef";
    std::string out;
    // Up to 20 bytes are shown in full; of 25 bytes the first 10 appear as 20 hex digits, followed
    // by "... (25 bytes)".
    int64_t shown = n <= 20 ? n : 10;
    for (int64_t i = 0; i < shown; ++i) {
      auto b = uint8_t(v.index(i).toUint());
      out.push_back(hex[b >> 4]);
      out.push_back(hex[b & 15]);
    }
    if (n > 20) out += "... (" + std::to_string(n) + " bytes)";
    return out;
  }
  // From here the underlying kind decides, so named slice, map and struct types are covered too.
  Kind uk = t->underlying()->kind();
  if (uk == Kind::Slice || uk == Kind::Array) {
    int64_t n = v.len();
    if (n == 0) return "[]";
    if (n <= 3) {
      std::string out = "[";
      for (int64_t i = 0; i < n; ++i) {
        if (i) out += ", ";
        govalue::fmt::appendValue(out, v.index(i));
      }
      return out + "]";
    }
    std::string out = "[";
    govalue::fmt::appendValue(out, v.index(0));
    out += ", ";
    govalue::fmt::appendValue(out, v.index(1));
    // Five elements 1 to 5 print as "[1, 2, ... +3]".
    return out + ", ... +" + std::to_string(n - 2) + "]";
  }
  if (uk == Kind::Map) {
    int64_t n = v.len();
    if (n == 0) return "{}";
    return "{..." + std::to_string(n) + " keys}";
  }
  if (uk == Kind::Struct && !t->isNative()) return "<" + t->string() + ">";
  return govalue::fmt::toString(v);
}

namespace {

// Day zero of spreadsheet date serials: 2 is 1900-01-01 and 45292 is 2024-01-01.
gotime::Time serialEpoch() { return gotime::Date(1899, gotime::Month(12), 30, 0, 0, 0, 0, gotime::UTC()); }

}  // namespace

// Guesses the unit from the size: 1 to 99999 are day serials, 13 and 14 digits are milliseconds,
// 19 digits are nanoseconds, and everything else, zero and negatives included, is seconds. So
// 1700000000 and 1700000000000 give the same instant.
std::string convertTimestampToString(int64_t ts, std::string_view layout) {
  gotime::Time t;
  if (ts >= 1 && ts <= 99999) {
    t = serialEpoch().AddDate(0, 0, ts);
  } else if (ts >= 1000000000000LL && ts < 100000000000000LL) {
    t = gotime::UnixMilli(ts);
  } else if (ts >= 1000000000000000000LL) {
    t = gotime::Unix(0, ts);
  } else {
    t = gotime::Unix(ts, 0);
  }
  return t.UTC().Format(layout);
}

// Only int, int32 and int64 are read as timestamps. A time value is formatted in its own zone,
// while numbers come out in UTC.
std::string ConvertToDateString(const Value& v, std::string_view layout) {
  if (isExact(v, Kind::Int) || isExact(v, Kind::Int32) || isExact(v, Kind::Int64))
    return convertTimestampToString(v.toInt(), layout);
  if (govalue::isTime(v)) return govalue::timeOf(v).Format(layout);
  if (isExact(v, Kind::Float64)) {
    double x = v.toFloat();
    if (x > 0 && x < 100000) {
      double days = std::trunc(x);
      // Round the time of day to the nearest second: serials such as 0.1 days
      // are 8639.999... seconds in binary and must not lose a second.
      int64_t secs = std::llround((x - days) * 86400);
      // For 45292.5 the days give 2024-01-01 and the half day adds 43200 seconds, which is noon. A
      // fraction that rounds up to 86400 seconds carries into the next day.
      gotime::Time base = serialEpoch().AddDate(0, 0, int64_t(days));
      return base.Add(gotime::Duration(secs * 1000000000LL)).UTC().Format(layout);
    }
    return govalue::fmt::toString(v);
  }
  // Strings are returned unchanged; the layout does not apply to them.
  if (isExact(v, Kind::String)) return std::string(v.str());
  return govalue::fmt::toString(v);
}

std::pair<gotime::Time, bool> TryParseTime(std::string_view s) {
  static constexpr std::string_view layouts[] = {
      "2006-01-02T15:04:05Z07:00",
      "2006-01-02T15:04:05.999999999Z07:00",
      "2006-01-02",
      "2006-01-02 15:04:05 -0700 MST",
  };
  // The first layout that parses wins; if none does, the caller gets a zero time and false.
  for (std::string_view layout : layouts) {
    auto r = gotime::Parse(layout, s);
    if (r.ok()) return {r.value, true};
  }
  return {gotime::Time(), false};
}

// Rewrites the pattern in one pass per token, so "YYYY-MM-DD HH:mm" becomes "2006-01-02 15:04".
// Long tokens must come before their single letters, or "MM" would turn into "11". Replacements
// are all digits, so later passes leave them alone. Case matters for M (month) and m (minute).
std::string ConvertDateFormat(std::string_view pattern) {
  static constexpr std::pair<std::string_view, std::string_view> steps[] = {
      {"YYYY", "2006"}, {"yyyy", "2006"}, {"YY", "06"}, {"yy", "06"}, {"MM", "01"}, {"mm", "04"},
      {"DD", "02"},     {"dd", "02"},     {"HH", "15"}, {"hh", "15"}, {"SS", "05"}, {"ss", "05"},
      {"M", "1"},       {"m", "4"},       {"D", "2"},   {"d", "2"},   {"H", "15"},  {"h", "15"},
      {"S", "5"},       {"s", "5"},
  };
  std::string s(pattern);
  for (auto [from, to] : steps) {
    std::string out;
    size_t i = 0;
    while (i < s.size()) {
      if (s.compare(i, from.size(), from) == 0) {
        out += to;
        i += from.size();
      } else {
        out += s[i++];
      }
    }
    s = std::move(out);
  }
  return s;
}

namespace {

// The order between kinds: nil, bool, number, string, time, then everything else.
int rankOf(const Value& v) {
  if (v.isNil()) return 0;
  if (isExact(v, Kind::Bool)) return 1;
  if (isBuiltinNumber(v)) return 2;
  if (isExact(v, Kind::String)) return 3;
  if (govalue::isTime(v)) return 4;
  return 5;
}

int cmp3(std::string_view a, std::string_view b) {
  int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

int CompareAny(const Value& a, const Value& b) {
  int ra = rankOf(a), rb = rankOf(b);
  // Across kinds the result is the distance of the ranks, nil against a string being -3, so
  // callers may rely only on its sign.
  if (ra != rb) return ra - rb;
  switch (ra) {
    case 0: return 0;
    case 2: {
      double x = builtinNumberAsFloat(a), y = builtinNumberAsFloat(b);
      return x < y ? -1 : (x > y ? 1 : 0);
    }
    case 3: return cmp3(a.str(), b.str());
    case 4: {
      const gotime::Time &x = govalue::timeOf(a), &y = govalue::timeOf(b);
      return x.Before(y) ? -1 : (x.After(y) ? 1 : 0);
    }
    // Bools also land here, and their texts put false before true.
    default: return cmp3(govalue::fmt::toString(a), govalue::fmt::toString(b));
  }
}

bool IsColorSupported() {
  const char* noColor = std::getenv("NO_COLOR");
  // An empty NO_COLOR counts as unset.
  if (noColor && *noColor) return false;
  const char* term = std::getenv("TERM");
  if (term && std::string_view(term) == "dumb") return false;
  return true;
}

int GetTerminalWidth() {
  struct winsize ws {};
  // The query fails when standard output is no terminal, for instance a pipe; that and a reported
  // width of zero both fall back to 80.
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_col < 1) return 80;
  return ws.ws_col;
}

}  // namespace moxela::internal
