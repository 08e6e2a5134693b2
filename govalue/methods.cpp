// This file implements method lookup and calls on dynamic values, and run-time errors.
#include "govalue/methods.h"

#include <stdexcept>

namespace govalue {

const Method* findMethod(const Value& v, std::string_view name) {
  // A value without a dynamic type has no method set, so the lookup gives null instead of reading
  // through a null type.
  if (!v.type()) return nullptr;
  return v.type()->findMethod(name);
}

std::vector<Value> callMethod(const Value& v, const Method& m, std::span<const Value> args) {
  std::vector<Value> all;
  // One slot more than the arguments, because the receiver goes in front of them.
  all.reserve(args.size() + 1);
  // A value-receiver method reached through a pointer gets the pointed-at value.
  if (!m.pointerReceiver && v.kind() == Kind::Pointer && !v.type()->isNamed()) {
    // Tested before deref(), so a nil receiver surfaces as a Go panic that the interpreter can
    // turn back into one.
    if (v.isNilLike()) panicRuntime("invalid memory address or nil pointer dereference");
    all.push_back(v.deref());
  } else {
    all.push_back(v);
  }
  all.insert(all.end(), args.begin(), args.end());
  return m.impl->call(all);
}

GoPanic::GoPanic(Value v) : value_(std::move(v)) {
  if (value_.kind() == Kind::String) {
    what_ = value_.toString();
  } else if (value_.type() && value_.type()->implements(types::Error())) {
    // errorText runs the value's own Error method, which may throw in turn; swallowing that keeps
    // the original panic value travelling, with a plain text.
    try {
      what_ = errorText(value_);
    } catch (...) {
      what_ = "panic";
    }
  } else {
    what_ = "panic";
  }
}

Method nativeMethod(std::string name, const Type* sig, bool pointerReceiver, NativeFunc::Body body) {
  Method m;
  m.name = std::move(name);
  m.sig = sig;
  m.pointerReceiver = pointerReceiver;
  std::vector<const Type*> params;  // the impl's own signature is not inspected
  // A new object starts with a count of zero; this Ref takes it to one.
  m.impl = Ref<FuncObj>(new NativeFunc(sig, std::move(body)));
  return m;
}

namespace {

const Type* runtimeErrorType() {
  // Built once, on the first call. Every later call returns the same pointer, which isRuntimeError
  // relies on to recognise these values.
  static const Type* t = [] {
    Type* e = newNamed("errorString", "runtime", "runtime", types::String());
    const Type* strFn = funcOf({}, {types::String()}, false);
    e->addMethod(nativeMethod("Error", strFn, false, [](std::span<const Value> a) {
      // a[0] is the receiver that callMethod put first: the message "index out of range" reads
      // "runtime error: index out of range".
      return std::vector<Value>{Value::String("runtime error: " + a[0].toString())};
    }));
    e->addMethod(nativeMethod("RuntimeError", funcOf({}, {}, false), false,
                              [](std::span<const Value>) { return std::vector<Value>{}; }));
    return e;
  }();
  return t;
}

}  // namespace

Value runtimeError(std::string_view msg) { return Value::ofString(runtimeErrorType(), msg); }

void panicRuntime(std::string_view msg) { throw GoPanic(runtimeError(msg)); }

bool isRuntimeError(const Value& v) { return v.type() == runtimeErrorType(); }

std::string errorText(const Value& err) {
  const Method* m = findMethod(err, "Error");
  // Calling this on a value without Error is a mistake in the C++ caller, so it throws a
  // logic_error, which handlers for GoPanic don't catch.
  if (!m) throw std::logic_error("errorText: value of type " + (err.type() ? err.type()->string() : "nil") +
                                 " has no Error method");
  auto r = callMethod(err, *m);
  return r.empty() ? std::string() : r[0].toString();
}

}  // namespace govalue
