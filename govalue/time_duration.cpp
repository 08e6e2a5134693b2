// Duration's text form, parser, rounding and unit conversions.
#include "govalue/time_duration.h"

#include "govalue/time_text.h"

namespace govalue::gotime {

namespace {

// Writes the low prec digits of v as a fraction (trailing zeros dropped) before position w.
int FormatFraction(char* buf, int w, uint64_t& v, int prec) {
  // Trailing zeros are skipped until the first non-zero digit; from then on inner zeros are kept.
  // With v = 1500 and prec = 3 this writes ".5" and leaves v = 1, the whole part the caller prints
  // next.
  bool print = false;
  for (int i = 0; i < prec; ++i) {
    uint64_t digit = v % 10;
    print = print || digit != 0;
    if (print) buf[--w] = static_cast<char>('0' + digit);
    v /= 10;
  }
  if (print) buf[--w] = '.';
  return w;
}

// Same backward convention as FormatFraction: the digits end just before w, and the new start is
// returned. Zero needs its own branch, since the loop would write nothing for it.
int FormatInteger(char* buf, int w, uint64_t v) {
  if (v == 0) {
    buf[--w] = '0';
    return w;
  }
  while (v > 0) {
    buf[--w] = static_cast<char>('0' + v % 10);
    v /= 10;
  }
  return w;
}

// Doubling in unsigned arithmetic keeps x + x from overflowing, provided neither value is
// negative. An exact half is not less, so Round moves it away from zero.
bool LessThanHalf(Duration x, Duration y) {
  return static_cast<uint64_t>(x.ns) + static_cast<uint64_t>(x.ns) < static_cast<uint64_t>(y.ns);
}

std::string InvalidDuration(std::string_view original) {
  return "time: invalid duration " + detail::Quote(original);
}

std::optional<uint64_t> UnitNanoseconds(std::string_view unit) {
  if (unit == "ns") return 1;
  // Both Unicode spellings of the prefix are accepted: the micro sign U+00B5 and the Greek letter
  // mu U+03BC.
  if (unit == "us" || unit == "\xC2\xB5s" || unit == "\xCE\xBCs") return 1000;
  if (unit == "ms") return 1000000;
  if (unit == "s") return 1000000000;
  if (unit == "m") return 60ull * 1000000000;
  if (unit == "h") return 3600ull * 1000000000;
  return std::nullopt;
}

}  // namespace

// Whole seconds and the remainder are converted separately, because a large ns count does not fit
// a double exactly. Both parts carry the same sign: -1500000000 gives -1 + -0.5.
double Duration::Seconds() const {
  int64_t sec = ns / Second.ns;
  int64_t nsec = ns % Second.ns;
  return static_cast<double>(sec) + static_cast<double>(nsec) / 1e9;
}

double Duration::Minutes() const {
  int64_t min = ns / Minute.ns;
  int64_t nsec = ns % Minute.ns;
  return static_cast<double>(min) + static_cast<double>(nsec) / (60 * 1e9);
}

double Duration::Hours() const {
  int64_t hour = ns / Hour.ns;
  int64_t nsec = ns % Hour.ns;
  return static_cast<double>(hour) + static_cast<double>(nsec) / (60 * 60 * 1e9);
}

// The text is built from the end of buf towards its front. The longest result,
// "-2562047h47m16.854775808s", takes 25 characters, so 32 are enough.
std::string Duration::String() const {
  char buf[32];
  int w = sizeof buf;
  uint64_t u = static_cast<uint64_t>(ns);
  bool negative = ns < 0;
  // Negating in unsigned form also gives the right magnitude for INT64_MIN, which has no positive
  // int64_t counterpart.
  if (negative) u = 0 - u;

  if (u < static_cast<uint64_t>(Second.ns)) {
    int prec = 0;
    buf[--w] = 's';
    if (u == 0) return "0s";
    if (u < static_cast<uint64_t>(Microsecond.ns)) {
      prec = 0;
      buf[--w] = 'n';
    } else if (u < static_cast<uint64_t>(Millisecond.ns)) {
      prec = 3;
      buf[--w] = '\xB5';  // "µ" in UTF-8, written backwards
      buf[--w] = '\xC2';
    } else {
      prec = 6;
      buf[--w] = 'm';
    }
    w = FormatFraction(buf, w, u, prec);
    w = FormatInteger(buf, w, u);
  } else {
    // With 3723500000000 ns the fraction step writes ".5" and leaves 3723 seconds, which become
    // 3s, 2m and 1h: "1h2m3.5s". Once a larger unit is present the smaller ones are written even
    // when zero, so one hour is "1h0m0s".
    buf[--w] = 's';
    w = FormatFraction(buf, w, u, 9);
    w = FormatInteger(buf, w, u % 60);
    u /= 60;
    if (u > 0) {
      buf[--w] = 'm';
      w = FormatInteger(buf, w, u % 60);
      u /= 60;
      if (u > 0) {
        buf[--w] = 'h';
        w = FormatInteger(buf, w, u);
      }
    }
  }
  if (negative) buf[--w] = '-';
  return std::string(buf + w, sizeof buf - w);
}

// The remainder has the sign of ns, so the result moves towards zero: -7 with m = 5 gives -5. The
// early return also avoids dividing by zero.
Duration Duration::Truncate(Duration m) const {
  if (m.ns <= 0) return *this;
  return Duration(ns - ns % m.ns);
}

Duration Duration::Round(Duration m) const {
  if (m.ns <= 0) return *this;
  Duration r(ns % m.ns);
  // For negative values r becomes the distance to the multiple nearer zero. With -25 and m = 10, r
  // is 5, not less than half, so the result is -25 - 10 + 5 = -30.
  if (ns < 0) {
    r = -r;
    if (LessThanHalf(r, m)) return *this + r;
    Duration d1 = *this - m + r;
    // Duration arithmetic wraps, so a result that is not below the starting value has passed the
    // minimum and is saturated. The positive branch mirrors this check.
    if (d1 < *this) return d1;
    return MinDuration;
  }
  if (LessThanHalf(r, m)) return *this - r;
  Duration d1 = *this + m - r;
  if (d1 > *this) return d1;
  return MaxDuration;
}

Duration Duration::Abs() const {
  if (ns >= 0) return *this;
  if (ns == MinDuration.ns) return MaxDuration;
  return Duration(-ns);
}

// Each pass of the loop takes one number and its unit and adds the nanoseconds to an unsigned
// total; the sign is applied at the end. A failure returns a zero Duration with the error text.
Result<Duration> ParseDuration(std::string_view text) {
  // [-+]?([0-9]*(\.[0-9]*)?[a-z]+)+
  const std::string_view original = text;
  uint64_t total = 0;
  bool negative = false;
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  // Zero is the one number accepted without a unit, also as "+0" or "-0", because the sign is
  // already removed.
  if (text == "0") return {};
  if (text.empty()) return {Duration{}, InvalidDuration(original)};

  // 2^63 is the magnitude of MinDuration, one more than a positive result may reach, so positive
  // totals get a stricter check at the end.
  constexpr uint64_t kLimit = uint64_t{1} << 63;
  while (!text.empty()) {
    if (!(text[0] == '.' || (text[0] >= '0' && text[0] <= '9'))) {
      return {Duration{}, InvalidDuration(original)};
    }
    size_t before = text.size();
    auto whole = detail::ReadLeadingInt(text);
    if (!whole) return {Duration{}, InvalidDuration(original)};
    uint64_t v = whole->value;
    text = whole->rest;
    bool digits_before = before != text.size();

    // The fraction keeps as many digits as fit; later ones only lose precision.
    uint64_t f = 0;
    double scale = 1;
    bool digits_after = false;
    if (!text.empty() && text[0] == '.') {
      text.remove_prefix(1);
      size_t i = 0;
      bool overflow = false;
      for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (overflow) continue;
        // This keeps f * 10 from overflowing. Further digits are still consumed but change neither
        // f nor scale, so f / scale stays the fraction's value.
        if (f > (kLimit - 1) / 10) {
          overflow = true;
          continue;
        }
        uint64_t y = f * 10 + static_cast<uint64_t>(text[i] - '0');
        if (y > kLimit) {
          overflow = true;
          continue;
        }
        f = y;
        scale *= 10;
      }
      digits_after = i > 0;
      text.remove_prefix(i);
    }
    // Digits on one side of the point are enough: ".5s" and "5.s" pass, ".s" does not.
    if (!digits_before && !digits_after) return {Duration{}, InvalidDuration(original)};

    // A unit runs up to the next digit or point. In "1h 30m" the space therefore belongs to the
    // unit, and "h " is reported as unknown.
    size_t i = 0;
    while (i < text.size() && !(text[i] == '.' || (text[i] >= '0' && text[i] <= '9'))) ++i;
    if (i == 0) return {Duration{}, "time: missing unit in duration " + detail::Quote(original)};
    std::string_view unit_text = text.substr(0, i);
    text.remove_prefix(i);
    auto unit = UnitNanoseconds(unit_text);
    if (!unit) {
      return {Duration{},
              "time: unknown unit " + detail::Quote(unit_text) + " in duration " + detail::Quote(original)};
    }
    // Dividing the limit first detects overflow before the multiplication can wrap.
    if (v > kLimit / *unit) return {Duration{}, InvalidDuration(original)};
    v *= *unit;
    // For "1.5h", f = 5 and scale = 10 add 1.8e12 ns to the 3.6e12 of the whole hour. The cast
    // drops parts of a nanosecond, so "0.5ns" adds nothing.
    if (f > 0) {
      // A double is exact enough here: the fraction of the largest unit is below 3.6e12 ns.
      v += static_cast<uint64_t>(static_cast<double>(f) * (static_cast<double>(*unit) / scale));
      if (v > kLimit) return {Duration{}, InvalidDuration(original)};
    }
    total += v;
    if (total > kLimit) return {Duration{}, InvalidDuration(original)};
  }
  // Unsigned negation followed by the cast turns a total of 2^63 into MinDuration.
  if (negative) return {Duration(static_cast<int64_t>(0 - total))};
  if (total > kLimit - 1) return {Duration{}, InvalidDuration(original)};
  return {Duration(static_cast<int64_t>(total))};
}

}  // namespace govalue::gotime
