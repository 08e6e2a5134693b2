// Go-exact JSON text: string escaping, float layout and the Marshal/MarshalIndent structure.
#include "govalue/json_writer.h"

#include <array>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

namespace govalue::json {
namespace {

// Turns values into JSON text by appending to a string. Writer methods first check ok(), then let
// BeforeValue() put down the separator the position needs, then append the value itself through
// AppendQuoted, AppendFloat or std::to_chars. A stack with one flag per open container decides
// between commas and nothing, and its height gives the indentation depth. Key() writes its own
// separator and raises after_key_, so that the value following it adds none. A non-finite float
// sets the error, drops the text and turns later writing calls into no-ops.
constexpr char kHex[] = "0123456789abcdef";

// Bytes below 0x80 that Go copies unescaped; the HTML table also refuses '<', '>' and '&'.
constexpr std::array<bool, 128> MakeSafeTable(bool html) {
  std::array<bool, 128> t{};
  // Bytes below 0x20 stay false from the value-initialised array, so control characters are
  // escaped, while 0x7F counts as safe.
  for (int b = 0x20; b < 0x80; ++b) t[b] = true;
  t['"'] = false;
  t['\\'] = false;
  if (html) t['<'] = t['>'] = t['&'] = false;
  return t;
}
constexpr auto kSafe = MakeSafeTable(false);
constexpr auto kHTMLSafe = MakeSafeTable(true);

// Length of the valid UTF-8 sequence at s[i] (s[i] >= 0x80), or 0 when Go's decoder would
// report an invalid byte there. Surrogate code points and values above U+10FFFF are invalid.
std::size_t ValidSequenceLength(std::string_view s, std::size_t i) {
  auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  // The bounds test comes first, so a sequence cut off by the end of s gives 0 instead of reading
  // past it.
  auto cont = [&](std::size_t k, unsigned lo = 0x80, unsigned hi = 0xBF) {
    return k < s.size() && at(k) >= lo && at(k) <= hi;
  };
  const unsigned b = at(i);
  // Lead bytes 0xC0 and 0xC1 could only start overlong forms, so they fall through to the final
  // return 0, as do stray continuation bytes.
  if (b >= 0xC2 && b <= 0xDF) return cont(i + 1) ? 2 : 0;
  if (b >= 0xE0 && b <= 0xEF) {
    // After E0 a second byte below A0 would be an overlong form; after ED one above 9F would
    // encode a surrogate. ED A0 80 (U+D800) is therefore refused.
    const unsigned lo = b == 0xE0 ? 0xA0 : 0x80;
    const unsigned hi = b == 0xED ? 0x9F : 0xBF;
    return cont(i + 1, lo, hi) && cont(i + 2) ? 3 : 0;
  }
  if (b >= 0xF0 && b <= 0xF4) {
    // F0 90 starts at U+10000, the first code point that needs four bytes, and F4 8F ends at
    // U+10FFFF.
    const unsigned lo = b == 0xF0 ? 0x90 : 0x80;
    const unsigned hi = b == 0xF4 ? 0x8F : 0xBF;
    return cont(i + 1, lo, hi) && cont(i + 2) && cont(i + 3) ? 4 : 0;
  }
  return 0;
}

void AppendEscapedByte(std::string& out, unsigned char b) {
  switch (b) {
    case '"': out += "\\\""; return;
    case '\\': out += "\\\\"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    // Go 1.22 and later use the short forms for these two.
    case '\b': out += "\\b"; return;
    case '\f': out += "\\f"; return;
    default:
      out += "\\u00";
      out += kHex[b >> 4];
      out += kHex[b & 0xF];
  }
}

// Shortest decimal digits of a float and the exponent of the first digit, as in d.ddd x 10^exp.
struct Decimal {
  char digits[32];
  int count = 0;
  int exp = 0;
};

// Without a precision, std::to_chars gives the fewest digits that read back to the same value. The
// cast to float matters: 0.1f printed as a double would show the digits of its widened value. For
// 1234.5 the text 1.2345e+03 yields digits 12345, count 5 and exp 3. The digits are not
// null-terminated.
Decimal ShortestDecimal(double value, int bits) {
  char buf[64];
  std::to_chars_result r =
      bits == 32 ? std::to_chars(buf, buf + sizeof buf, static_cast<float>(value), std::chars_format::scientific)
                 : std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  assert(r.ec == std::errc{});
  Decimal d;
  const char* p = buf;
  if (*p == '-') ++p;
  for (; p < r.ptr && *p != 'e'; ++p) {
    if (*p != '.') d.digits[d.count++] = *p;
  }
  ++p;  // 'e'
  // std::from_chars accepts a minus sign but not a plus, so the plus is stepped over.
  std::from_chars(*p == '+' ? p + 1 : p, r.ptr, d.exp);
  return d;
}

// strconv's 'f' layout with the shortest digits: padded with zeros, no exponent.
void AppendFixed(std::string& out, const Decimal& d) {
  // For 1234.5 (exp 3) point is 4: "1234", then one fraction digit. For 0.00123 (digits 123, exp
  // -3) point is -2: "0.", then five places, of which k = -2 and -1 give zeros and k = 0 to 2 give
  // 123.
  const int point = d.exp + 1;  // digits before the decimal point
  if (point > 0) {
    for (int i = 0; i < point; ++i) out += i < d.count ? d.digits[i] : '0';
  } else {
    out += '0';
  }
  const int fraction = d.count - point;
  if (fraction > 0) {
    out += '.';
    for (int i = 0; i < fraction; ++i) {
      const int k = point + i;
      out += k >= 0 ? d.digits[k] : '0';
    }
  }
}

// strconv's 'e' layout, then encoding/json's clean-up of a one-digit negative exponent.
void AppendExponent(std::string& out, const Decimal& d) {
  out += d.digits[0];
  if (d.count > 1) {
    out += '.';
    out.append(d.digits + 1, d.count - 1);
  }
  out += 'e';
  int e = d.exp;
  out += e < 0 ? '-' : '+';
  if (e < 0) e = -e;
  if (e < 10) {
    if (d.exp >= 0) out += '0';  // e+05 stays, e-07 becomes e-7
    out += static_cast<char>('0' + e);
  } else {
    out += std::to_string(e);
  }
}

}  // namespace

void AppendQuoted(std::string& out, std::string_view s, bool escape_html) {
  const auto& safe = escape_html ? kHTMLSafe : kSafe;
  out += '"';
  // Bytes that need no change are not copied one by one: they gather in the run from start to i,
  // which is flushed before each escape and once after the loop.
  std::size_t start = 0;  // first byte not yet copied
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      if (safe[b]) {
        ++i;
        continue;
      }
      out.append(s.data() + start, i - start);
      AppendEscapedByte(out, b);
      start = ++i;
      continue;
    }
    const std::size_t n = ValidSequenceLength(s, i);
    if (n == 0) {
      out.append(s.data() + start, i - start);
      out += "\\ufffd";
      start = ++i;
      continue;
    }
    // U+2028 and U+2029 (E2 80 A8/A9) break JavaScript string literals.
    if (n == 3 && b == 0xE2 && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
        (static_cast<unsigned char>(s[i + 2]) & 0xFE) == 0xA8) {
      out.append(s.data() + start, i - start);
      out += static_cast<unsigned char>(s[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
      start = i += 3;
      continue;
    }
    i += n;
  }
  out.append(s.data() + start, s.size() - start);
  out += '"';
}

bool AppendFloat(std::string& out, double value, int bits) {
  if (!std::isfinite(value)) return false;
  // Rounding comes before the zero test, since a tiny double can become zero as a float.
  if (bits == 32) value = static_cast<float>(value);
  // Zero lies below the 1e-6 limit and would otherwise be laid out as 0e+00. The sign needs
  // signbit because -0.0 compares equal to 0.
  if (value == 0) {
    out += std::signbit(value) ? "-0" : "0";
    return true;
  }
  const double magnitude = std::fabs(value);
  // Each width is compared with limits of its own type. The float nearest to 1e-6 is slightly less
  // than the double 1e-6, so a double comparison would give it an exponent instead of 0.000001.
  const bool exponent =
      bits == 32 ? (static_cast<float>(magnitude) < 1e-6f || static_cast<float>(magnitude) >= 1e21f)
                 : (magnitude < 1e-6 || magnitude >= 1e21);
  if (value < 0) out += '-';
  const Decimal d = ShortestDecimal(magnitude, bits);
  if (exponent) {
    AppendExponent(out, d);
  } else {
    AppendFixed(out, d);
  }
  return true;
}

std::string UnsupportedFloatMessage(double value, int bits) {
  std::string text = "json: unsupported value: ";
  if (std::isnan(value)) {
    text += "NaN";
  } else if (std::isinf(value)) {
    text += value > 0 ? "+Inf" : "-Inf";
  } else {
    AppendFloat(text, value, bits);
  }
  return text;
}

Writer::Writer(std::string_view prefix, std::string_view indent)
    : prefix_(prefix), indent_(indent), indented_(true) {}

void Writer::NewLine(std::size_t depth) {
  out_ += '\n';
  out_ += prefix_;
  for (std::size_t i = 0; i < depth; ++i) out_ += indent_;
}

// Runs once before each key, array element or top-level value. In [1,2] the flag is false at 1, so
// no comma is written and the flag is set; at 2 it is true and the comma appears. A value after a
// key returns early, as its key has already done this.
void Writer::BeforeValue() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (open_has_items_.empty()) return;
  if (open_has_items_.back()) out_ += ',';
  open_has_items_.back() = true;
  if (indented_) NewLine(open_has_items_.size());
}

void Writer::OpenContainer(char open) {
  if (!ok()) return;
  // This must precede the push: the new container is itself an element of its parent, so the
  // parent's flag and depth apply.
  BeforeValue();
  out_ += open;
  open_has_items_.push_back(false);
}

void Writer::CloseContainer(char close) {
  if (!ok()) return;
  assert(!open_has_items_.empty() && !after_key_);
  const bool had_items = open_has_items_.back();
  // Popping first makes the closing bracket line up with the line that opened the container.
  open_has_items_.pop_back();
  if (indented_ && had_items) NewLine(open_has_items_.size());
  out_ += close;
}

void Writer::BeginObject() { OpenContainer('{'); }
void Writer::EndObject() { CloseContainer('}'); }
void Writer::BeginArray() { OpenContainer('['); }
void Writer::EndArray() { CloseContainer(']'); }

void Writer::Key(std::string_view name) {
  if (!ok()) return;
  assert(!after_key_);
  BeforeValue();
  AppendQuoted(out_, name, escape_html_);
  out_ += indented_ ? ": " : ":";
  // Set only after BeforeValue() has run, which would otherwise take the key for a value and omit
  // its comma.
  after_key_ = true;
}

void Writer::String(std::string_view s) {
  if (!ok()) return;
  BeforeValue();
  AppendQuoted(out_, s, escape_html_);
}

void Writer::Int(std::int64_t v) {
  if (!ok()) return;
  BeforeValue();
  // The longest 64-bit integers take 20 characters, sign included, so the conversion cannot run
  // out of room.
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out_.append(buf, r.ptr);
}

void Writer::Uint(std::uint64_t v) {
  if (!ok()) return;
  BeforeValue();
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out_.append(buf, r.ptr);
}

void Writer::WriteFloat(double v, int bits) {
  if (!ok()) return;
  if (!std::isfinite(v)) {
    // The message is never empty, and a non-empty error_ is what makes ok() false.
    error_ = UnsupportedFloatMessage(v, bits);
    out_.clear();
    return;
  }
  BeforeValue();
  AppendFloat(out_, v, bits);
}

void Writer::Float64(double v) { WriteFloat(v, 64); }
void Writer::Float32(float v) { WriteFloat(v, 32); }

void Writer::Bool(bool v) {
  if (!ok()) return;
  BeforeValue();
  out_ += v ? "true" : "false";
}

void Writer::Null() {
  if (!ok()) return;
  BeforeValue();
  out_ += "null";
}

}  // namespace govalue::json
