// This file implements packages math/cmplx (over Go-exact natives) and runtime.
#include <thread>
#include <tuple>

#include "gointerp/bind/values.h"
#include "gointerp/stdlib/gocmplx_functions.h"
#include "gointerp/stdlib/packages_list.h"
#include "gointerp/vm/errors.h"
#include "gointerp/vm/runtime.h"

namespace gointerp::stdlib {

namespace {

void cmplxNatives(bind::Registry& r) {
  namespace gc = gocmplx;
  r.fn("Abs", gc::abs);
  r.fn("Phase", gc::phase);
  r.fn("Polar", [](gc::Complex x) {
    auto [m, p] = gc::polar(x);
    return std::tuple<double, double>{m, p};
  });
  r.fn("Rect", gc::rect);
  r.fn("Conj", gc::conj);
  r.fn("Sqrt", gc::sqrt);
  r.fn("Exp", gc::exp);
  r.fn("Log", gc::log);
  r.fn("Log10", gc::log10);
  r.fn("Pow", [](gc::Complex x, gc::Complex y) {
    if (gc::powReachesPanic(x, y)) bind::panicText("not reached");
    return gc::pow(x, y);
  });
  r.fn("Sin", gc::sin);
  r.fn("Cos", gc::cos);
  r.fn("Tan", gc::tan);
  r.fn("Cot", gc::cot);
  r.fn("Sinh", gc::sinh);
  r.fn("Cosh", gc::cosh);
  r.fn("Tanh", gc::tanh);
  r.fn("Asin", gc::asin);
  r.fn("Acos", gc::acos);
  r.fn("Atan", gc::atan);
  r.fn("Asinh", gc::asinh);
  r.fn("Acosh", gc::acosh);
  r.fn("Atanh", gc::atanh);
  r.fn("Inf", gc::inf);
  r.fn("NaN", gc::nan);
  r.fn("IsInf", gc::isInf);
  r.fn("IsNaN", gc::isNaN);
}

void runtimeNatives(bind::Registry& r) {
  r.fn("Gosched", [] { std::this_thread::yield(); });
  r.fn("Goexit", [] { vm::goexit(); });
  r.fn("NumCPU", [] { return int64_t(std::max(1u, std::thread::hardware_concurrency())); });
  r.fn("NumGoroutine", [] {
    vm::Goroutine* g = vm::Goroutine::current();
    return int64_t(g ? g->runtime().aliveCount() : 1);
  });
  r.fn("GC", [] {});
}

}  // namespace

PackageSource cmplxPackage() { return embeddedPackage("math/cmplx", cmplxNatives); }
PackageSource runtimePackage() { return embeddedPackage("runtime", runtimeNatives); }

}  // namespace gointerp::stdlib
