// Calling Go methods of dynamic values from C++ (String, Error, Unwrap, ...).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "govalue/value.h"

namespace govalue {

// The method of that name in the method set of v's dynamic type, or null.
const Method* findMethod(const Value& v, std::string_view name);
// Calls m on receiver v (v's type holds m in its method set).
std::vector<Value> callMethod(const Value& v, const Method& m, std::span<const Value> args = {});

// A Go panic travelling through C++ code. The interpreter turns it back into a
// panic at the calling frame.
class GoPanic : public std::exception {
 public:
  explicit GoPanic(Value v);
  const Value& value() const { return value_; }
  const char* what() const noexcept override { return what_.c_str(); }

 private:
  Value value_;
  std::string what_;
};

// A run-time error value: its Error() is "runtime error: " + msg, and its
// dynamic type has a RuntimeError method, as Go's runtime errors do.
Value runtimeError(std::string_view msg);
[[noreturn]] void panicRuntime(std::string_view msg);
// Whether v is a run-time error made by runtimeError.
bool isRuntimeError(const Value& v);

// The text of an error value: its Error() method's result.
std::string errorText(const Value& err);
// Makes a method from a C++ function taking the receiver first.
Method nativeMethod(std::string name, const Type* sig, bool pointerReceiver, NativeFunc::Body body);

}  // namespace govalue
