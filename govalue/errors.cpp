// This file implements Go's errors package and fmt's wrapping error types.
#include "govalue/errors.h"

#include "govalue/methods.h"

namespace govalue::errors {

namespace {

// Builds Go error values as ordinary dynamic records and searches trees of them. The record types
// are created once, on first use, with native Error and Unwrap methods; the constructors fill a
// record and return a pointer to it. Is and As walk a tree through unwrapAll, which looks methods
// up by name, so other types with an Unwrap method take part too. The result type of Unwrap
// matters: a single error forms a chain that errors::Unwrap can follow, while a slice forms a
// branch that it reports as nil.
const Type* errorSliceType() { return sliceOf(types::Error()); }
const Type* stringFn() { return funcOf({}, {types::String()}, false); }

// A record with one string field, pointer-receiver Error() returning it.
const Type* errorStringType() {
  // The static pointer gives the type one identity for the whole run. As compares concrete types
  // by pointer, so building the type again would stop errors of the two copies from matching.
  static const Type* t = [] {
    Type* e = newNamed("errorString", "errors", "errors", structOf({Field{"s", types::String(), "errors"}}));
    e->addMethod(nativeMethod("Error", stringFn(), true, [](std::span<const Value> a) {
      return std::vector<Value>{a[0].deref().field(0)};
    }));
    return pointerTo(e);
  }();
  return t;
}

const Type* wrapErrorType() {
  static const Type* t = [] {
    Type* e = newNamed("wrapError", "fmt", "fmt",
                       structOf({Field{"msg", types::String(), "fmt"}, Field{"err", types::Error(), "fmt"}}));
    e->addMethod(nativeMethod("Error", stringFn(), true, [](std::span<const Value> a) {
      return std::vector<Value>{a[0].deref().field(0)};
    }));
    // a[0] is the receiver, a pointer to the record, and field(1) is err, so the index has to
    // follow the field order given to structOf above.
    e->addMethod(nativeMethod("Unwrap", funcOf({}, {types::Error()}, false), true, [](std::span<const Value> a) {
      return std::vector<Value>{a[0].deref().field(1)};
    }));
    return pointerTo(e);
  }();
  return t;
}

const Type* wrapErrorsType() {
  static const Type* t = [] {
    Type* e = newNamed("wrapErrors", "fmt", "fmt",
                       structOf({Field{"msg", types::String(), "fmt"}, Field{"errs", errorSliceType(), "fmt"}}));
    e->addMethod(nativeMethod("Error", stringFn(), true, [](std::span<const Value> a) {
      return std::vector<Value>{a[0].deref().field(0)};
    }));
    e->addMethod(nativeMethod("Unwrap", funcOf({}, {errorSliceType()}, false), true,
                              [](std::span<const Value> a) { return std::vector<Value>{a[0].deref().field(1)}; }));
    return pointerTo(e);
  }();
  return t;
}

const Type* joinErrorType() {
  static const Type* t = [] {
    Type* e = newNamed("joinError", "errors", "errors", structOf({Field{"errs", errorSliceType(), "errors"}}));
    // The message is put together from the joined errors at each call, not stored: errors reading
    // a and b give a, a newline, then b, with no newline at the end.
    e->addMethod(nativeMethod("Error", stringFn(), true, [](std::span<const Value> a) {
      Value errs = a[0].deref().field(0);
      std::string out;
      for (int64_t i = 0; i < errs.len(); ++i) {
        if (i) out += '\n';
        out += errorText(errs.index(i));
      }
      return std::vector<Value>{Value::String(out)};
    }));
    e->addMethod(nativeMethod("Unwrap", funcOf({}, {errorSliceType()}, false), true,
                              [](std::span<const Value> a) { return std::vector<Value>{a[0].deref().field(0)}; }));
    return pointerTo(e);
  }();
  return t;
}

// A new record of type recT (a struct type) with the given field values, and a pointer to it.
Value newRecordPointer(const Type* ptrT, std::span<const Value> fields) {
  const Type* recT = ptrT->elem();
  Box* b = Box::makeValue(recT);
  Ref<Box> hold(b);
  auto fs = recT->underlying()->fields();
  for (size_t i = 0; i < fields.size(); ++i) {
    // Two words leave room for an interface field such as err, which takes a type word and a
    // payload word. Converting to the field's own type is what turns a concrete error into that
    // pair.
    Word tmp[2];
    fields[i].toWords(fs[i].type, tmp);
    assignWords(fs[i].type, b->data() + fs[i].offset, tmp);
    destroyWords(fs[i].type, tmp);
  }
  return Value::ofObject(ptrT, b);
}

Value errorSlice(std::span<const Value> errs) {
  Ref<SliceObj> s(SliceObj::make(types::Error(), int64_t(errs.size()), int64_t(errs.size())));
  for (size_t i = 0; i < errs.size(); ++i) {
    // toWords fills the slot as raw storage, so the element already there is destroyed first.
    destroyWords(types::Error(), s->at(int64_t(i)));
    errs[i].toWords(types::Error(), s->at(int64_t(i)));
  }
  return Value::ofObject(errorSliceType(), s.get());
}

// The errors an error wraps: from Unwrap() error or Unwrap() []error.
std::vector<Value> unwrapAll(const Value& err) {
  const Method* m = findMethod(err, "Unwrap");
  if (!m) return {};
  auto r = callMethod(err, *m);
  if (r.empty()) return {};
  if (r[0].kind() == Kind::Slice) {
    std::vector<Value> out;
    for (int64_t i = 0; i < r[0].len(); ++i) out.push_back(r[0].index(i));
    return out;
  }
  // A nil result ends the chain, so it is not handed on as one more error to visit.
  if (r[0].isNil()) return {};
  return {r[0]};
}

}  // namespace

bool isError(const Value& v) { return v.type() && v.type()->implements(types::Error()); }

Value New(std::string_view text) {
  Value s = Value::String(text);
  return newRecordPointer(errorStringType(), std::span(&s, 1));
}

Value Wrap(std::string_view text, std::span<const Value> wrapped) {
  Value msg = Value::String(text);
  if (wrapped.empty()) return New(text);
  // One operand gives a wrapError even when it is nil; Errorf passes nil for a %w operand that is
  // not an error.
  if (wrapped.size() == 1) {
    Value fields[] = {msg, wrapped[0]};
    return newRecordPointer(wrapErrorType(), fields);
  }
  return WrapList(text, wrapped);
}

Value WrapList(std::string_view text, std::span<const Value> wrapped) {
  Value fields[] = {Value::String(text), errorSlice(wrapped)};
  return newRecordPointer(wrapErrorsType(), fields);
}

Value Join(std::span<const Value> errs) {
  std::vector<Value> kept;
  for (const Value& e : errs)
    if (!e.isNil()) kept.push_back(e);
  // Nil errors are dropped before counting, so joining nil and e still gives a joinError, with a
  // list of one.
  if (kept.empty()) return Value();
  Value field = errorSlice(kept);
  return newRecordPointer(joinErrorType(), std::span(&field, 1));
}

Value Unwrap(const Value& err) {
  const Method* m = findMethod(err, "Unwrap");
  // The signature must be exactly one error result. wrapErrors and joinError return a slice from
  // Unwrap, so they give nil here although Is and As look inside them.
  if (!m || m->sig->results().size() != 1 || m->sig->results()[0] != types::Error()) return Value();
  auto r = callMethod(err, *m);
  return r.empty() ? Value() : r[0];
}

bool Is(const Value& err, const Value& target) {
  if (err.isNil() || target.isNil()) return err.isNil() && target.isNil();
  // A target that cannot be compared skips the equality test but can still match through an Is
  // method.
  bool comparable = target.type()->comparable();
  std::vector<Value> stack{err};
  while (!stack.empty()) {
    Value e = std::move(stack.back());
    stack.pop_back();
    if (comparable && equalNoThrow(e, target)) return true;
    if (const Method* m = findMethod(e, "Is")) {
      Value arg = target;
      auto r = callMethod(e, *m, std::span(&arg, 1));
      if (!r.empty() && r[0].toBool()) return true;
    }
    auto inner = unwrapAll(e);
    // Pushing in reverse makes the first child pop first, which gives a depth-first walk. For a
    // join of a and b where a wraps c, the order is join, a, c, b.
    for (auto it = inner.rbegin(); it != inner.rend(); ++it) stack.push_back(std::move(*it));
  }
  return false;
}

std::optional<Value> As(const Value& err, const Type* target) {
  std::vector<Value> stack{err};
  while (!stack.empty()) {
    Value e = std::move(stack.back());
    stack.pop_back();
    // A slice from Unwrap may contain nil, which has no type for the next test to ask.
    if (e.isNil()) continue;
    if (target->kind() == Kind::Interface ? e.type()->implements(target) : e.type() == target) return e;
    if (const Method* m = findMethod(e, "As")) {
      // As(any) bool fills the pointed-at target.
      Box* cell = Box::makeItems(target, 1);
      Value ptr = Value::ofObject(pointerTo(target), cell);
      auto r = callMethod(e, *m, std::span(&ptr, 1));
      // The cell is read back only after a true answer. A fresh cell for each candidate keeps
      // whatever a refusing method wrote out of later results.
      if (!r.empty() && r[0].toBool()) return Value::fromWords(target, cell->data());
    }
    auto inner = unwrapAll(e);
    for (auto it = inner.rbegin(); it != inner.rend(); ++it) stack.push_back(std::move(*it));
  }
  return std::nullopt;
}

}  // namespace govalue::errors
