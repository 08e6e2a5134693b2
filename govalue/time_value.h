// time.Time, time.Duration, time.Month and time.Weekday as Go values.
//
// These types are shared by the library and the interpreter's time package,
// which attaches the rest of their methods once, before any script runs.
#pragma once

#include "govalue/time.h"
#include "govalue/value.h"

namespace govalue {

const Type* timeType();      // time.Time: an immutable native record
const Type* durationType();  // time.Duration: int64 with String()
const Type* monthType();     // time.Month: int with String()
const Type* weekdayType();   // time.Weekday: int with String()
const Type* locationType();  // time.Location; values are *time.Location

Value timeValue(const gotime::Time& t);
// The time held by a time.Time value (the zero time for anything else).
const gotime::Time& timeOf(const Value& v);
bool isTime(const Value& v);
Value durationValue(gotime::Duration d);

}  // namespace govalue
