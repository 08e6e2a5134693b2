// Test helpers: a runtime with captured output and a shorthand for assembling functions.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "govalue/type.h"
#include "govalue/value.h"
#include "gointerp/vm/builder.h"
#include "gointerp/vm/closure.h"
#include "gointerp/vm/entry.h"
#include "gointerp/vm/print.h"

namespace gointerp::vm::testing {

using govalue::Type;
using govalue::Value;
using RK = FunctionBuilder::RegKind;

// Assembles function types and runs finished protos on a runtime of their own, so a test gets from
// bytecode to results in one call. A proto is wrapped in a closure tied to that runtime and passed
// to runMain, whose RunOutcome carries the results. Text the program prints is appended to two
// strings, both guarded by one mutex.
inline const Type* sig(std::vector<const Type*> params, std::vector<const Type*> results) {
  return govalue::funcOf(std::move(params), std::move(results), false);
}
inline const Type* Int() { return govalue::types::Int(); }
inline const Type* Str() { return govalue::types::String(); }
inline const Type* Any() { return govalue::types::Any(); }

class Vm {
 public:
  // The sinks capture `this`; the mutex member rules out copying or moving a Vm, so that pointer
  // keeps matching the strings it fills.
  Vm() {
    rt->setStdout([this](std::string_view s) {
      std::lock_guard<std::mutex> l(mu);
      out += s;
    });
    rt->setStderr([this](std::string_view s) {
      std::lock_guard<std::mutex> l(mu);
      err += s;
    });
  }
  govalue::Ref<Closure> closure(std::shared_ptr<const Proto> p) { return govalue::Ref<Closure>(new Closure(rt, std::move(p))); }
  RunOutcome run(std::shared_ptr<const Proto> p, std::vector<Value> args = {}, std::shared_ptr<StopToken> token = nullptr) {
    // This local reference keeps the closure alive throughout runMain, which is handed only the
    // bare object.
    auto c = closure(std::move(p));
    return runMain(*rt, std::move(token), *c, args);
  }
  std::string stderrText() {
    std::lock_guard<std::mutex> l(mu);
    return err;
  }

  std::shared_ptr<Runtime> rt = std::make_shared<Runtime>();
  std::mutex mu;
  std::string out, err;
};

// The panic text of a run, or "" when it did not panic.
inline std::string panicOf(const RunOutcome& r) {
  if (!r.panicked) return "";
  // Keeps the first line only; without a newline find gives npos and substr returns the whole
  // text.
  std::string t = r.panicText;
  return t.substr(0, t.find('\n'));
}

}  // namespace gointerp::vm::testing
