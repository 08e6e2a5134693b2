// Adapters that turn C++ functions into Go function values, deriving the conversions from both signatures.
//
// A native is written against plain C++ types; its Go signature (from a package's
// declaration) decides the Go types of the results, so one C++ integer result can
// serve int, int64 or a named integer type alike.
//   bool, integers, floating point, std::complex<double>
//   std::string_view / std::string    string (or []byte as Bytes)
//   Bytes                             []byte
//   std::vector<std::string>          []string
//   std::vector<govalue::Value>       a slice of anything (variadic ...any)
//   AnyValues                         a []any read in place (variadic ...any)
//   govalue::Value                    the Go value as it is (any type, errors, pointers...)
//   std::tuple<...> / std::pair       several results
#pragma once

#include <complex>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "govalue/func.h"
#include "govalue/type.h"
#include "govalue/value.h"
#include "gointerp/bind/values.h"
#include "gointerp/bind/window_native.h"
#include "gointerp/vm/slowpath.h"

namespace gointerp::bind {

// The bytes of a []byte argument or result.
struct Bytes {
  std::string data;
};

// Conversions of further C++ types, declared by the layer that owns the type:
//   template <> struct Convert<MyRef> {
//     static MyRef from(const govalue::Value& v);                         // argument
//     static govalue::Value to(const govalue::Type* t, const MyRef& r);   // result of Go type t
//   };
// A specialisation may define either half.
template <class T>
struct Convert;

// Makes the Go function value of a native once its Go signature is known.
using Maker = std::function<govalue::Value(const govalue::Type* signature)>;

// Wraps a body working on Go values into a function value of that signature.
govalue::Value funcValue(const govalue::Type* signature, govalue::NativeFunc::Body body);

namespace detail {

template <class T>
struct Decay {
  using type = std::remove_cvref_t<T>;
};

// The C++ type an argument of parameter type T is converted to. The built-in conversions make
// new values (strings, slices, numbers), so a reference parameter gets a value that lives
// through the call rather than a reference to a temporary already gone; a Go value itself and
// the types with a Convert specialization (objects the Go value holds) pass as declared.
template <class T>
struct ArgType {
  using U = std::remove_cvref_t<T>;
  static constexpr bool kept = std::is_same_v<U, govalue::Value> || requires(const govalue::Value& v) { Convert<U>::from(v); };
  using type = std::conditional_t<kept, T, U>;
};
template <class T>
using ArgOf = typename ArgType<T>::type;

template <class T>
T fromValue(const govalue::Value& v) {
  using U = std::remove_cvref_t<T>;
  if constexpr (requires { Convert<U>::from(v); }) {
    return Convert<U>::from(v);
  } else if constexpr (std::is_same_v<U, govalue::Value>) {
    return v;
  } else if constexpr (std::is_same_v<U, bool>) {
    return v.toBool();
  } else if constexpr (std::is_integral_v<U>) {
    return govalue::isUnsignedInt(v.type() ? v.type()->underlying()->kind() : govalue::Kind::Int) ? U(v.toUint())
                                                                                                 : U(v.toInt());
  } else if constexpr (std::is_floating_point_v<U>) {
    return U(v.toFloat());
  } else if constexpr (std::is_same_v<U, std::complex<double>>) {
    return v.toComplex();
  } else if constexpr (std::is_same_v<U, std::string_view>) {
    return v.str();
  } else if constexpr (std::is_same_v<U, std::string>) {
    return v.toString();
  } else if constexpr (std::is_same_v<U, Bytes>) {
    return Bytes{bytesOf(v)};
  } else if constexpr (std::is_same_v<U, std::vector<std::string>>) {
    return stringsOf(v);
  } else if constexpr (std::is_same_v<U, std::vector<govalue::Value>>) {
    return elementsOf(v);
  } else if constexpr (std::is_same_v<U, AnyValues>) {
    return AnyValues(v);
  } else if constexpr (std::is_same_v<U, Target>) {
    return Target::of(v.object());
  } else {
    static_assert(sizeof(U) == 0, "no conversion from a Go value to this C++ type");
  }
}

// One C++ result as a value of Go type t.
govalue::Value toValue(const govalue::Type* t, const govalue::Value& v);
govalue::Value toValue(const govalue::Type* t, bool b);
govalue::Value toValue(const govalue::Type* t, int64_t i);
govalue::Value toValue(const govalue::Type* t, uint64_t u);
govalue::Value toValue(const govalue::Type* t, double f);
govalue::Value toValue(const govalue::Type* t, std::complex<double> c);
govalue::Value toValue(const govalue::Type* t, std::string_view s);
govalue::Value toValue(const govalue::Type* t, const Bytes& b);
govalue::Value toValue(const govalue::Type* t, const std::vector<std::string>& v);
govalue::Value toValue(const govalue::Type* t, const std::vector<govalue::Value>& v);

template <class R>
govalue::Value resultValue(const govalue::Type* t, R&& r) {
  using U = std::remove_cvref_t<R>;
  if constexpr (requires { Convert<U>::to(t, r); }) {
    return Convert<U>::to(t, r);
  } else if constexpr (std::is_same_v<U, bool>) {
    return toValue(t, bool(r));
  } else if constexpr (std::is_integral_v<U> && std::is_signed_v<U>) {
    return toValue(t, int64_t(r));
  } else if constexpr (std::is_integral_v<U>) {
    return toValue(t, uint64_t(r));
  } else if constexpr (std::is_floating_point_v<U>) {
    return toValue(t, double(r));
  } else if constexpr (std::is_same_v<U, std::string> || std::is_same_v<U, const char*>) {
    return toValue(t, std::string_view(r));
  } else {
    return toValue(t, r);
  }
}

template <class T>
struct IsTuple : std::false_type {};
template <class... A>
struct IsTuple<std::tuple<A...>> : std::true_type {};
template <class A, class B>
struct IsTuple<std::pair<A, B>> : std::true_type {};

template <class R>
std::vector<govalue::Value> results(const govalue::Type* sig, R&& r) {
  using U = std::remove_cvref_t<R>;
  auto rts = sig->results();
  std::vector<govalue::Value> out;
  if constexpr (IsTuple<U>::value) {
    std::apply(
        [&](auto&&... xs) {
          size_t i = 0;
          ((out.push_back(resultValue(i < rts.size() ? rts[i] : govalue::types::Any(), xs)), ++i), ...);
        },
        std::forward<R>(r));
  } else {
    out.push_back(resultValue(rts.empty() ? govalue::types::Any() : rts[0], std::forward<R>(r)));
  }
  return out;
}

template <class F>
struct Traits : Traits<decltype(&F::operator())> {};
template <class R, class... A>
struct Traits<R (*)(A...)> {
  using Result = R;
  using Args = std::tuple<A...>;
  static constexpr size_t arity = sizeof...(A);
};
template <class C, class R, class... A>
struct Traits<R (C::*)(A...) const> : Traits<R (*)(A...)> {};
template <class C, class R, class... A>
struct Traits<R (C::*)(A...)> : Traits<R (*)(A...)> {};

template <class F, size_t... I>
std::vector<govalue::Value> invoke(const F& f, const govalue::Type* sig, std::span<const govalue::Value> args,
                                   std::index_sequence<I...>) {
  using Args = typename Traits<F>::Args;
  using R = typename Traits<F>::Result;
  static const govalue::Value nil;
  auto arg = [&](size_t i) -> const govalue::Value& { return i < args.size() ? args[i] : nil; };
  if constexpr (std::is_void_v<R>) {
    f(fromValue<ArgOf<std::tuple_element_t<I, Args>>>(arg(I))...);
    return {};
  } else {
    return results(sig, f(fromValue<ArgOf<std::tuple_element_t<I, Args>>>(arg(I))...));
  }
}

// The register entry of a native whose arguments or results are not all bools, numbers
// and strings: they still pass as Go values, but without the argument and result vectors
// and the type-erased body of a call through the function value.
template <class F>
struct ValueEntryData {
  F f;
  const govalue::Type* sig;
};

inline void putResult(const govalue::Type* t, vm::Reg& r, const govalue::Value& v) {
  r = vm::Reg{};
  v.toWords(t, &r.w0);
}

template <class R>
void putResults(const govalue::Type* sig, vm::Reg* w, R&& r) {
  using U = std::remove_cvref_t<R>;
  auto rts = sig->results();
  if constexpr (IsTuple<U>::value) {
    std::apply(
        [&](auto&&... xs) {
          size_t i = 0;
          ((putResult(rts[i], w[i], resultValue(rts[i], xs)), ++i), ...);
        },
        std::forward<R>(r));
  } else {
    putResult(rts[0], w[0], resultValue(rts[0], std::forward<R>(r)));
  }
}

template <class F, size_t... I>
void valueEntry(vm::Goroutine&, vm::Reg* w, const void* data) {
  using Args = typename Traits<F>::Args;
  using R = typename Traits<F>::Result;
  const auto& d = *static_cast<const ValueEntryData<F>*>(data);
  [[maybe_unused]] auto params = d.sig->params();
  govalue::Value args[sizeof...(I) + 1] = {vm::takeRegister(params[I], w[I])...};  // + 1: no arguments
  if constexpr (std::is_void_v<R>) {
    d.f(fromValue<ArgOf<std::tuple_element_t<I, Args>>>(args[I])...);
  } else {
    putResults(d.sig, w, d.f(fromValue<ArgOf<std::tuple_element_t<I, Args>>>(args[I])...));
  }
}

template <class F, size_t... I>
constexpr vm::NativeFn valueEntryOf(std::index_sequence<I...>) {
  return &valueEntry<F, I...>;
}

template <class R>
constexpr size_t resultCount() {
  if constexpr (std::is_void_v<R>) {
    return 0;
  } else if constexpr (IsTuple<std::remove_cvref_t<R>>::value) {
    return std::tuple_size_v<std::remove_cvref_t<R>>;
  } else {
    return 1;
  }
}

template <class F>
std::optional<vm::Native> valueEntryFor(const F& f, const govalue::Type* sig, std::string name) {
  using R = typename Traits<F>::Result;
  if (sig->params().size() != Traits<F>::arity || sig->results().size() != resultCount<R>()) return std::nullopt;
  auto owned = std::make_shared<const ValueEntryData<F>>(ValueEntryData<F>{f, sig});
  const void* data = owned.get();
  return vm::Native{valueEntryOf<F>(std::make_index_sequence<Traits<F>::arity>{}), data, std::move(name),
                    std::move(owned)};
}

}  // namespace detail

// The maker of a native implemented by f (a function pointer or a lambda without captures
// of changing state). Go panics are thrown as govalue::GoPanic. Its function value also has
// an entry on the interpreter's registers (see window_native.h): a direct one when f works
// on bools, numbers and strings only, else one through Go values.
template <class F>
Maker fn(F f, std::string name = {}) {
  return [f, name](const govalue::Type* sig) {
    govalue::NativeFunc::Body body = [f, sig](std::span<const govalue::Value> args) {
      return detail::invoke(f, sig, args, std::make_index_sequence<detail::Traits<F>::arity>{});
    };
    using Args = typename detail::Traits<F>::Args;
    using R = typename detail::Traits<F>::Result;
    auto entry = window::entryFor<F, R>(f, sig, name, static_cast<Args*>(nullptr));
    if (!entry) entry = detail::valueEntryFor(f, sig, name);
    if (entry) return govalue::Value::ofObject(sig, new WindowNative(sig, std::move(body), std::move(*entry)));
    return funcValue(sig, std::move(body));
  };
}

// A native that takes and returns Go values as they are (one value per result).
Maker raw(govalue::NativeFunc::Body body);
// A native that also needs its own signature (to build results of declared types).
Maker rawTyped(std::function<std::vector<govalue::Value>(const govalue::Type* sig, std::span<const govalue::Value>)> body);

// The storage of a package variable that lives outside any one interpreter: given the
// variable's Go type, the one cell (a Box of one item of that type) that every interpreter
// reads and writes, or null to keep an ordinary variable.
using CellMaker = std::function<govalue::Ref<govalue::Box>(const govalue::Type* type)>;

// The natives of one package by member name ("Contains", "(*Builder).Grow" for methods).
class Registry {
 public:
  // Package variable `name` is a view onto the maker's cell: scripts read and assign the
  // library's own variable.
  void variable(std::string name, CellMaker cell) { cells_[std::move(name)] = std::move(cell); }
  const std::map<std::string, CellMaker, std::less<>>& variables() const { return cells_; }

  template <class F>
  void fn(std::string name, F f) {
    add(name, bind::fn(std::move(f), name));
  }
  void add(std::string name, Maker m) { makers_[std::move(name)] = std::move(m); }
  const Maker* find(std::string_view name) const {
    auto it = makers_.find(name);
    return it == makers_.end() ? nullptr : &it->second;
  }
  const std::map<std::string, Maker, std::less<>>& all() const { return makers_; }

 private:
  std::map<std::string, Maker, std::less<>> makers_;
  std::map<std::string, CellMaker, std::less<>> cells_;
};

}  // namespace gointerp::bind
