// This file implements the ordered JSON value of chart option documents and its output.
#include "platform/echarts/json.h"

#include <charconv>
#include <cmath>

namespace platform::echarts {

Json Json::strings(const std::vector<std::string>& items) {
  Array a;
  a.reserve(items.size());
  for (const std::string& s : items) a.emplace_back(s);
  return Json(std::move(a));
}

Json::Object& Json::objectRef() {
  if (isNull()) v_ = Object{};
  return std::get<Object>(v_);
}

Json::Array& Json::arrayRef() {
  if (isNull()) v_ = Array{};
  return std::get<Array>(v_);
}

Json& Json::set(std::string_view key, Json value) {
  Object& o = objectRef();
  for (auto& [k, v] : o) {
    if (k == key) {
      v = std::move(value);
      return v;
    }
  }
  o.emplace_back(std::string(key), std::move(value));
  return o.back().second;
}

const Json* Json::find(std::string_view key) const {
  const Object* o = std::get_if<Object>(&v_);
  if (!o) return nullptr;
  for (const auto& [k, v] : *o)
    if (k == key) return &v;
  return nullptr;
}

Json* Json::find(std::string_view key) { return const_cast<Json*>(std::as_const(*this).find(key)); }

Json& Json::operator[](std::string_view key) {
  if (Json* j = find(key)) return *j;
  return set(key, Json());
}

void Json::erase(std::string_view key) {
  Object* o = std::get_if<Object>(&v_);
  if (!o) return;
  std::erase_if(*o, [&](const auto& kv) { return kv.first == key; });
}

const Json::Object& Json::members() const {
  static const Object empty;
  const Object* o = std::get_if<Object>(&v_);
  return o ? *o : empty;
}

Json& Json::push(Json value) {
  Array& a = arrayRef();
  a.push_back(std::move(value));
  return a.back();
}

const Json::Array& Json::items() const {
  static const Array empty;
  const Array* a = std::get_if<Array>(&v_);
  return a ? *a : empty;
}

Json::Array& Json::items() { return arrayRef(); }

size_t Json::size() const {
  if (const Array* a = std::get_if<Array>(&v_)) return a->size();
  if (const Object* o = std::get_if<Object>(&v_)) return o->size();
  return 0;
}

bool Json::number(double& out) const {
  if (const int64_t* i = std::get_if<int64_t>(&v_)) return out = double(*i), true;
  if (const double* d = std::get_if<double>(&v_)) return out = *d, true;
  if (const Float32* f = std::get_if<Float32>(&v_)) return out = double(f->value), true;
  return false;
}

namespace {

// The length of the valid UTF-8 sequence at s[i] (a lead byte of 0x80 or more), or 0 when the
// bytes there are not one: overlong forms, surrogates and values past U+10FFFF are invalid.
size_t validSequenceLength(std::string_view s, size_t i) {
  auto at = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char b = at(i);
  size_t n;
  unsigned char lo = 0x80, hi = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) n = 2;
  else if (b >= 0xE0 && b <= 0xEF) {
    n = 3;
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  if (at(i + 1) < lo || at(i + 1) > hi) return 0;
  for (size_t k = 2; k < n; ++k)
    if (at(i + k) < 0x80 || at(i + k) > 0xBF) return 0;
  return n;
}

}  // namespace

void Json::appendString(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  size_t i = 0;
  while (i < s.size()) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      switch (b) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
          // Control characters, and the characters that could end a script element or start
          // an entity in HTML.
          if (b < 0x20 || b == '<' || b == '>' || b == '&') {
            out += "\\u00";
            out += kHex[b >> 4];
            out += kHex[b & 15];
          } else {
            out += char(b);
          }
      }
      ++i;
      continue;
    }
    size_t n = validSequenceLength(s, i);
    if (n == 0) {
      out += "\\ufffd";
      ++i;
      continue;
    }
    // U+2028 and U+2029 end a line inside a JavaScript string.
    if (n == 3 && b == 0xE2 && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
        (static_cast<unsigned char>(s[i + 2]) & 0xFE) == 0xA8) {
      out += static_cast<unsigned char>(s[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
    } else {
      out.append(s, i, n);
    }
    i += n;
  }
  out += '"';
}

void Json::appendNumber(std::string& out, double d, int bits) {
  if (!std::isfinite(d)) {
    out += "null";
    return;
  }
  // Go's encoding/json: the shortest text that reads back to the same number, in plain
  // notation from 1e-6 up to 1e21 and with an exponent (without a leading zero) outside.
  double magnitude = std::fabs(d);
  if (magnitude == 0) {
    out += std::signbit(d) ? "-0" : "0";
    return;
  }
  bool exponent = bits == 32 ? (float(magnitude) < 1e-6f || float(magnitude) >= 1e21f)
                             : (magnitude < 1e-6 || magnitude >= 1e21);
  // The shortest digits that read back to the same number, as d.ddd and a power of ten.
  char buf[64];
  std::to_chars_result r = bits == 32 ? std::to_chars(buf, buf + sizeof buf, float(magnitude), std::chars_format::scientific)
                                      : std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific);
  std::string_view text(buf, size_t(r.ptr - buf));
  size_t e = text.find('e');
  std::string digits;
  for (char c : text.substr(0, e))
    if (c != '.') digits += c;
  int power = 0;
  std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(), power);
  if (d < 0) out += '-';
  if (exponent) {
    // d.ddde+XX, with one exponent digit for small negative powers as Go writes them.
    out += digits[0];
    if (digits.size() > 1) {
      out += '.';
      out.append(digits, 1);
    }
    out += power < 0 ? "e-" : "e+";
    int p = power < 0 ? -power : power;
    if (p < 10 && power >= 0) out += '0';
    out += std::to_string(p);
    return;
  }
  int point = power + 1;  // digits before the decimal point
  if (point <= 0) {
    out += "0.";
    out.append(size_t(-point), '0');
    out += digits;
  } else if (size_t(point) >= digits.size()) {
    out += digits;
    out.append(size_t(point) - digits.size(), '0');
  } else {
    out.append(digits, 0, size_t(point));
    out += '.';
    out.append(digits, size_t(point));
  }
}

void Json::write(std::string& out) const {
  struct Visitor {
    std::string& out;
    void operator()(std::monostate) const { out += "null"; }
    void operator()(bool b) const { out += b ? "true" : "false"; }
    void operator()(int64_t i) const { out += std::to_string(i); }
    void operator()(double d) const { appendNumber(out, d, 64); }
    void operator()(Float32 f) const { appendNumber(out, double(f.value), 32); }
    void operator()(const Raw& r) const { out += r.text; }
    void operator()(const std::string& s) const { appendString(out, s); }
    void operator()(const Array& a) const {
      out += '[';
      for (size_t i = 0; i < a.size(); ++i) {
        if (i) out += ',';
        a[i].write(out);
      }
      out += ']';
    }
    void operator()(const Object& o) const {
      out += '{';
      for (size_t i = 0; i < o.size(); ++i) {
        if (i) out += ',';
        appendString(out, o[i].first);
        out += ':';
        o[i].second.write(out);
      }
      out += '}';
    }
  };
  std::visit(Visitor{out}, v_);
}

std::string Json::dump() const {
  std::string out;
  write(out);
  return out;
}

}  // namespace platform::echarts
