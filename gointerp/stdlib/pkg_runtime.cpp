// This file implements packages math/cmplx (over Go-exact natives) and runtime.
#include <thread>
#include <tuple>

#include "gointerp/bind/values.h"
#include "gointerp/stdlib/gocmplx_functions.h"
#include "gointerp/stdlib/packages_list.h"
#include "gointerp/vm/runtime.h"

namespace gointerp::stdlib {

namespace {

constexpr std::string_view kCmplx = R"(package cmplx

func Abs(x complex128) float64
func Phase(x complex128) float64
func Polar(x complex128) (r, θ float64)
func Rect(r, θ float64) complex128
func Conj(x complex128) complex128
func Sqrt(x complex128) complex128
func Exp(x complex128) complex128
func Log(x complex128) complex128
func Log10(x complex128) complex128
func Pow(x, y complex128) complex128
func Sin(x complex128) complex128
func Cos(x complex128) complex128
func Tan(x complex128) complex128
func Cot(x complex128) complex128
func Sinh(x complex128) complex128
func Cosh(x complex128) complex128
func Tanh(x complex128) complex128
func Asin(x complex128) complex128
func Acos(x complex128) complex128
func Atan(x complex128) complex128
func Asinh(x complex128) complex128
func Acosh(x complex128) complex128
func Atanh(x complex128) complex128
func Inf() complex128
func NaN() complex128
func IsInf(x complex128) bool
func IsNaN(x complex128) bool
)";

constexpr std::string_view kRuntime = R"(package runtime

const GOOS = "linux"
const GOARCH = "amd64"
const Compiler = "gc"

func Gosched()
func NumCPU() int
func NumGoroutine() int
func GC()
func Version() string { return "go1.21" }
func KeepAlive(x any) {}

var maxProcs = NumCPU()

func GOMAXPROCS(n int) int {
	prev := maxProcs
	if n > 0 {
		maxProcs = n
	}
	return prev
}

type Error interface {
	error
	RuntimeError()
}

type MemStats struct {
	Alloc, TotalAlloc, Sys, Mallocs, Frees, HeapAlloc, HeapSys, HeapObjects uint64
	NumGC                                                                   uint32
}

func ReadMemStats(m *MemStats) {}
)";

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
  r.fn("NumCPU", [] { return int64_t(std::max(1u, std::thread::hardware_concurrency())); });
  r.fn("NumGoroutine", [] {
    vm::Goroutine* g = vm::Goroutine::current();
    return int64_t(g ? g->runtime().aliveCount() : 1);
  });
  r.fn("GC", [] {});
}

}  // namespace

PackageSource cmplxPackage() { return {"math/cmplx", kCmplx, cmplxNatives}; }
PackageSource runtimePackage() { return {"runtime", kRuntime, runtimeNatives}; }

}  // namespace gointerp::stdlib
