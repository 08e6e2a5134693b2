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
  // Mixes the instant with the address of its location. Values that timeEqual finds equal must
  // hash alike, so the two functions have to change together.
  return hashBytes(&t, 0, uint64_t(t.UnixNano()) ^ reinterpret_cast<uintptr_t>(t.Location()));
}

// The signature leaves out the receiver. Type::addMethod sees that the native body has the same
// signature as the method and puts the receiver in front.
const Type* stringFn() { return funcOf({}, {types::String()}, false); }

// A named integer type of package time whose String method gives text(value).
const Type* stringerType(std::string name, const Type* underlying, std::string (*text)(int64_t)) {
  Type* t = newNamed(std::move(name), "time", "time", underlying);
  // The lambda copies the function pointer, so it stays valid after this call returns. a[0] is the
  // receiver.
  t->addMethod(nativeMethod("String", stringFn(), false, [text](std::span<const Value> a) {
    return std::vector<Value>{Value::String(text(a[0].toInt()))};
  }));
  return t;
}

}  // namespace

const Type* timeType() {
  // Built once, on first use. isTime compares type pointers, so there must be just one such Type.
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
  static const Type* t =
      stringerType("Duration", types::Int64(), [](int64_t d) { return gotime::Duration(d).String(); });
  return t;
}

const Type* monthType() {
  static const Type* t =
      stringerType("Month", types::Int(), [](int64_t m) { return gotime::String(gotime::Month(m)); });
  return t;
}

const Type* weekdayType() {
  static const Type* t =
      stringerType("Weekday", types::Int(), [](int64_t w) { return gotime::String(gotime::Weekday(w)); });
  return t;
}

const Type* locationType() {
  // No equality or hash function is given, because scripts hold pointers to locations and not the
  // records themselves.
  static const Type* t = newNativeType("Location", "time", "time", nullptr, nullptr);
  return t;
}

Value timeValue(const gotime::Time& t) { return Value::ofObject(timeType(), new TimeObj(t)); }

bool isTime(const Value& v) { return v.type() == timeType(); }

const gotime::Time& timeOf(const Value& v) {
  static const gotime::Time zero;
  // The fallback is a static object, so the returned reference is valid for a wrong type or a null
  // object too. Otherwise it points into the object held by v and must not outlive it.
  if (!isTime(v) || !v.object()) return zero;
  return static_cast<const TimeObj*>(v.object())->value;
}

Value durationValue(gotime::Duration d) { return Value::ofInt(durationType(), d.Nanoseconds()); }

}  // namespace govalue
