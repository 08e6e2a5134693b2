// Panics, run-time errors with Go's texts, and the exceptions that end a run.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "govalue/type.h"
#include "govalue/value.h"

namespace gointerp::vm {

// A Go panic in flight, also while it crosses native code.
class GoPanic : public std::exception {
 public:
  explicit GoPanic(govalue::Value v) : value_(std::move(v)) {}
  const govalue::Value& value() const { return value_; }
  bool recorded = false;  // the goroutine's panic stack already holds it
  bool goexit = false;    // runtime.Goexit: runs the deferred calls, cannot be recovered
  const char* what() const noexcept override { return "go panic"; }

 private:
  govalue::Value value_;
};

// Why a goroutine stops without a panic: the evaluation was cancelled, the
// program exited (os.Exit), or a fatal error ended it (deadlock, an
// unrecovered panic elsewhere). Deferred calls do not run.
class Stopped : public std::exception {
 public:
  enum class Reason { Cancelled, Exit, Fatal };
  Stopped(Reason r, std::string message, int exitCode) : reason_(r), message_(std::move(message)), code_(exitCode) {}
  Reason reason() const { return reason_; }
  const std::string& message() const { return message_; }
  int exitCode() const { return code_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  Reason reason_;
  std::string message_;
  int code_;
};

// --- Run-time error values (what recover() returns; they implement error) ---
// kind is the Go type name in package runtime ("boundsError", "plainError"...).
govalue::Value runtimeError(std::string_view kind, std::string text);
// Whether v is one of the run-time error values above.
bool isRuntimeError(const govalue::Value& v);

// --- Throwing helpers, out of line so the fast paths stay small ---
[[noreturn]] void panicValue(govalue::Value v);
// runtime.Goexit: ends the calling goroutine after running its deferred calls.
[[noreturn]] void goexit();
[[noreturn]] void panicIndex(int64_t index, int64_t length);
// Slice expression bounds: which bound failed and against what.
[[noreturn]] void panicSliceBounds(int64_t lo, int64_t hi, int64_t max, int64_t cap, bool threeIndex, bool isString);
[[noreturn]] void panicNilDeref();
[[noreturn]] void panicDivide();
[[noreturn]] void panicNilMapWrite();
[[noreturn]] void panicNegativeShift();
[[noreturn]] void panicMakeSlice(bool lenFailed);
[[noreturn]] void panicTypeAssert(const govalue::Type* iface, const govalue::Type* have, const govalue::Type* want);
// want is an interface the dynamic type lacks a method of.
[[noreturn]] void panicMissingMethod(const govalue::Type* have, const govalue::Type* want);
[[noreturn]] void panicUncomparable(const govalue::Type* t, bool hashing);
[[noreturn]] void panicPlain(std::string text);  // "send on closed channel", ...

// The text Go prints after "panic: " for a panic value (error texts, strings,
// numbers; other values as "(T) ..."). Calls Error or String methods.
std::string panicValueText(const govalue::Value& v);

}  // namespace gointerp::vm
