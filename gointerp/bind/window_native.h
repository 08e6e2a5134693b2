// Natives on plain numbers and strings that the interpreter calls on its registers, without Go values.
//
// A call through Go values builds an argument vector, converts every value and
// allocates the results: tens of nanoseconds for math.Sqrt. A native whose C++
// parameters and result are bools, numbers or strings, under a Go signature of
// the same kinds, also gets an entry that reads its arguments from the call's
// registers and writes its result there; the compiler calls that entry directly.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "govalue/func.h"
#include "govalue/memory.h"
#include "govalue/methods.h"
#include "govalue/type.h"
#include "gointerp/vm/proto.h"

namespace gointerp::bind {

// The word a non-nil pointer argument points at (for natives that keep state in a Go value).
struct Target {
  govalue::Word* word;
  static Target of(govalue::Object* pointer) {
    if (!pointer) govalue::panicRuntime("invalid memory address or nil pointer dereference");
    // A pointer to a record variable is its box: the usual case, without a call.
    if (pointer->objKind() == govalue::ObjKind::Box) [[likely]] return Target{static_cast<govalue::Box*>(pointer)->data()};
    return Target{govalue::pointerTarget(pointer)};
  }
};

// A native function value with a register entry beside its entry on Go values.
class WindowNative final : public govalue::FuncObj {
 public:
  WindowNative(const govalue::Type* sig, govalue::NativeFunc::Body body, vm::Native entry)
      : FuncObj(sig), body_(std::move(body)), entry_(std::move(entry)) {}
  std::vector<govalue::Value> call(std::span<const govalue::Value> args) const override { return body_(args); }
  const vm::Native& entry() const { return entry_; }

 private:
  govalue::NativeFunc::Body body_;
  vm::Native entry_;
};

// The register entry of a native function value, or null when it has none.
inline const vm::Native* registerEntry(const govalue::Object* f) {
  auto* w = dynamic_cast<const WindowNative*>(f);
  return w ? &w->entry() : nullptr;
}

namespace window {

using govalue::Kind;

template <class T>
using Plain = std::remove_cvref_t<T>;

template <class T>
constexpr bool isText = std::is_same_v<Plain<T>, std::string_view> || std::is_same_v<Plain<T>, std::string>;

template <class T>
constexpr bool isTarget = std::is_same_v<Plain<T>, Target>;

// Arguments the call holds a reference of, released when it ends.
template <class T>
constexpr bool isCounted = isText<T> || isTarget<T>;

template <class T>
constexpr bool isArgument = std::is_arithmetic_v<Plain<T>> || isText<T> || isTarget<T>;

template <class R>
constexpr bool isResult = std::is_void_v<R> || std::is_arithmetic_v<Plain<R>> || std::is_same_v<Plain<R>, std::string>;

// Whether a C++ parameter of type A reads a register of Go type t as the Go-value path would.
template <class A>
bool argumentFits(const govalue::Type* t) {
  Kind k = t->underlying()->kind();
  if constexpr (std::is_same_v<Plain<A>, bool>) {
    return k == Kind::Bool;
  } else if constexpr (std::is_integral_v<Plain<A>>) {
    return govalue::isInteger(k);
  } else if constexpr (std::is_floating_point_v<Plain<A>>) {
    return k == Kind::Float64 || k == Kind::Float32;
  } else if constexpr (isTarget<A>) {
    return k == Kind::Pointer;
  } else {
    return k == Kind::String;
  }
}

// Whether every value of C++ type R is already a normalised register of Go type t.
template <class R>
bool resultFits(const govalue::Type* t) {
  Kind k = t->underlying()->kind();
  if constexpr (std::is_same_v<Plain<R>, bool>) {
    return k == Kind::Bool;
  } else if constexpr (std::is_integral_v<Plain<R>>) {
    switch (k) {
      case Kind::Int: case Kind::Int64: case Kind::Uint: case Kind::Uint64: case Kind::Uintptr:
        return true;
      case Kind::Int8: return std::is_signed_v<Plain<R>> && sizeof(R) <= 1;
      case Kind::Int16: return std::is_signed_v<Plain<R>> && sizeof(R) <= 2;
      case Kind::Int32: return std::is_signed_v<Plain<R>> && sizeof(R) <= 4;
      case Kind::Uint8: return std::is_unsigned_v<Plain<R>> && sizeof(R) <= 1;
      case Kind::Uint16: return std::is_unsigned_v<Plain<R>> && sizeof(R) <= 2;
      case Kind::Uint32: return std::is_unsigned_v<Plain<R>> && sizeof(R) <= 4;
      default: return false;
    }
  } else if constexpr (std::is_floating_point_v<Plain<R>>) {
    return k == Kind::Float64;  // float32 results would need rounding
  } else {
    return k == Kind::String;
  }
}

template <class A>
decltype(auto) read(const vm::Reg& r) {
  if constexpr (std::is_same_v<Plain<A>, bool>) {
    return r.w0.u != 0;
  } else if constexpr (std::is_integral_v<Plain<A>>) {
    return static_cast<Plain<A>>(r.w0.u);
  } else if constexpr (std::is_floating_point_v<Plain<A>>) {
    return static_cast<Plain<A>>(r.w0.f);
  } else if constexpr (isTarget<A>) {
    return Target::of(r.w0.obj);
  } else if constexpr (std::is_same_v<Plain<A>, std::string>) {
    return std::string(govalue::strView(r.w0));
  } else {
    return govalue::strView(r.w0);
  }
}

template <class R>
void write(vm::Reg& r, const R& v) {
  if constexpr (std::is_same_v<Plain<R>, bool>) {
    r.w0.u = v ? 1 : 0;
  } else if constexpr (std::is_integral_v<Plain<R>> && std::is_signed_v<Plain<R>>) {
    r.w0.i = int64_t(v);
  } else if constexpr (std::is_integral_v<Plain<R>>) {
    r.w0.u = uint64_t(v);
  } else if constexpr (std::is_floating_point_v<Plain<R>>) {
    r.w0.f = double(v);
  } else {
    govalue::Object* s = nullptr;
    if (!v.empty()) {
      s = govalue::StrObj::make(v);
      s->retain();
    }
    r.w0.obj = s;
  }
  r.w1.u = 0;
}

template <class A>
void releaseIfCounted(vm::Reg& r) {
  if constexpr (isCounted<A>) {
    govalue::releaseObj(r.w0.obj);
    r.w0.obj = nullptr;
  }
}

// Releases the counted arguments a call took over, also when the native panics.
template <class... A>
struct CountedArguments {
  vm::Reg* window;
  template <size_t... I>
  void release(std::index_sequence<I...>) {
    (releaseIfCounted<A>(window[I]), ...);
  }
  ~CountedArguments() { release(std::index_sequence_for<A...>{}); }
};

template <class F, class R, class... A, size_t... I>
void callOnWindow(vm::Reg* w, const F& f, std::index_sequence<I...>) {
  if constexpr (std::is_void_v<R>) {
    CountedArguments<A...> args{w};
    f(read<A>(w[I])...);
  } else {
    Plain<R> result = [&] {
      CountedArguments<A...> args{w};
      return f(read<A>(w[I])...);
    }();
    write(w[0], result);
  }
}

template <class F, class R, class... A>
void entry(vm::Goroutine&, vm::Reg* w, const void* data) {
  callOnWindow<F, R, A...>(w, *static_cast<const F*>(data), std::index_sequence_for<A...>{});
}

// The register entry of f under Go signature sig, when both sides allow one.
template <class F, class R, class... A>
std::optional<vm::Native> entryFor(const F& f, const govalue::Type* sig, std::string name, std::tuple<A...>*) {
  if constexpr (!(isArgument<A> && ...) || !isResult<R>) {
    return std::nullopt;
  } else {
    auto params = sig->params();
    auto results = sig->results();
    if (sig->isVariadic() || params.size() != sizeof...(A)) return std::nullopt;
    if (results.size() != (std::is_void_v<R> ? 0 : 1)) return std::nullopt;
    size_t i = 0;
    bool fits = (argumentFits<A>(params[i++]) && ...);
    if constexpr (!std::is_void_v<R>) fits = fits && resultFits<R>(results[0]);
    if (!fits) return std::nullopt;
    auto owned = std::make_shared<const F>(f);
    const void* data = owned.get();
    return vm::Native{&entry<F, R, A...>, data, std::move(name), std::move(owned)};
  }
}

}  // namespace window

}  // namespace gointerp::bind
