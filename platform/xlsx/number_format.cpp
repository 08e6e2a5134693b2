// Renders numbers and texts through spreadsheet number format codes.
#include "platform/xlsx/number_format.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace platform::xlsx {

namespace {

// Turns a number or a text and a spreadsheet format code into the text a cell shows.
// formatNumber() splits the code into sections, picks one by condition or sign and hands it to the
// general, text, date or number renderer; the number renderer first parses its section into a
// NumberPattern and then branches to fraction, scientific or plain digits. formatText() does the
// same for texts with the section meant for them. No state is kept between calls. The scanners
// share takeLiteral(), so quoted and escaped text is recognised in the same way wherever a code is
// read.
const char* const kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};
// Indexed by DateParts::weekday, so Sunday has to stay at 0.
const char* const kDayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

std::string stripFractionZeros(std::string s) {
  // Without a point the zeros carry value: "100" must stay "100", while "1.500" becomes "1.5" and
  // "2.000" becomes "2".
  if (s.find('.') == std::string::npos) return s;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

// The format must take an int precision followed by a double, as "%.*f" does. Output is cut at 511
// characters; the largest double needs 309 digits before the point.
std::string printf_(const char* fmt, int precision, double v) {
  char buf[512];
  std::snprintf(buf, sizeof buf, fmt, precision, v);
  return buf;
}

// A magnitude rounded half away from zero at `decimals` places, as decimal digit strings. The value
// is first taken to 15 significant digits, as spreadsheets keep it, so 999999.995 rounds up.
struct Decimal {
  std::string intDigits;   // at least "0"
  std::string fracDigits;  // exactly `decimals` digits
};
Decimal roundDecimal(double a, int decimals) {
  Decimal d;
  // Zero has no leading digit to count from, so it is answered directly. Non-finite values get the
  // same zero digits.
  if (a == 0 || !std::isfinite(a)) {
    d.intDigits = "0";
    d.fracDigits.assign(size_t(decimals), '0');
    return d;
  }
  char buf[64];
  // One digit before the point and 14 after it make the 15 significant digits. 999999.995 prints
  // as 9.99999995000000e+05, which gives pointAt 6 and, with two decimals, keep 8.
  std::snprintf(buf, sizeof buf, "%.14e", a);
  std::string digits;
  for (const char* c = buf; *c && *c != 'e'; ++c)
    if (*c >= '0' && *c <= '9') digits.push_back(*c);
  int exp = std::atoi(std::strchr(buf, 'e') + 1);
  int pointAt = exp + 1;  // digits before the decimal point
  int keep = pointAt + decimals;
  // The value is below a tenth of the last place kept, so it rounds to zero: 0.004 with one
  // decimal has pointAt -2 and keep -1.
  if (keep < 0) {
    digits = "0";
    pointAt = 1;
  } else {
    if (keep < int(digits.size())) {
      // The first dropped digit decides alone. For 999999.995 it is the '5' at index 8, and the
      // carry then turns the eight nines before it into zeros.
      bool up = digits[size_t(keep)] >= '5';
      digits.resize(size_t(keep));
      for (int k = keep - 1; up && k >= 0; --k) {
        if (digits[size_t(k)] == '9') {
          digits[size_t(k)] = '0';
        } else {
          ++digits[size_t(k)];
          up = false;
        }
      }
      // The carry ran past the first digit, so a new one is needed: "00000000" becomes "100000000"
      // with pointAt 7, which reads 1000000.00. This also serves keep 0, where no digit is left:
      // 0.06 with one decimal becomes "1" and then 0.1.
      if (up) {
        digits.insert(digits.begin(), '1');
        ++pointAt;
      }
    }
    while (int(digits.size()) < pointAt + decimals) digits.push_back('0');
  }
  if (pointAt <= 0) {
    // Zeros fill the gap between the point and the first digit. 0.05 with two decimals has "5" and
    // pointAt -1, so two zeros give "005", split below into "0" and "05".
    digits.insert(0, size_t(-pointAt + 1), '0');
    pointAt = 1;
  }
  d.intDigits = digits.substr(0, size_t(pointAt));
  d.fracDigits = digits.substr(size_t(pointAt), size_t(decimals));
  while (int(d.fracDigits.size()) < decimals) d.fracDigits.push_back('0');
  // Leading zeros go but one digit stays, because allZero() and fillInteger() recognise a zero
  // integer part by the exact text "0".
  size_t nz = d.intDigits.find_first_not_of('0');
  d.intDigits = nz == std::string::npos ? "0" : d.intDigits.substr(nz);
  return d;
}

// Tells renderNumber() that nothing but zeros is left after rounding, so -0.004 in "0.00" prints
// without a minus.
bool allZero(const Decimal& d) {
  return d.intDigits == "0" && d.fracDigits.find_first_not_of('0') == std::string::npos;
}

// One section of a format code, split into what it prints.
struct Section {
  // Quotes and escapes stay in this text, so the renderers can still tell literals from
  // placeholders.
  std::string code;        // the section's text without colour and condition brackets
  bool hasCondition = false;
  // Two characters at most are written, so the third stays 0 and ends the string.
  char condOp[3] = {0, 0, 0};
  double condValue = 0;
};

bool conditionHolds(const Section& s, double v) {
  std::string_view op(s.condOp);
  double c = s.condValue;
  if (op == "<") return v < c;
  if (op == ">") return v > c;
  if (op == "=") return v == c;
  if (op == "<=") return v <= c;
  if (op == ">=") return v >= c;
  if (op == "<>") return v != c;
  // Reached for an unknown operator such as "=<", which therefore matches no value.
  return false;
}

// Splits the code at ";" outside quotes, escapes and brackets; lifts colours and conditions out.
std::vector<Section> splitSections(std::string_view code) {
  // Starts with one section, so even an empty code gives callers a valid first element.
  std::vector<Section> out(1);
  for (size_t i = 0; i < code.size(); ++i) {
    char c = code[i];
    Section& s = out.back();
    if (c == '"') {
      size_t end = code.find('"', i + 1);
      // An unclosed quote takes the rest of the code, semicolons included.
      if (end == std::string_view::npos) end = code.size() - 1;
      s.code.append(code.substr(i, end - i + 1));
      i = end;
    } else if (c == '\\' || c == '_' || c == '*') {
      // The next character is copied unseen, so an escaped semicolon does not start a new section.
      s.code.push_back(c);
      if (i + 1 < code.size()) s.code.push_back(code[++i]);
    } else if (c == '[') {
      size_t end = code.find(']', i);
      if (end == std::string_view::npos) end = code.size();
      std::string_view inner = code.substr(i + 1, end - i - 1);
      if (!inner.empty() && (inner[0] == '<' || inner[0] == '>' || inner[0] == '=')) {
        size_t k = 0;
        // Takes up to two operator characters; "[>=100]" gives ">=" and leaves "100" as the value
        // to compare with.
        while (k < inner.size() && k < 2 && (inner[k] == '<' || inner[k] == '>' || inner[k] == '=')) {
          s.condOp[k] = inner[k];
          ++k;
        }
        s.hasCondition = true;
        s.condValue = std::strtod(std::string(inner.substr(k)).c_str(), nullptr);
      } else if (!inner.empty() && (lower(inner[0]) == 'h' || lower(inner[0]) == 'm' || lower(inner[0]) == 's')) {
        s.code.append(code.substr(i, end - i + 1));  // elapsed time: [h], [mm], [ss]
      }  // colours and locale tags print nothing
      i = end;
    } else if (c == ';') {
      out.emplace_back();
    } else {
      s.code.push_back(c);
    }
  }
  return out;
}

// Picks the section for a number; `negate` is set when the section prints the magnitude only.
const Section& chooseSection(const std::vector<Section>& secs, double v, bool& useAbs) {
  useAbs = false;
  // Conditions count in the first two sections only. The returned reference points into secs, so
  // the vector must outlive its use.
  bool conditional = secs[0].hasCondition || (secs.size() > 1 && secs[1].hasCondition);
  if (conditional) {
    if (secs[0].hasCondition && conditionHolds(secs[0], v)) return secs[0];
    if (secs.size() > 1 && secs[1].hasCondition && conditionHolds(secs[1], v)) {
      useAbs = v < 0;
      return secs[1];
    }
    // Values that meet neither condition fall to the third section, or else to an unconditional
    // second one.
    if (secs.size() > 2) return secs[2];
    if (secs.size() > 1 && !secs[1].hasCondition) {
      useAbs = v < 0;
      return secs[1];
    }
    return secs[0];
  }
  if (secs.size() == 1) return secs[0];
  if (v < 0) {
    // The second section shows the sign through its own text, so it gets the magnitude: -5 under
    // "0;(0)" prints "(5)".
    useAbs = true;
    return secs[1];
  }
  // Zero has a section of its own only from three sections on; with two it shares the first with
  // the positive numbers.
  if (v == 0 && secs.size() > 2) return secs[2];
  return secs[0];
}

bool isGeneral(std::string_view s) {
  if (s.size() != 7) return false;
  const char* g = "general";
  for (size_t i = 0; i < 7; ++i)
    if (lower(s[i]) != g[i]) return false;
  return true;
}

// Literal text of a format piece: quotes, escapes, "_x" spacing and "*x" fills.
bool takeLiteral(std::string_view code, size_t& i, std::string& out) {
  // When this returns true, i rests on the last character consumed, so the caller's own ++i moves
  // on to the next piece. When it returns false, i and out are unchanged.
  char c = code[i];
  if (c == '"') {
    size_t end = code.find('"', i + 1);
    // An unclosed quote runs to the end; i then equals the size and ends the caller's loop.
    if (end == std::string_view::npos) end = code.size();
    out.append(code.substr(i + 1, end - i - 1));
    i = end;
    return true;
  }
  if (c == '\\') {
    if (i + 1 < code.size()) out.push_back(code[++i]);
    return true;
  }
  if (c == '_') {
    // The spacing is as wide as the named character in a cell; in plain text one space stands for
    // it, so "_)" prints " ".
    if (i + 1 < code.size()) ++i;
    out.push_back(' ');
    return true;
  }
  if (c == '*') {
    // A fill repeats a character to the column's width, which is not known here, so nothing is
    // printed.
    if (i + 1 < code.size()) ++i;
    return true;
  }
  return false;
}

// ---- dates and times ----

struct DateParts {
  int year = 1900, month = 1, day = 0, weekday = 0;
  int hour = 0, minute = 0, second = 0;
  double subsecond = 0;  // fraction of a second
};

// Converts days since 1970-01-01 to a Gregorian date. Years are counted from 1 March, which puts
// the leap day last, and in eras of 400 years, which have 146097 days each. The adjustment for
// negative z makes the division round down.
void civilFromDays(long long z, int& y, int& m, int& d) {
  z += 719468;
  long long era = (z >= 0 ? z : z - 146096) / 146097;
  unsigned doe = unsigned(z - era * 146097);
  unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long long yy = (long long)yoe + era * 400;
  unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Month 0 is March here. Day 0 gives doy 306 and mp 10, so the date is 1 January, and the year
  // moves from 1969 to 1970 because January and February belong to the next calendar year.
  unsigned mp = (5 * doy + 2) / 153;
  d = int(doy - (153 * mp + 2) / 5 + 1);
  m = int(mp < 10 ? mp + 3 : mp - 9);
  y = int(yy + (m <= 2));
}

// Serial day numbers: 1900 system counts 1900-01-01 as 1 and keeps the fictitious 1900-02-29 (60).
DateParts dateParts(double serial, bool date1904, int subsecondDigits) {
  DateParts p;
  long long days = (long long)std::floor(serial);
  double frac = serial - double(days);
  double scale = std::pow(10.0, subsecondDigits);
  // Rounded to the precision that will be shown before it is split, so a time just short of a full
  // minute carries into the minutes instead of showing a stale second.
  double secs = std::round(frac * 86400.0 * scale) / scale;
  // Rounding can reach midnight: 23:59:59.7 without decimals becomes 00:00:00 of the next day.
  if (secs >= 86400.0) {
    secs -= 86400.0;
    ++days;
  }
  long long whole = (long long)std::floor(secs);
  p.subsecond = secs - double(whole);
  p.hour = int(whole / 3600);
  p.minute = int(whole / 60 % 60);
  p.second = int(whole % 60);
  // Day 0 of the 1904 system is 1904-01-01, which is serial 1462 in the 1900 system; from here on
  // a single numbering is used.
  if (date1904) days += 1462;
  if (days == 0) {
    p.year = 1900, p.month = 1, p.day = 0, p.weekday = 6;  // serial 0 is a Saturday
    return p;
  }
  if (days == 60) {
    // No real date matches this serial, so civilFromDays() cannot produce it. Weekday 3 agrees
    // with the formula below: (60 + 6) % 7.
    p.year = 1900, p.month = 2, p.day = 29, p.weekday = 3;
    return p;
  }
  // Serial 61 becomes day 60 after 1899-12-31, which is 1900-03-01. The weekday below still uses
  // the unshifted serial and gives 4, a Thursday.
  long long d = days < 60 ? days : days - 1;  // past the fictitious leap day
  // 1899-12-31 is day 0 of the 1900 system; unix day of 1899-12-31 is -25568.
  civilFromDays(d - 25568, p.year, p.month, p.day);
  p.weekday = int((days + 6) % 7);  // serial 1 is a Sunday in the 1900 system's own calendar
  return p;
}

// The kind decides how the other fields are read: an 'e' token keeps its unit letter h, m or s in
// text. An 'm' token means month until renderDate() has looked at its neighbours.
struct DateToken {
  char kind;       // y m d h M(inute) s e(lapsed) a(mpm) l(iteral) f(raction of second)
  int width;       // letters in the token
  std::string text;  // literal text, or the AM/PM form
};

// The sign does not count towards the width, so -5 at width 2 gives "-05". Longer numbers are not
// cut.
std::string pad(long long v, int width) {
  std::string s = std::to_string(v < 0 ? -v : v);
  while (int(s.size()) < width) s.insert(s.begin(), '0');
  return v < 0 ? "-" + s : s;
}

bool isDateCode(std::string_view code) {
  for (size_t i = 0; i < code.size(); ++i) {
    char c = code[i];
    std::string skip;
    // Literals are skipped first, so the "d" in a code like 0 "days" does not make it a date.
    if (takeLiteral(code, i, skip)) continue;
    char l = lower(c);
    if (l == 'y' || l == 'd' || l == 'h' || l == 's' || l == 'm') return true;
    if (c == '[' && i + 1 < code.size()) {
      char n = lower(code[i + 1]);
      if (n == 'h' || n == 'm' || n == 's') return true;
    }
    if ((l == 'a') && (code.substr(i, 5) == "AM/PM" || code.substr(i, 5) == "am/pm" || code.substr(i, 3) == "A/P" ||
                       code.substr(i, 3) == "a/p"))
      return true;
  }
  return false;
}

// Works in three passes: cut the code into tokens, settle which "m" tokens are minutes, then
// print. The value is split in between, because its rounding depends on the number of second
// decimals found in the first pass.
std::string renderDate(std::string_view code, double v, bool date1904) {
  std::vector<DateToken> toks;
  bool ampm = false;
  int subDigits = 0;
  for (size_t i = 0; i < code.size(); ++i) {
    char c = code[i];
    std::string lit;
    if (takeLiteral(code, i, lit)) {
      toks.push_back({'l', 0, lit});
      continue;
    }
    char l = lower(c);
    if (c == '[') {
      size_t end = code.find(']', i);
      // Colours, locale tags and conditions were removed by splitSections(), so a bracket left
      // here holds an elapsed-time unit.
      std::string_view inner = code.substr(i + 1, end - i - 1);
      toks.push_back({'e', int(inner.size()), std::string(1, lower(inner[0]))});
      i = end;
      continue;
    }
    if (code.substr(i, 5) == "AM/PM" || code.substr(i, 5) == "am/pm") {
      toks.push_back({'a', 5, ""});
      ampm = true;
      i += 4;
      continue;
    }
    if (code.substr(i, 3) == "A/P" || code.substr(i, 3) == "a/p") {
      toks.push_back({'a', 3, std::string(1, c)});
      ampm = true;
      i += 2;
      continue;
    }
    if (l == 'y' || l == 'm' || l == 'd' || l == 'h' || l == 's') {
      size_t j = i;
      while (j < code.size() && lower(code[j]) == l) ++j;
      toks.push_back({l, int(j - i), ""});
      i = j - 1;
      continue;
    }
    // A point counts as decimals only directly after a seconds token; elsewhere it is a literal.
    // "mmss.0" gives one decimal.
    if (c == '.' && i + 1 < code.size() && code[i + 1] == '0' && !toks.empty() &&
        (toks.back().kind == 's' || (toks.back().kind == 'e' && toks.back().text == "s"))) {
      size_t j = i + 1;
      while (j < code.size() && code[j] == '0') ++j;
      subDigits = int(j - i - 1);
      toks.push_back({'f', subDigits, ""});
      i = j - 1;
      continue;
    }
    toks.push_back({'l', 0, std::string(1, c)});
  }
  // An "m" right after an hour or right before a second is minutes.
  for (size_t k = 0; k < toks.size(); ++k) {
    // Three or more letters name a month, whatever stands next to them.
    if (toks[k].kind != 'm' || toks[k].width > 2) continue;
    bool minute = false;
    // Literals are passed over, so the nearest real token decides. In "m/d/yy h:mm" the first "m"
    // has a "d" after it and stays a month, while "mm" follows an "h" and becomes minutes.
    for (size_t b = k; b-- > 0;) {
      if (toks[b].kind == 'l') continue;
      minute = toks[b].kind == 'h' || (toks[b].kind == 'e' && toks[b].text == "h");
      break;
    }
    for (size_t a = k + 1; !minute && a < toks.size(); ++a) {
      if (toks[a].kind == 'l') continue;
      minute = toks[a].kind == 's' || (toks[a].kind == 'e' && toks[a].text == "s");
      break;
    }
    if (minute) toks[k].kind = 'M';
  }
  DateParts p = dateParts(v, date1904, subDigits);
  // Rounded like the time in dateParts(), so elapsed hours carry together with the minutes and
  // seconds beside them.
  double totalSecs = std::round(v * 86400.0 * std::pow(10.0, subDigits)) / std::pow(10.0, subDigits);
  std::string out;
  for (const DateToken& t : toks) {
    switch (t.kind) {
      case 'l': out += t.text; break;
      // One or two letters print the last two digits of the year, three or more the full year.
      case 'y': out += t.width <= 2 ? pad(p.year % 100, 2) : pad(p.year, 4); break;
      case 'm':
        // Five letters give the initial alone; four, or more than five, give the full name.
        if (t.width == 1) out += std::to_string(p.month);
        else if (t.width == 2) out += pad(p.month, 2);
        else if (t.width == 3) out += std::string(kMonthNames[p.month - 1]).substr(0, 3);
        else if (t.width == 5) out += kMonthNames[p.month - 1][0];
        else out += kMonthNames[p.month - 1];
        break;
      case 'd':
        if (t.width == 1) out += std::to_string(p.day);
        else if (t.width == 2) out += pad(p.day, 2);
        else if (t.width == 3) out += std::string(kDayNames[p.weekday]).substr(0, 3);
        else out += kDayNames[p.weekday];
        break;
      case 'h': {
        int h = p.hour;
        // On the 12-hour clock both midnight and noon read 12, and 13 becomes 1.
        if (ampm) h = h % 12 == 0 ? 12 : h % 12;
        out += t.width >= 2 ? pad(h, 2) : std::to_string(h);
        break;
      }
      case 'M': out += t.width >= 2 ? pad(p.minute, 2) : std::to_string(p.minute); break;
      case 's': out += t.width >= 2 ? pad(p.second, 2) : std::to_string(p.second); break;
      case 'f': {
        // The subsecond was already rounded to this many digits, so llround() just clears binary
        // noise.
        std::string digits = pad((long long)std::llround(p.subsecond * std::pow(10.0, t.width)), t.width);
        out += "." + digits;
        break;
      }
      case 'e': {
        double unit = t.text == "h" ? 3600 : t.text == "m" ? 60 : 1;
        // Whole days are included: 1.5 is 129600 seconds and prints 36 for "[h]".
        long long n = (long long)std::floor(std::floor(totalSecs) / unit);
        out += pad(n, t.width);
        break;
      }
      case 'a':
        if (t.width == 5) out += p.hour < 12 ? "AM" : "PM";
        else out += p.hour < 12 ? (t.text == "a" ? "a" : "A") : (t.text == "a" ? "p" : "P");
        break;
    }
  }
  return out;
}

// ---- numbers ----

std::string groupThousands(const std::string& digits) {
  std::string out;
  int n = int(digits.size());
  for (int i = 0; i < n; ++i) {
    out.push_back(digits[i]);
    // A comma follows a digit when the number of digits after it is a multiple of three: "1234567"
    // gets one after the 1 and one after the 4.
    if ((n - i - 1) % 3 == 0 && i != n - 1) out.push_back(',');
  }
  return out;
}

// Fills integer placeholders (0 # ?) from the right with the digits, literals kept in place.
std::string fillInteger(std::string_view pattern, const std::string& digits, bool thousands) {
  // A zero integer part supplies no digits, so "#" prints nothing for it while "0" still prints a
  // zero.
  std::string d = digits == "0" ? "" : digits;
  std::vector<std::string> pieces;  // rendered right to left
  int di = int(d.size()) - 1;
  int placeholders = 0;
  for (char c : pattern)
    if (c == '0' || c == '#' || c == '?') ++placeholders;
  std::string out;
  int seen = 0;
  std::string_view p = pattern;
  for (size_t k = p.size(); k-- > 0;) {
    char c = p[k];
    if (c == '0' || c == '#' || c == '?') {
      ++seen;
      if (di >= 0) {
        // Digits beyond the pattern must not be lost: "15551234" in "000-0000" gives "1555-1234",
        // with "15" going into the first placeholder.
        if (seen == placeholders) {  // the leftmost placeholder takes the remaining digits
          out.insert(0, d.substr(0, size_t(di) + 1));
          di = -1;
        } else {
          out.insert(out.begin(), d[size_t(di--)]);
        }
      } else if (c == '0') {
        // The digits have run out: "0" pads with a zero, "?" with a space and "#" with nothing, so
        // 7 in "00" gives "07".
        out.insert(out.begin(), '0');
      } else if (c == '?') {
        out.insert(out.begin(), ' ');
      }
    } else {
      out.insert(0, 1, c);
    }
  }
  if (thousands) {
    // Regroup the run of digits (separators in the pattern only switch grouping on).
    std::string digitsOnly, rest;
    size_t start = out.find_first_of("0123456789");
    size_t end = out.find_last_of("0123456789");
    if (start != std::string::npos) {
      std::string run = out.substr(start, end - start + 1);
      // Grouping applies to an unbroken run only; digits with a literal between them stay as they
      // are laid out.
      bool plain = run.find_first_not_of("0123456789") == std::string::npos;
      if (plain) out = out.substr(0, start) + groupThousands(run) + out.substr(end + 1);
    }
  }
  return out;
}

// Filled by parseNumberPattern(). numer, denom, fracInt and fracSep are set from the code only
// when fraction is true; a pattern with a fraction is drawn from them and not from intPart.
struct NumberPattern {
  std::string intPart, fracPart, expPart;
  std::string prefix, suffix;  // literal text around the digits
  bool hasDot = false, thousands = false, exp = false, expPlus = false;
  // Each percent sign multiplies the value by 100 and each scaling comma divides it by 1000,
  // before any rounding.
  int percents = 0, scaleCommas = 0;
  bool fraction = false;
  std::string numer, denom, fracInt;  // fraction placeholders
  std::string fracSep = " ";
};

std::string renderFraction(const NumberPattern& np, double v) {
  bool neg = v < 0;
  double a = std::fabs(v);
  // Without a whole-number placeholder nothing is split off, so 2.5 in "?/?" becomes 5/2.
  double wholeValue = np.fracInt.empty() ? 0 : std::floor(a);
  double rest = a - wholeValue;
  std::string wholeDigits = roundDecimal(wholeValue, 0).intDigits;
  long long num = 0, den = 1;
  // Possible only when no whole part was split off. Returning here keeps the products below within
  // the range of long long.
  if (rest >= 1e15) return (neg ? "-" : "") + roundDecimal(a, 0).intDigits + "/1";
  // A written denominator is kept and not reduced: 0.3 in "# ?/8" is 2.4 eighths and prints 2/8.
  bool fixedDen = !np.denom.empty() && np.denom.find_first_not_of("0123456789") == std::string::npos;
  if (fixedDen) {
    den = std::atoll(np.denom.c_str());
    num = std::llround(rest * double(den));
  } else {
    // The number of placeholders bounds the denominator: one allows up to 9, two up to 99.
    long long maxDen = 1;
    for (size_t i = 0; i < np.denom.size(); ++i) maxDen *= 10;
    maxDen -= 1;
    if (maxDen < 1) maxDen = 1;
    // Best rational approximation with a bounded denominator (Stern-Brocot walk).
    double best = 2;
    // Tries the denominators in rising order and accepts one only for a clear gain, so the
    // smallest wins: 0.5 gives 1/2 and not 2/4. The margin keeps rounding noise from counting as a
    // gain.
    for (long long q = 1; q <= maxDen; ++q) {
      long long p = std::llround(rest * double(q));
      double err = std::fabs(rest - double(p) / double(q));
      if (err < best - 1e-12) {
        best = err;
        num = p;
        den = q;
      }
    }
  }
  // The fraction rounded up to a whole: 2.99 in "# ?/?" comes out as 1/1, so the whole part
  // becomes 3 and the fraction disappears.
  if (num == den && !np.fracInt.empty()) {
    wholeDigits = roundDecimal(wholeValue + 1, 0).intDigits;
    num = 0;
  }
  std::string out = neg ? "-" : "";
  if (num == 0 && !np.fracInt.empty()) {
    // The missing fraction is replaced by as many spaces, so whole numbers line up with fractions
    // in a column: 3 in "# ?/?" is "3" and four spaces.
    size_t width = np.numer.size() + np.denom.size() + 1 + np.fracSep.size();
    return out + wholeDigits + std::string(width, ' ');
  }
  std::string wholeText = wholeDigits;
  // A zero whole part shows only for a "0" placeholder: 0.5 is " 1/2" in "# ?/?" and "0 1/2" in "0
  // ?/?". back() is valid only when fracInt is not empty.
  if (wholeDigits == "0") wholeText = np.fracInt.back() == '0' ? "0" : "";
  // Without a whole-number part the fraction is improper: the numerator holds everything.
  std::string n = std::to_string(num);
  // Numerators are padded on the left and chosen denominators on the right, which keeps the
  // slashes in line.
  std::string d = std::to_string(den);
  while (n.size() < np.numer.size()) n.insert(n.begin(), ' ');
  while (!fixedDen && d.size() < np.denom.size()) d.push_back(' ');
  if (!np.fracInt.empty()) out += wholeText + np.fracSep;
  return out + n + "/" + d;
}

std::string renderScientific(const NumberPattern& np, double v) {
  bool neg = v < 0;
  double a = std::fabs(v);
  int intDigits = 0;
  for (char c : np.intPart)
    if (c == '0' || c == '#' || c == '?') ++intDigits;
  int fracDigits = 0;
  for (char c : np.fracPart)
    if (c == '0' || c == '#' || c == '?') ++fracDigits;
  int e = a == 0 ? 0 : int(std::floor(std::log10(a)));
  int step = intDigits > 1 ? intDigits : 1;
  // Several integer placeholders that do not begin with "0" tie the exponent to multiples of their
  // count. In "##0.0E+0" the step is 3, so 12345 prints 12.3E+3.
  bool engineering = intDigits > 1 && np.intPart.find('0') != 0;
  // Rounds towards the lower multiple for negative exponents too: -4 becomes -6, so 0.00012 prints
  // 120.0E-6.
  if (engineering) e = int(std::floor(double(e) / step)) * step;
  else e = e - (intDigits > 0 ? 0 : 0);
  double mant = a == 0 ? 0 : a / std::pow(10.0, e);
  std::string m = printf_("%.*f", fracDigits, mant);
  // Rounding may add a digit: 9.999 with two decimals prints "10.00", so the exponent goes up by
  // one and the mantissa becomes 1.00.
  if (a != 0 && !engineering && std::atof(m.c_str()) >= 10.0) {
    ++e;
    m = printf_("%.*f", fracDigits, a / std::pow(10.0, e));
  }
  // The same carry in steps: 999.96 in "##0.0E+0" rounds to 1000.0 and is redone as 1.0E+3.
  if (engineering && std::atof(m.c_str()) >= std::pow(10.0, step)) {
    e += step;
    m = printf_("%.*f", fracDigits, a / std::pow(10.0, e));
  }
  std::string exp = std::to_string(e < 0 ? -e : e);
  int expDigits = int(np.expPart.size());
  while (int(exp.size()) < expDigits) exp.insert(exp.begin(), '0');
  // "E-" in the code shows a sign for negative exponents only, "E+" for all of them.
  std::string sign = e < 0 ? "-" : (np.expPlus ? "+" : "");
  return (neg ? "-" : "") + np.prefix + m + "E" + sign + exp + np.suffix;
}

NumberPattern parseNumberPattern(std::string_view code) {
  // Reads the code once from left to right. Text before the first placeholder goes to the prefix
  // and text after the digits to the suffix.
  NumberPattern np;
  // Locate the digit area: from the first placeholder to the last.
  std::string body;  // code with literals resolved into \x escapes for positional handling
  enum { Before, Int, Frac, Exp, After } where = Before;
  bool sawDigit = false;
  for (size_t i = 0; i < code.size(); ++i) {
    char c = code[i];
    std::string lit;
    if (takeLiteral(code, i, lit)) {
      // A literal belongs to the digits only when a placeholder follows at once; otherwise it ends
      // the digit area, and later placeholders are taken as plain text.
      if (where == Int && sawDigit && i + 1 < code.size() &&
          std::string_view("0#?").find(code[i + 1]) != std::string_view::npos && !np.fraction) {
        np.intPart += lit;  // literals inside the integer digits (e.g. phone-number layouts)
      } else {
        (where == Before ? np.prefix : np.suffix) += lit;
        if (where != Before) where = After;
      }
      continue;
    }
    if (c == '%') {
      ++np.percents;
      (where == Before ? np.prefix : np.suffix).push_back('%');
      continue;
    }
    if (c == '0' || c == '#' || c == '?') {
      sawDigit = true;
      if (where == Before || where == Int) {
        where = Int;
        np.intPart.push_back(c);
      } else if (where == Frac) {
        np.fracPart.push_back(c);
      } else if (where == Exp) {
        np.expPart.push_back(c);
      } else {
        np.suffix.push_back(c);
      }
      continue;
    }
    if (c == '.' && (where == Before || where == Int)) {
      np.hasDot = true;
      where = Frac;
      continue;
    }
    if (c == ',' && (where == Int || where == Frac || where == Before)) {
      // Grouping when a placeholder follows, scaling when it trails the digits.
      size_t j = i;
      while (j < code.size() && code[j] == ',') ++j;
      // "#,##0" switches grouping on, while the commas of "0,," have no placeholder after them and
      // count as two scalings, so 12345678 prints 12.
      bool placeholderFollows = j < code.size() && std::string_view("0#?").find(code[j]) != std::string_view::npos;
      if (placeholderFollows && where != Frac) np.thousands = true;
      else if (!placeholderFollows) np.scaleCommas += int(j - i);
      i = j - 1;
      continue;
    }
    // A sign must follow and a digit must come before; any other "E" is ordinary text.
    if ((c == 'E' || c == 'e') && i + 1 < code.size() && (code[i + 1] == '+' || code[i + 1] == '-') && sawDigit) {
      np.exp = true;
      np.expPlus = code[i + 1] == '+';
      where = Exp;
      ++i;
      continue;
    }
    if (c == '/' && sawDigit && where == Int) {
      np.fraction = true;
      // Integer part is the placeholder group before the last space; numerator the group right before "/".
      std::string ip = np.intPart;
      size_t sp = ip.find_last_of(' ');
      // Splits the digits read so far at their last separator: "# ?" gives the whole part "#", the
      // separator " " and the numerator "?". With no separator everything is the numerator.
      size_t lastGroupStart = ip.find_last_not_of("0#?");
      if (lastGroupStart == std::string::npos) {
        np.numer = ip;
      } else {
        np.numer = ip.substr(lastGroupStart + 1);
        np.fracInt = ip.substr(0, lastGroupStart);
        np.fracSep = ip.substr(lastGroupStart, 1);
        // Further separators are removed, so a non-empty fracInt ends in a placeholder, which
        // renderFraction() reads with back().
        while (!np.fracInt.empty() && std::string_view("0#?").find(np.fracInt.back()) == std::string_view::npos)
          np.fracInt.pop_back();
      }
      (void)sp;
      size_t j = i + 1;
      while (j < code.size() && std::string_view("0123456789#?").find(code[j]) != std::string_view::npos) ++j;
      np.denom = std::string(code.substr(i + 1, j - i - 1));
      i = j - 1;
      where = After;
      continue;
    }
    if (where == Int && sawDigit && i + 1 < code.size() &&
        std::string_view("0#?").find(code[i + 1]) != std::string_view::npos) {
      np.intPart.push_back(c);  // separators such as "-" or " " between digit groups
      continue;
    }
    (where == Before ? np.prefix : np.suffix).push_back(c);
    if (where != Before) where = After;
  }
  return np;
}

std::string renderNumber(std::string_view code, double v, bool showSign) {
  NumberPattern np = parseNumberPattern(code);
  // A section without digits, such as a quoted word for zero, prints its text alone, with neither
  // value nor sign.
  if (np.intPart.empty() && np.fracPart.empty() && !np.hasDot) {
    std::string out = np.prefix + np.suffix;
    return out;
  }
  // Scaled before rounding, so 0.125 in "0%" becomes 12.5 and prints 13%.
  for (int k = 0; k < np.percents; ++k) v *= 100;
  for (int k = 0; k < np.scaleCommas; ++k) v /= 1000;
  if (np.fraction) {
    std::string f = renderFraction(np, showSign ? v : std::fabs(v));
    return np.prefix + f + np.suffix;
  }
  if (np.exp) return renderScientific(np, showSign ? v : std::fabs(v));
  bool neg = v < 0;
  double a = std::fabs(v);
  int fracDigits = int(np.fracPart.size());
  Decimal rounded = roundDecimal(a, fracDigits);
  const std::string& intDigits = rounded.intDigits;
  std::string fracText = rounded.fracDigits;
  // Trailing optional digits: '#' drops zeros, '?' turns them into spaces.
  for (int k = fracDigits - 1; k >= 0; --k) {
    // Works from the right and stops at the first digit that must show: 1.5 in "0.0##" goes from
    // "500" to "5", while 2 keeps the "0" its placeholder demands.
    if (fracText[size_t(k)] != '0') break;
    if (np.fracPart[size_t(k)] == '#') fracText.erase(size_t(k), 1);
    else if (np.fracPart[size_t(k)] == '?') fracText[size_t(k)] = ' ';
    else break;
  }
  std::string intText = fillInteger(np.intPart, intDigits, np.thousands);
  std::string out = intText;
  // The point stays even when the optional decimals are gone, so 2 in "0.##" prints "2.".
  if (np.hasDot) out += "." + fracText;
  // A value that rounds to zero shows no sign.
  std::string sign = (neg && showSign && !allZero(rounded)) ? "-" : "";
  return sign + np.prefix + out + np.suffix;
}

}  // namespace

std::string_view builtinFormatCode(int id) {
  // Ids without an entry, 5 for instance, fall back to General.
  switch (id) {
    case 0: return "General";
    case 1: return "0";
    case 2: return "0.00";
    case 3: return "#,##0";
    case 4: return "#,##0.00";
    case 9: return "0%";
    case 10: return "0.00%";
    case 11: return "0.00E+00";
    case 12: return "# ?/?";
    case 13: return "# ?" "?/?" "?";
    // Split into pieces because two question marks and a slash in a row form a trigraph; the
    // compiler joins the pieces again.
    case 14: return "m/d/yy";
    case 15: return "d-mmm-yy";
    case 16: return "d-mmm";
    case 17: return "mmm-yy";
    case 18: return "h:mm AM/PM";
    case 19: return "h:mm:ss AM/PM";
    case 20: return "h:mm";
    case 21: return "h:mm:ss";
    case 22: return "m/d/yy h:mm";
    case 37: return "#,##0 ;(#,##0)";
    case 38: return "#,##0 ;[Red](#,##0)";
    case 39: return "#,##0.00;(#,##0.00)";
    case 40: return "#,##0.00;[Red](#,##0.00)";
    case 45: return "mm:ss";
    case 46: return "[h]:mm:ss";
    case 47: return "mmss.0";
    case 48: return "##0.0E+0";
    case 49: return "@";
    default: return "General";
  }
}

// Aims at 11 characters, or 12 with a minus sign: whole numbers below 1e11 in full, then fixed
// notation, and scientific notation when that does not fit or would lose digits.
std::string formatGeneral(double v) {
  if (std::isnan(v)) return "#NUM!";
  if (std::isinf(v)) return v > 0 ? "#DIV/0!" : "-#DIV/0!";
  if (v == 0) return "0";
  double a = std::fabs(v);
  if (a < 1e11 && std::floor(a) == a) return printf_("%.*f", 0, v);
  int e = int(std::floor(std::log10(a)));
  size_t limit = v < 0 ? 12 : 11;
  if (e >= 0 && e <= 10) {
    // The decimals shrink as the integer part grows: 3.14159265358 has e 0 and prints 3.141592654,
    // while 1234.56789012 has e 3, gets six decimals and prints 1234.56789.
    std::string s = stripFractionZeros(printf_("%.*f", e >= 9 ? 10 - e : 9 - e, v));
    if (s.size() <= limit) return s;
  } else if (e < 0) {
    std::string s = stripFractionZeros(printf_("%.*f", 9, v));
    std::string sig = s.substr(s.find_first_of("123456789") == std::string::npos ? s.size()
                                                                               : s.find_first_of("123456789"));
    if (s.size() <= limit && !sig.empty()) {
      // Keep fixed notation only when it loses no digit that scientific notation would show.
      std::string sci = printf_("%.*E", 5, a);
      std::string mant = stripFractionZeros(sci.substr(0, sci.find('E')));
      size_t sigDigits = 0;
      for (char c : mant)
        if (c >= '0' && c <= '9') ++sigDigits;
      // 0.00012345 keeps five digits either way and stays fixed. 0.00001234567 would show 12346
      // against 1.23457, five digits against six, so it goes to scientific notation.
      if (sig.size() >= sigDigits) return s;
    }
  }
  std::string sci = printf_("%.*E", 5, v);
  size_t epos = sci.find('E');
  std::string mant = stripFractionZeros(sci.substr(0, epos));
  std::string exp = sci.substr(epos + 1);
  char sign = exp[0];
  // The exponent keeps at least two digits, and three when it needs them.
  std::string digits = exp.substr(1);
  while (digits.size() > 2 && digits[0] == '0') digits.erase(0, 1);
  return mant + "E" + sign + digits;
}

std::string formatNumber(std::string_view code, double value, bool date1904) {
  if (code.empty() || isGeneral(code)) return formatGeneral(value);
  std::vector<Section> secs = splitSections(code);
  bool useAbs = false;
  const Section& s = chooseSection(secs, value, useAbs);
  // A section can be General on its own, for instance behind a condition, so this is checked again
  // after the choice.
  if (isGeneral(s.code)) return (useAbs ? formatGeneral(std::fabs(value)) : formatGeneral(value));
  double v = useAbs ? std::fabs(value) : value;
  // A number under a text section is first written in General form and then placed where "@"
  // stands.
  if (s.code.find('@') != std::string::npos && s.code.find_first_of("0#?") == std::string::npos)
    return formatText(s.code, formatGeneral(v));
  if (isDateCode(s.code)) {
    // Negative serials have no date, so the original value is shown in General form.
    if (v < 0) return formatGeneral(value);
    return renderDate(s.code, v, date1904);
  }
  // A negative value in a section chosen by sign prints its sign through the section's own text.
  return renderNumber(s.code, v, !useAbs);
}

std::string formatText(std::string_view code, std::string_view text) {
  std::vector<Section> secs = splitSections(code);
  const Section* s = nullptr;
  // Texts use the fourth section, or a single section that contains "@"; with any other code they
  // pass through unchanged.
  if (secs.size() >= 4) s = &secs[3];
  else if (secs.size() == 1 && secs[0].code.find('@') != std::string::npos) s = &secs[0];
  if (!s) return std::string(text);
  std::string out;
  std::string_view c = s->code;
  for (size_t i = 0; i < c.size(); ++i) {
    if (takeLiteral(c, i, out)) continue;
    if (c[i] == '@') out.append(text);
    else out.push_back(c[i]);
  }
  return out;
}

}  // namespace platform::xlsx
