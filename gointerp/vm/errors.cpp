// This file implements run-time error values, the panic helpers and the text of an unrecovered panic.
#include "gointerp/vm/errors.h"

#include <cstdio>
#include <map>
#include <mutex>

#include "gointerp/vm/print.h"
#include "gointerp/vm/runtime.h"

namespace gointerp::vm {

using govalue::Type;
using govalue::Value;
using govalue::Word;

namespace {

// Holds only the string result: a method's sig leaves out the receiver, which the implementation's
// own signature takes as its first parameter.
const Type* errorSignature() {
  static const Type* sig = govalue::funcOf({}, {govalue::types::String()}, false);
  return sig;
}

// One named type per kind of run-time error, as Go's runtime has them; each
// is a string whose Error method returns it.
const Type* runtimeErrorType(std::string_view kind) {
  // The lock spans lookup and creation, so two threads asking for the same kind get one Type.
  // Assertions compare Type pointers, so a second type of the same name would not match. The entry
  // is added only once both methods are attached.
  static std::mutex mu;
  // The transparent comparator lets find() take the string_view without building a std::string
  // first.
  static std::map<std::string, const Type*, std::less<>> types;
  std::lock_guard<std::mutex> lock(mu);
  auto it = types.find(kind);
  if (it != types.end()) return it->second;
  govalue::Type* t = govalue::newNamed(std::string(kind), "runtime", "runtime", govalue::types::String());
  auto self = [](std::span<const Value> args) { return std::vector<Value>{Value::String(args[0].str())}; };
  govalue::Method m;
  m.name = "Error";
  m.sig = errorSignature();
  m.impl = govalue::Ref<govalue::FuncObj>(new govalue::NativeFunc(govalue::funcOf({t}, {govalue::types::String()}, false), self));
  t->addMethod(std::move(m));
  // RuntimeError does nothing when called; having it is what makes the value satisfy Go's
  // runtime.Error interface.
  govalue::Method r;
  r.name = "RuntimeError";
  r.sig = govalue::funcOf({}, {}, false);
  r.impl = govalue::Ref<govalue::FuncObj>(
      new govalue::NativeFunc(govalue::funcOf({t}, {}, false), [](std::span<const Value>) { return std::vector<Value>{}; }));
  t->addMethod(std::move(r));
  types.emplace(std::string(kind), t);
  return t;
}

// Calls a niladic method returning a string, when the value has one.
bool callStringMethod(const Value& v, std::string_view name, std::string* out) {
  // Name alone is not enough: a method with parameters, another result type or no implementation
  // is refused, and the caller goes on to its next way of printing.
  const govalue::Method* m = v.type()->findMethod(name);
  if (!m || !m->sig || !m->sig->params().empty() || m->sig->results().size() != 1 ||
      m->sig->results()[0]->kind() != govalue::Kind::String || !m->impl) {
    return false;
  }
  Value recv = v;
  // A value-receiver method reached through a pointer expects the pointed-to value, so the pointer
  // is dereferenced before the call.
  if (m->pointerReceiver == false && v.type()->kind() == govalue::Kind::Pointer && v.type()->findDeclaredMethod(name) == nullptr) {
    recv = v.deref();
  }
  Value args[1] = {recv};
  std::vector<Value> res = m->impl->call(args);
  *out = res.empty() ? std::string() : res[0].toString();
  return true;
}

}  // namespace

Value runtimeError(std::string_view kind, std::string text) {
  return Value::ofString(runtimeErrorType(kind), text);
}

// A value without a type gives false before the package path is read.
bool isRuntimeError(const Value& v) { return v.type() && v.type()->pkgPath() == "runtime" && v.type()->isNamed(); }

void panicValue(Value v) {
  // As in Go, panic(nil) carries an error value instead, so a recover() that returns nil still
  // means there was no panic.
  if (v.isNil()) v = runtimeError("PanicNilError", "panic called with nil argument");
  throw GoPanic(std::move(v));
}

// Travels as a GoPanic so that handlePanic runs the deferred calls on the way out. The flag is set
// before the throw because the exception is a copy of e; handlePanic moves it to the panic record,
// where Recover sees it and declines.
void goexit() {
  GoPanic e{govalue::Value()};
  e.goexit = true;
  throw e;
}

void panicIndex(int64_t index, int64_t length) {
  panicValue(runtimeError("boundsError", "runtime error: index out of range [" + std::to_string(index) +
                                             "] with length " + std::to_string(length)));
}

// Reports the first bound that fails, from the outermost inwards, so the last branch of each form
// is left for lo > hi or a negative lo. With cap 10, s[1:12] gives "[:12] with capacity 10" and
// s[4:2] gives "[4:2]". For a string, cap holds its length.
void panicSliceBounds(int64_t lo, int64_t hi, int64_t max, int64_t cap, bool threeIndex, bool isString) {
  std::string t = "runtime error: slice bounds out of range ";
  const char* limit = isString ? "length" : "capacity";
  if (threeIndex) {
    // With cap 10, s[0:2:12] gives "[::12] with capacity 10", s[0:7:5] gives "[:7:5]" and s[4:3:5]
    // gives "[4:3:]".
    if (max < 0 || max > cap) t += "[::" + std::to_string(max) + "] with capacity " + std::to_string(cap);
    else if (hi < 0 || hi > max) t += "[:" + std::to_string(hi) + ":" + std::to_string(max) + "]";
    else t += "[" + std::to_string(lo) + ":" + std::to_string(hi) + ":]";
  } else {
    if (hi < 0 || hi > cap) t += "[:" + std::to_string(hi) + "] with " + limit + " " + std::to_string(cap);
    else t += "[" + std::to_string(lo) + ":" + std::to_string(hi) + "]";
  }
  panicValue(runtimeError("boundsError", std::move(t)));
}

void panicNilDeref() {
  panicValue(runtimeError("errorString", "runtime error: invalid memory address or nil pointer dereference"));
}

void panicDivide() { panicValue(runtimeError("errorString", "runtime error: integer divide by zero")); }

// Go prints this message without the "runtime error: " prefix.
void panicNilMapWrite() { panicValue(runtimeError("plainError", "assignment to entry in nil map")); }

void panicNegativeShift() { panicValue(runtimeError("errorString", "runtime error: negative shift amount")); }

void panicMakeSlice(bool lenFailed) {
  panicValue(runtimeError("plainError", lenFailed ? "runtime error: makeslice: len out of range"
                                                  : "runtime error: makeslice: cap out of range"));
}

namespace {
std::string typeText(const Type* t) { return t ? t->string() : "nil"; }

// The value of a failed assertion: the program's *runtime.TypeAssertionError when its runtime
// package is loaded, else a run-time error of that name with the same text.
[[noreturn]] void panicAssertion(std::string_view iface, std::string_view concrete, std::string_view asserted,
                                 std::string_view missing, std::string text) {
  // Without a current goroutine there is no runtime to ask, and the plain error below is used.
  Goroutine* g = Goroutine::current();
  if (govalue::Ref<govalue::FuncObj> maker = g ? g->runtime().assertionErrorMaker() : nullptr) {
    Value args[4] = {Value::String(std::string(iface)), Value::String(std::string(concrete)),
                     Value::String(std::string(asserted)), Value::String(std::string(missing))};
    std::vector<Value> made = maker->call(args);
    // panicValue does not return, so the fallback is reached only when there is no maker or it
    // gave nothing usable.
    if (!made.empty() && !made[0].isNil()) panicValue(std::move(made[0]));
  }
  panicValue(runtimeError("TypeAssertionError", std::move(text)));
}
}  // namespace

// A null iface prints as "interface {}", and a null have means that the interface held nil.
void panicTypeAssert(const Type* iface, const Type* have, const Type* want) {
  std::string ifaceText = iface ? iface->string() : "interface {}";
  std::string t = "interface conversion: " + ifaceText + " is " + typeText(have) + ", not " + typeText(want);
  if (!have) t = "interface conversion: " + ifaceText + " is nil, not " + typeText(want);
  // Two types that print alike but are different declarations: Go's own error has no words for it.
  if (have && want && have != want && have->string() == want->string()) {
    panicValue(runtimeError("TypeAssertionError", t + " (types from different scopes)"));
  }
  // A nil dynamic type reaches the maker as an empty string, whereas the fallback text spells out
  // "nil".
  panicAssertion(ifaceText, have ? have->string() : "", typeText(want), "", std::move(t));
}

// Neither type may be null: both are dereferenced before typeText could substitute "nil". The
// dispatch loop tests the dynamic type first.
void panicMissingMethod(const Type* have, const Type* want) {
  std::string missing;
  for (const govalue::InterfaceMethod& m : want->interfaceMethods()) {
    // Looked up with its package path, since unexported methods of the same name from different
    // packages are distinct in Go. Only the first one missing is named.
    if (!have->findMethod(m.name, m.pkgPath)) {
      missing = m.name;
      break;
    }
  }
  panicAssertion("", typeText(have), typeText(want), missing,
                 "interface conversion: " + typeText(have) + " is not " + typeText(want) + ": missing method " + missing);
}

void panicUncomparable(const Type* t, bool hashing) {
  panicValue(runtimeError("errorString", std::string(hashing ? "runtime error: hash of unhashable type "
                                                              : "runtime error: comparing uncomparable type ") +
                                             typeText(t)));
}

void panicPlain(std::string text) { panicValue(runtimeError("plainError", std::move(text))); }

// Error is tried before String, as Go does, so a type with both prints its error text. Either call
// may run the program's own code.
std::string panicValueText(const Value& v) {
  if (v.isNil()) return "nil";
  std::string s;
  if (callStringMethod(v, "Error", &s)) return s;
  if (callStringMethod(v, "String", &s)) return s;
  const Type* t = v.type();
  govalue::Kind k = t->kind();
  Word w[2] = {};
  // printText reads raw words: a two-word value keeps them in its box, while a one-word value
  // carries its word directly.
  if (t->valueWords() == 2) {
    w[0] = v.box()->data()[0];
    w[1] = v.box()->data()[1];
  } else {
    w[0] = v.word();
  }
  bool basic = govalue::isNumeric(k) || k == govalue::Kind::Bool || k == govalue::Kind::String;
  if (basic) {
    std::string text = printText(t, w);
    // Predeclared types print bare and declared ones are wrapped in their type: an int 7 gives 7,
    // a main.Code of 7 gives main.Code(7), and a main.Name of "x" gives main.Name("x").
    if (!t->isNamed() || t->pkgPath().empty()) return text;
    if (k == govalue::Kind::String) return t->string() + "(\"" + text + "\")";
    return t->string() + "(" + text + ")";
  }
  // Other values print as their type and the address of their data, as Go prints them.
  char addr[32];
  // At most 18 characters and the terminator are written, which fits the buffer. A zero word
  // prints as 0, because the # flag adds no 0x to zero.
  std::snprintf(addr, sizeof addr, "%#llx", static_cast<unsigned long long>(w[0].u));
  return "(" + t->string() + ") " + addr;
}

}  // namespace gointerp::vm
