// This file implements the conversions between Go values and driver values.
#include "gointerp/stdlib/sqldb/values.h"

#include <limits>

#include "govalue/time_format.h"
#include "govalue/time_value.h"
#include "gointerp/bind/values.h"
#include "gointerp/stdlib/sqldb/driver.h"

namespace gointerp::sqldb {

using govalue::Kind;
using govalue::Value;

// Reduces an argument by its underlying kind, so a value of a type declared as `type ID int64`
// becomes Int. A nil value keeps the default kind, Null.
DriverValue driverValue(const Value& v, int position) {
  DriverValue d;
  if (v.isNil()) return d;
  if (govalue::isTime(v)) {
    d.kind = ValueKind::Time;
    d.time = govalue::timeOf(v);
    return d;
  }
  const govalue::Type* t = v.type();
  Kind k = t->underlying()->kind();
  if (govalue::isSignedInt(k)) {
    d.kind = ValueKind::Int;
    d.i = v.toInt();
  } else if (govalue::isUnsignedInt(k)) {
    // The cast below would turn larger values negative: 9223372036854775807 passes,
    // 9223372036854775808 throws.
    if (v.toUint() > uint64_t(std::numeric_limits<int64_t>::max())) {
      throw Error("sql: converting argument $" + std::to_string(position) +
                  " type: uint64 values with high bit set are not supported");
    }
    d.kind = ValueKind::Int;
    d.i = int64_t(v.toUint());
  } else if (govalue::isFloat(k)) {
    d.kind = ValueKind::Float;
    d.f = v.toFloat();
  } else if (k == Kind::Bool) {
    d.kind = ValueKind::Bool;
    d.b = v.toBool();
  } else if (k == Kind::String) {
    d.kind = ValueKind::Text;
    d.text = v.str();
  } else if (k == Kind::Slice && t->underlying()->elem()->underlying()->kind() == Kind::Uint8) {
    if (v.isNilLike()) return d;
    d.kind = ValueKind::Bytes;
    d.bytes = bind::bytesOf(v);
  } else if (k == Kind::Pointer) {
    // Pointers are followed by recursion, so a pointer to a pointer works and a nil at any level
    // gives Null. The position is passed on so that an error still names the original argument.
    if (v.isNilLike()) return d;
    return driverValue(v.deref(), position);
  } else {
    throw Error("sql: converting argument $" + std::to_string(position) + " type: unsupported type " +
                t->string() + ", a " + std::string(govalue::kindName(k)));
  }
  return d;
}

Value bytesValue(std::string_view b) { return bind::makeBytes(b); }

Value textValue(std::string_view s) { return Value::String(s); }

// In a Go layout a fraction of nines drops trailing zeros, so half a second prints as .5 and a
// whole second prints no fraction.
std::string timeText(const govalue::gotime::Time& t) { return t.Format("2006-01-02 15:04:05.999999999-07:00"); }

bool parseTimeText(std::string_view s, govalue::gotime::Time& out) {
  // The layouts Go's SQLite drivers read, longest first.
  static constexpr std::string_view layouts[] = {
      "2006-01-02 15:04:05.999999999-07:00", "2006-01-02T15:04:05.999999999-07:00",
      "2006-01-02 15:04:05.999999999-07:00:00", "2006-01-02 15:04:05.999999999-07",
      "2006-01-02 15:04:05.999999999",       "2006-01-02T15:04:05.999999999",
      "2006-01-02 15:04:05",                 "2006-01-02T15:04:05",
      "2006-01-02 15:04",                    "2006-01-02T15:04",
      "2006-01-02",
  };
  std::string_view text = s;
  // No layout has a literal Z, so it is cut off and the rest matches a layout without a zone:
  // "2006-01-02T15:04:05Z" is read as "2006-01-02T15:04:05".
  if (!text.empty() && text.back() == 'Z') text.remove_suffix(1);
  for (std::string_view layout : layouts) {
    auto r = govalue::gotime::Parse(layout, text);
    if (r.ok()) {
      // The first layout that parses wins; out is written only here, so a failed call leaves it as
      // it was.
      out = r.value;
      return true;
    }
  }
  return false;
}

}  // namespace gointerp::sqldb
