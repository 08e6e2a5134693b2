// Function values: closures of the interpreter and functions written in C++.
#pragma once

#include <functional>
#include <span>
#include <vector>

#include "govalue/object.h"

namespace govalue {

class Value;
class Type;

// A callable Go function value. The interpreter subclasses it for script
// closures (which may be called from any thread); NativeFunc wraps C++ code.
// A Go panic inside the call travels out as a GoPanic exception.
class FuncObj : public Object {
 public:
  explicit FuncObj(const Type* sig) : Object(ObjKind::Func), sig_(sig) {}
  const Type* signature() const { return sig_; }
  // Calls the function; results holds one value per result of the signature.
  virtual std::vector<Value> call(std::span<const Value> args) const = 0;
  // Calls the function and writes its first results.size() results into
  // `results` (the rest, if any, are dropped): for callers that make many
  // calls, without a vector each time.
  virtual void callInto(std::span<const Value> args, std::span<Value> results) const;

 private:
  const Type* sig_;
};

class NativeFunc final : public FuncObj {
 public:
  using Body = std::function<std::vector<Value>(std::span<const Value>)>;
  NativeFunc(const Type* sig, Body body) : FuncObj(sig), body_(std::move(body)) {}
  std::vector<Value> call(std::span<const Value> args) const override;

 private:
  Body body_;
};

}  // namespace govalue
