// This file implements the Go types of the time package's values.
#include "govalue/time_value.h"

#include "govalue/methods.h"
#include "govalue/native.h"

namespace govalue {

namespace {

using TimeObj = NativeObj<gotime::Time>;

bool timeEqual(const Object* a, const Object* b) {
  return static_cast<const TimeObj*>(a)->value == static_cast<const TimeObj*>(b)->value;
}

uint64_t timeHash(const Object* a) {
  const auto& t = static_cast<const TimeObj*>(a)->value;
  return hashBytes(&t, 0, uint64_t(t.UnixNano()) ^ reinterpret_cast<uintptr_t>(t.Location()));
}

const Type* stringFn() { return funcOf({}, {types::String()}, false); }

}  // namespace

const Type* timeType() {
  static const Type* t = [] {
    Type* tt = newNativeType("Time", "time", "time", timeEqual, timeHash);
    tt->addMethod(nativeMethod("String", stringFn(), false, [](std::span<const Value> a) {
      return std::vector<Value>{Value::String(timeOf(a[0]).String())};
    }));
    return tt;
  }();
  return t;
}

const Type* durationType() {
  static const Type* t = [] {
    Type* d = newNamed("Duration", "time", "time", types::Int64());
    d->addMethod(nativeMethod("String", stringFn(), false, [](std::span<const Value> a) {
      return std::vector<Value>{Value::String(gotime::Duration(a[0].toInt()).String())};
    }));
    return d;
  }();
  return t;
}

const Type* monthType() {
  static const Type* t = [] {
    Type* m = newNamed("Month", "time", "time", types::Int());
    m->addMethod(nativeMethod("String", stringFn(), false, [](std::span<const Value> a) {
      return std::vector<Value>{Value::String(gotime::String(gotime::Month(a[0].toInt())))};
    }));
    return m;
  }();
  return t;
}

const Type* weekdayType() {
  static const Type* t = [] {
    Type* w = newNamed("Weekday", "time", "time", types::Int());
    w->addMethod(nativeMethod("String", stringFn(), false, [](std::span<const Value> a) {
      return std::vector<Value>{Value::String(gotime::String(gotime::Weekday(a[0].toInt())))};
    }));
    return w;
  }();
  return t;
}

const Type* locationType() {
  static const Type* t = newNativeType("Location", "time", "time", nullptr, nullptr);
  return t;
}

Value timeValue(const gotime::Time& t) { return Value::ofObject(timeType(), new TimeObj(t)); }

bool isTime(const Value& v) { return v.type() == timeType(); }

const gotime::Time& timeOf(const Value& v) {
  static const gotime::Time zero;
  if (!isTime(v) || !v.object()) return zero;
  return static_cast<const TimeObj*>(v.object())->value;
}

Value durationValue(gotime::Duration d) { return Value::ofInt(durationType(), d.Nanoseconds()); }

}  // namespace govalue
