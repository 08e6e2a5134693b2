// This file implements the fmt.State handed to Format methods: flags and sizes to read, a buffer to write.
#include "govalue/fmt_state_value.h"

#include "govalue/memory.h"
#include "govalue/methods.h"
#include "govalue/native.h"

namespace govalue::fmt::detail {

namespace {

// Builds the object that a formatting method receives: native methods expose one operand's
// settings and gather the text it writes. newFormatState copies the flags, width and precision
// into a State typed by stateType. The methods find that State through their first argument, so
// Write and WriteString append to one buffer in call order. takeFormatStateText moves the text
// out, so it belongs after the last write.
struct State {
  Flags f;
  int wid = 0;
  int prec = 0;
  std::string text;
};

using StateObj = NativeObj<State>;

// The cast is unchecked, so v must hold an object made by newFormatState.
State& stateOf(const Value& v) { return static_cast<StateObj*>(v.object())->value; }

// The bytes of a []byte value (one word per byte).
void appendBytes(std::string& out, const Value& b) {
  // A nil slice adds nothing, so Write then reports 0 bytes.
  if (b.isNilLike()) return;
  const SliceObj* s = b.sliceObj();
  const Word* w = s->ptr();
  for (int64_t i = 0; i < s->len(); ++i) out += char(uint8_t(w[i].u));
}

// Pairs a size with whether it was given, so a caller can tell an explicit 0 from an absent one.
// The bool travels as an integer typed Bool.
std::vector<Value> intOk(int n, bool ok) { return {Value::ofInt(types::Int(), n), Value::ofInt(types::Bool(), ok)}; }

const Type* stateType() {
  // The static initializer runs once, so every state shares one type and one method set.
  static const Type* t = [] {
    // Equality and hash both go by the object's address, so two states with equal contents still
    // differ.
    Type* s = newNativeType(
        "pp", "fmt", "fmt", [](const Object* a, const Object* b) { return a == b; },
        [](const Object* a) { return uint64_t(reinterpret_cast<uintptr_t>(a)); });
    const Type* sizeFn = funcOf({}, {types::Int(), types::Bool()}, false);
    s->addMethod(nativeMethod("Width", sizeFn, false, [](std::span<const Value> a) {
      const State& st = stateOf(a[0]);
      return intOk(st.wid, st.f.widPresent);
    }));
    s->addMethod(nativeMethod("Precision", sizeFn, false, [](std::span<const Value> a) {
      const State& st = stateOf(a[0]);
      return intOk(st.prec, st.f.precPresent);
    }));
    s->addMethod(nativeMethod("Flag", funcOf({types::Int()}, {types::Bool()}, false), false,
                              [](std::span<const Value> a) {
                                const Flags& f = stateOf(a[0]).f;
                                bool on = false;
                                switch (a[1].toInt()) {
                                  case '-': on = f.minus; break;
                                  // %+v clears plus and sets plusV, so testing plus alone would
                                  // report '+' as off there. The same holds for '#' below.
                                  case '+': on = f.plus || f.plusV; break;
                                  case '#': on = f.sharp || f.sharpV; break;
                                  case ' ': on = f.space; break;
                                  case '0': on = f.zero; break;
                                  default: break;
                                }
                                return std::vector<Value>{Value::ofInt(types::Bool(), on)};
                              }));
    const Type* writeFn = funcOf({sliceOf(types::Uint8())}, {types::Int(), types::Error()}, false);
    s->addMethod(nativeMethod("Write", writeFn, false, [](std::span<const Value> a) {
      State& st = stateOf(a[0]);
      size_t before = st.text.size();
      appendBytes(st.text, a[1]);
      // The count is the growth of the buffer, and the empty Value fills the error result.
      return std::vector<Value>{Value::ofInt(types::Int(), int64_t(st.text.size() - before)), Value()};
    }));
    const Type* writeStringFn = funcOf({types::String()}, {types::Int(), types::Error()}, false);
    s->addMethod(nativeMethod("WriteString", writeStringFn, false, [](std::span<const Value> a) {
      stateOf(a[0]).text += a[1].str();
      return std::vector<Value>{Value::ofInt(types::Int(), int64_t(a[1].str().size())), Value()};
    }));
    return s;
  }();
  return t;
}

}  // namespace

Value newFormatState(const Flags& f, int wid, int prec) {
  return Value::ofObject(stateType(), new StateObj(State{f, wid, prec, {}}));
}

std::string takeFormatStateText(const Value& state) { return std::move(stateOf(state).text); }

}  // namespace govalue::fmt::detail
