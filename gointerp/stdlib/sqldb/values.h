// Driver values: the few kinds that travel between Go values and databases.
#pragma once

#include <string>
#include <string_view>

#include "govalue/time.h"
#include "govalue/value.h"

namespace gointerp::sqldb {

enum class ValueKind { Null, Int, Float, Bool, Text, Bytes, Time };

// An argument reduced to its driver kind (named types by their underlying kind).
struct DriverValue {
  ValueKind kind = ValueKind::Null;
  int64_t i = 0;
  double f = 0;
  bool b = false;
  std::string_view text;  // Text: a view into the argument
  std::string bytes;      // Bytes
  govalue::gotime::Time time;
};

// Throws Error for kinds no driver takes (maps, records, ...) and unsigned values above
// the int64 range; `position` is the 1-based argument number for the message.
DriverValue driverValue(const govalue::Value& v, int position);

// Values of the driver kinds.
govalue::Value bytesValue(std::string_view b);
govalue::Value textValue(std::string_view s);

// "2006-01-02 15:04:05.999999999-07:00", the text form of times in text columns.
std::string timeText(const govalue::gotime::Time& t);
// Reads the forms timeText and databases write ("2006-01-02", "2006-01-02T15:04:05Z", with or
// without fractions, offsets as -07, -07:00 or -07:00:00); false when the text is none of them.
bool parseTimeText(std::string_view s, govalue::gotime::Time& out);

}  // namespace gointerp::sqldb
