// This file implements Loomkit's loose conversions.
#include "loomkit/conv/conv.h"

#include <cmath>

#include "govalue/errors.h"
#include "govalue/fmt.h"
#include "govalue/methods.h"
#include "govalue/strconv.h"

namespace loomkit::conv {

using govalue::Kind;
using govalue::Value;

namespace {

// Converts loosely typed Go values to C++ numbers, booleans and text. The number and boolean
// conversions pass through builtinKind, which admits only predeclared types, and then branch on
// the kind; whatever no branch handles drops to the final fail, which throws. Strings are trimmed
// before number parsing, and floats bound for an integer go through truncToInt.
bool isExact(const Value& v, Kind k) { return v.type() && v.type() == govalue::types::basic(k); }

[[noreturn]] void fail(const std::string& msg) { throw govalue::GoPanic(govalue::errors::New(msg)); }

std::string typeName(const Value& v) { return v.isNil() ? "<nil>" : v.type()->string(); }

std::string_view trimSpace(std::string_view s) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

// Go's conversion of an out-of-range float to int64 on amd64 gives the minimum.
int64_t truncToInt(double f) {
  // 2^63 is exact as a double while INT64_MAX is not, hence >= at the top but < at the bottom,
  // where -2^63 itself still fits. Casting a value outside this range would be undefined in C++.
  if (std::isnan(f) || f >= 9223372036854775808.0 || f < -9223372036854775808.0) return INT64_MIN;
  return int64_t(f);
}

bool builtinKind(const Value& v, Kind* out) {
  if (!v.type()) return false;
  Kind k = v.kind();
  // A named type declared over int shares the kind but has another Type pointer, so it is refused
  // here.
  if (v.type() != govalue::types::basic(k)) return false;
  *out = k;
  return true;
}

}  // namespace

double ParseF64(const Value& v) {
  Kind k;
  if (builtinKind(v, &k)) {
    if (govalue::isSignedInt(k)) return double(v.toInt());
    if (govalue::isUnsignedInt(k) && k != Kind::Uintptr) return double(v.toUint());
    if (govalue::isFloat(k)) return v.toFloat();
    if (k == Kind::String) {
      auto r = govalue::strconv::ParseFloat(trimSpace(v.str()), 64);
      if (!r.ok()) fail("ParseF64: cannot convert string to float64: " + r.err->Error());
      return r.value;
    }
  }
  fail("ParseF64: unsupported type: " + typeName(v));
}

int64_t ParseInt(const Value& v) {
  Kind k;
  if (builtinKind(v, &k)) {
    if (govalue::isSignedInt(k)) return v.toInt();
    if (k == Kind::Uint8 || k == Kind::Uint16 || k == Kind::Uint32) return int64_t(v.toUint());
    if (k == Kind::Uint64 || k == Kind::Uint) {
      // Above INT64_MAX the cast below would wrap to a negative number.
      if (v.toUint() > uint64_t(INT64_MAX)) fail("ParseInt: value out of range");
      return int64_t(v.toUint());
    }
    if (govalue::isFloat(k)) return truncToInt(v.toFloat());
    if (k == Kind::String) {
      std::string_view s = trimSpace(v.str());
      // Integer parsing comes first because a double would lose digits: 9007199254740993 would
      // come back as 9007199254740992. Only when it fails is text such as "12.9" read as a float
      // and cut to 12.
      auto r = govalue::strconv::ParseInt(s, 10, 64);
      if (r.ok()) return r.value;
      auto f = govalue::strconv::ParseFloat(s, 64);
      if (f.ok()) return truncToInt(f.value);
      fail("ParseInt: cannot convert string to int: " + r.err->Error());
    }
  }
  fail("ParseInt: unsupported type: " + typeName(v));
}

bool ParseBool(const Value& v) {
  Kind k;
  if (builtinKind(v, &k)) {
    if (k == Kind::Bool) return v.toBool();
    if (govalue::isSignedInt(k)) return v.toInt() != 0;
    if (govalue::isUnsignedInt(k) && k != Kind::Uintptr) return v.toUint() != 0;
    if (govalue::isFloat(k)) return v.toFloat() != 0;  // NaN gives true
    // Text is neither trimmed nor parsed, so " " and "false" both give true.
    if (k == Kind::String) return !v.str().empty();
  }
  fail("ParseBool: unsupported type: " + typeName(v));
}

std::string ToString(const Value& v) {
  if (isExact(v, Kind::String)) return std::string(v.str());
  return govalue::fmt::toString(v);
}

}  // namespace loomkit::conv
