// This file implements the non-template core of the native adapters: result conversions and function values.
#include "gointerp/bind/bind.h"

#include "govalue/object.h"

namespace gointerp::bind {

using govalue::Kind;
using govalue::Type;
using govalue::Value;

Value funcValue(const Type* signature, govalue::NativeFunc::Body body) {
  return Value::ofObject(signature, new govalue::NativeFunc(signature, std::move(body)));
}

Maker raw(govalue::NativeFunc::Body body) {
  // The lambda is not mutable, so its captured body is const and is copied into each function
  // value. One Maker can therefore serve several signatures or calls.
  return [body = std::move(body)](const Type* sig) { return funcValue(sig, body); };
}

Maker rawTyped(std::function<std::vector<Value>(const Type*, std::span<const Value>)> body) {
  return [body = std::move(body)](const Type* sig) {
    // The inner lambda captures sig as a bare pointer, so the Type must outlive the function value
    // made here.
    return funcValue(sig, [body, sig](std::span<const Value> args) { return body(sig, args); });
  };
}

namespace detail {

Value toValue(const Type*, const Value& v) { return v; }

Value toValue(const Type* t, bool b) { return t->kind() == Kind::Interface ? Value::Bool(b) : Value::ofInt(t, b); }

Value toValue(const Type* t, int64_t i) {
  // The conversion is chosen by the underlying kind, but the value is built with t itself, so a
  // result declared as a named integer type keeps that name.
  Kind k = t->underlying()->kind();
  if (k == Kind::Interface) return Value::Int(i);
  if (govalue::isFloat(k)) return Value::ofFloat(t, double(i));
  if (govalue::isUnsignedInt(k)) return Value::ofUint(t, uint64_t(i));
  return Value::ofInt(t, i);
}

Value toValue(const Type* t, uint64_t u) {
  Kind k = t->underlying()->kind();
  // An interface gives no number type to aim for, so an unsigned result arrives there as uint64,
  // while the signed overload yields int.
  if (k == Kind::Interface) return Value::Uint64(u);
  if (govalue::isFloat(k)) return Value::ofFloat(t, double(u));
  if (govalue::isSignedInt(k)) return Value::ofInt(t, int64_t(u));
  return Value::ofUint(t, u);
}

Value toValue(const Type* t, double f) {
  Kind k = t->underlying()->kind();
  if (k == Kind::Interface) return Value::Float64(f);
  // The cast drops the fraction: 2.9 becomes 2 and -2.9 becomes -2. The truncated number must fit
  // int64, otherwise the cast is undefined in C++.
  if (govalue::isInteger(k)) return Value::ofInt(t, int64_t(f));
  return Value::ofFloat(t, f);
}

Value toValue(const Type* t, std::complex<double> c) {
  if (t->underlying()->kind() == Kind::Complex64) return Value::Complex64(std::complex<float>(c));
  return Value::Complex128(c);
}

Value toValue(const Type* t, std::string_view s) {
  Kind k = t->underlying()->kind();
  // A text result can also serve a signature that declares a byte slice.
  if (k == Kind::Slice) return makeBytes(t, s);
  if (k == Kind::Interface) return Value::String(s);
  return Value::ofString(t, s);
}

Value toValue(const Type* t, const Bytes& b) {
  if (t->underlying()->kind() == Kind::Slice) return makeBytes(t, b.data);
  return makeBytes(b.data);
}

Value toValue(const Type* t, const std::vector<std::string>& v) {
  // makeStrings reads the element type from its slice type, so a result declared as an interface
  // falls back to plain []string.
  if (t->underlying()->kind() != Kind::Slice) t = govalue::sliceOf(govalue::types::String());
  return makeStrings(t, v);
}

Value toValue(const Type* t, const std::vector<Value>& v) {
  if (t->underlying()->kind() != Kind::Slice) t = govalue::sliceOf(govalue::types::Any());
  return makeSlice(t, v);
}

}  // namespace detail
}  // namespace gointerp::bind
