// This file implements packages math/cmplx (over std::complex) and runtime.
#include <cmath>
#include <complex>
#include <thread>

#include "gointerp/stdlib/packages_list.h"
#include "gointerp/vm/runtime.h"

namespace gointerp::stdlib {

namespace {

constexpr std::string_view kCmplx = R"(package cmplx

func Abs(x complex128) float64
func Phase(x complex128) float64
func Sqrt(x complex128) complex128
func Exp(x complex128) complex128
func Log(x complex128) complex128
func Log10(x complex128) complex128
func Pow(x, y complex128) complex128
func Sin(x complex128) complex128
func Cos(x complex128) complex128
func Tan(x complex128) complex128
func Sinh(x complex128) complex128
func Cosh(x complex128) complex128
func Tanh(x complex128) complex128
func Asin(x complex128) complex128
func Acos(x complex128) complex128
func Atan(x complex128) complex128
func Inf() complex128
func NaN() complex128
func IsInf(x complex128) bool
func IsNaN(x complex128) bool

func Conj(x complex128) complex128 { return complex(real(x), -imag(x)) }
func Rect(r, θ float64) complex128  { return complexFromPolar(r, θ) }
func Polar(x complex128) (r, θ float64) { return Abs(x), Phase(x) }

func complexFromPolar(r, theta float64) complex128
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

using C = std::complex<double>;

void cmplxNatives(bind::Registry& r) {
  r.fn("Abs", [](C x) { return std::abs(x); });
  r.fn("Phase", [](C x) { return std::arg(x); });
  r.fn("Sqrt", [](C x) { return std::sqrt(x); });
  r.fn("Exp", [](C x) { return std::exp(x); });
  r.fn("Log", [](C x) { return std::log(x); });
  r.fn("Log10", [](C x) { return std::log10(x); });
  r.fn("Pow", [](C x, C y) {
    if (x == C(0, 0)) {
      if (y == C(0, 0)) return C(1, 0);
      if (y.real() < 0) return C(HUGE_VAL, 0);
      if (y.real() > 0) return C(0, 0);
    }
    return std::pow(x, y);
  });
  r.fn("Sin", [](C x) { return std::sin(x); });
  r.fn("Cos", [](C x) { return std::cos(x); });
  r.fn("Tan", [](C x) { return std::tan(x); });
  r.fn("Sinh", [](C x) { return std::sinh(x); });
  r.fn("Cosh", [](C x) { return std::cosh(x); });
  r.fn("Tanh", [](C x) { return std::tanh(x); });
  r.fn("Asin", [](C x) { return std::asin(x); });
  r.fn("Acos", [](C x) { return std::acos(x); });
  r.fn("Atan", [](C x) { return std::atan(x); });
  r.fn("Inf", [] { return C(HUGE_VAL, HUGE_VAL); });
  r.fn("NaN", [] { return C(NAN, NAN); });
  r.fn("IsInf", [](C x) { return std::isinf(x.real()) || std::isinf(x.imag()); });
  r.fn("IsNaN", [](C x) {
    if (std::isinf(x.real()) || std::isinf(x.imag())) return false;
    return std::isnan(x.real()) || std::isnan(x.imag());
  });
  r.fn("complexFromPolar", [](double rr, double t) { return std::polar(rr, t); });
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
