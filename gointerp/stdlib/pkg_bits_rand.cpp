// This file implements packages math/bits, math/rand, math/cmplx and runtime.
#include <bit>
#include <chrono>
#include <complex>
#include <random>
#include <thread>

#include "gointerp/stdlib/packages_list.h"
#include "gointerp/vm/runtime.h"

namespace gointerp::stdlib {

namespace {

// Functions without a body are bound by name to bitsNatives. Narrow widths are widened to 64 bits
// and corrected: LeadingZeros8(1) is 63 - 56 = 7, and Reverse8 shifts by 56 because the reversed
// byte lands at the top. The narrow TrailingZeros forms test zero first, since the 64-bit count
// would answer 64. Rotation masks k, so a negative k rotates right: RotateLeft8 with k = -1 has s
// = 7. With s = 0 the opposite shift equals the width, which Go defines as zero. Div64 panics on y
// == 0 or y <= hi before it calls div64, and Rem64 reduces hi modulo y first so that the quotient
// fits.
constexpr std::string_view kBits = R"(package bits

const UintSize = 64

func LeadingZeros(x uint) int     { return LeadingZeros64(uint64(x)) }
func LeadingZeros8(x uint8) int   { return LeadingZeros64(uint64(x)) - 56 }
func LeadingZeros16(x uint16) int { return LeadingZeros64(uint64(x)) - 48 }
func LeadingZeros32(x uint32) int { return LeadingZeros64(uint64(x)) - 32 }
func LeadingZeros64(x uint64) int

func TrailingZeros(x uint) int { return TrailingZeros64(uint64(x)) }
func TrailingZeros8(x uint8) int {
	if x == 0 {
		return 8
	}
	return TrailingZeros64(uint64(x))
}
func TrailingZeros16(x uint16) int {
	if x == 0 {
		return 16
	}
	return TrailingZeros64(uint64(x))
}
func TrailingZeros32(x uint32) int {
	if x == 0 {
		return 32
	}
	return TrailingZeros64(uint64(x))
}
func TrailingZeros64(x uint64) int

func OnesCount(x uint) int     { return OnesCount64(uint64(x)) }
func OnesCount8(x uint8) int   { return OnesCount64(uint64(x)) }
func OnesCount16(x uint16) int { return OnesCount64(uint64(x)) }
func OnesCount32(x uint32) int { return OnesCount64(uint64(x)) }
func OnesCount64(x uint64) int

func RotateLeft(x uint, k int) uint { return uint(RotateLeft64(uint64(x), k)) }
func RotateLeft8(x uint8, k int) uint8 {
	s := uint(k) & 7
	return x<<s | x>>(8-s)
}
func RotateLeft16(x uint16, k int) uint16 {
	s := uint(k) & 15
	return x<<s | x>>(16-s)
}
func RotateLeft32(x uint32, k int) uint32 {
	s := uint(k) & 31
	return x<<s | x>>(32-s)
}
func RotateLeft64(x uint64, k int) uint64 {
	s := uint(k) & 63
	return x<<s | x>>(64-s)
}

func Reverse(x uint) uint { return uint(Reverse64(uint64(x))) }
func Reverse8(x uint8) uint8 { return uint8(Reverse64(uint64(x)) >> 56) }
func Reverse16(x uint16) uint16 { return uint16(Reverse64(uint64(x)) >> 48) }
func Reverse32(x uint32) uint32 { return uint32(Reverse64(uint64(x)) >> 32) }
func Reverse64(x uint64) uint64

func ReverseBytes(x uint) uint { return uint(ReverseBytes64(uint64(x))) }
func ReverseBytes16(x uint16) uint16 { return x>>8 | x<<8 }
func ReverseBytes32(x uint32) uint32 { return uint32(ReverseBytes64(uint64(x)) >> 32) }
func ReverseBytes64(x uint64) uint64

func Len(x uint) int     { return Len64(uint64(x)) }
func Len8(x uint8) int   { return Len64(uint64(x)) }
func Len16(x uint16) int { return Len64(uint64(x)) }
func Len32(x uint32) int { return Len64(uint64(x)) }
func Len64(x uint64) int { return 64 - LeadingZeros64(x) }

func Add(x, y, carry uint) (sum, carryOut uint) {
	s, c := Add64(uint64(x), uint64(y), uint64(carry))
	return uint(s), uint(c)
}

func Add32(x, y, carry uint32) (sum, carryOut uint32) {
	sum64 := uint64(x) + uint64(y) + uint64(carry)
	sum = uint32(sum64)
	carryOut = uint32(sum64 >> 32)
	return
}

func Add64(x, y, carry uint64) (sum, carryOut uint64) {
	sum = x + y + carry
	carryOut = ((x & y) | ((x | y) &^ sum)) >> 63
	return
}

func Sub(x, y, borrow uint) (diff, borrowOut uint) {
	d, b := Sub64(uint64(x), uint64(y), uint64(borrow))
	return uint(d), uint(b)
}

func Sub32(x, y, borrow uint32) (diff, borrowOut uint32) {
	diff = x - y - borrow
	borrowOut = ((^x & y) | (^(x ^ y) & diff)) >> 31
	return
}

func Sub64(x, y, borrow uint64) (diff, borrowOut uint64) {
	diff = x - y - borrow
	borrowOut = ((^x & y) | (^(x ^ y) & diff)) >> 63
	return
}

func Mul(x, y uint) (hi, lo uint) {
	h, l := Mul64(uint64(x), uint64(y))
	return uint(h), uint(l)
}

func Mul32(x, y uint32) (hi, lo uint32) {
	tmp := uint64(x) * uint64(y)
	hi, lo = uint32(tmp>>32), uint32(tmp)
	return
}

func Mul64(x, y uint64) (hi, lo uint64)

func Div(hi, lo, y uint) (quo, rem uint) {
	q, r := Div64(uint64(hi), uint64(lo), uint64(y))
	return uint(q), uint(r)
}

func Div32(hi, lo, y uint32) (quo, rem uint32) {
	if y != 0 && y <= hi {
		panic("runtime error: integer overflow")
	}
	z := uint64(hi)<<32 | uint64(lo)
	quo, rem = uint32(z/uint64(y)), uint32(z%uint64(y))
	return
}

func div64(hi, lo, y uint64) (quo, rem uint64)

func Div64(hi, lo, y uint64) (quo, rem uint64) {
	if y == 0 {
		panic("runtime error: integer divide by zero")
	}
	if y <= hi {
		panic("runtime error: integer overflow")
	}
	return div64(hi, lo, y)
}

func Rem(hi, lo, y uint) uint { return uint(Rem64(uint64(hi), uint64(lo), uint64(y))) }
func Rem32(hi, lo, y uint32) uint32 { return uint32((uint64(hi)<<32 | uint64(lo)) % uint64(y)) }
func Rem64(hi, lo, y uint64) uint64 {
	_, rem := Div64(hi%y, lo, y)
	return rem
}
)";

// The package-level functions work on one global Rand, seeded by the native seedNow when the
// package is initialised; mu guards its state. New keeps a Source64 view of the source when it has
// one; otherwise s64 is nil and Uint64 joins two Int63 draws. Int63n rejects the top values that
// would favour small remainders: for n = 10, 2^63 % 10 is 8, so the highest 8 values are redrawn
// and the count left divides by 10. Float64 retries because a draw near 2^63 rounds up to exactly
// 1. NormFloat64 accepts only 0 < s < 1, which keeps the logarithm and the division finite.
constexpr std::string_view kRand = R"(package rand

import (
	"math"
	"sync"
)

// A Source produces 63-bit non-negative pseudo-random integers.
type Source interface {
	Int63() int64
	Seed(seed int64)
}

type Source64 interface {
	Source
	Uint64() uint64
}

// splitmix is a small, fast generator (not Go's additive lagged Fibonacci one).
type splitmix struct {
	state uint64
}

func (s *splitmix) Seed(seed int64) { s.state = uint64(seed) }

func (s *splitmix) Uint64() uint64 {
	s.state += 0x9e3779b97f4a7c15
	z := s.state
	z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9
	z = (z ^ (z >> 27)) * 0x94d049bb133111eb
	return z ^ (z >> 31)
}

func (s *splitmix) Int63() int64 { return int64(s.Uint64() & (1<<63 - 1)) }

func NewSource(seed int64) Source { return &splitmix{uint64(seed)} }

type Rand struct {
	src Source
	s64 Source64
}

func New(src Source) *Rand {
	s64, _ := src.(Source64)
	return &Rand{src: src, s64: s64}
}

func (r *Rand) Seed(seed int64) { r.src.Seed(seed) }
func (r *Rand) Int63() int64    { return r.src.Int63() }
func (r *Rand) Uint32() uint32  { return uint32(r.Int63() >> 31) }

func (r *Rand) Uint64() uint64 {
	if r.s64 != nil {
		return r.s64.Uint64()
	}
	return uint64(r.Int63())>>31 | uint64(r.Int63())<<32
}

func (r *Rand) Int31() int32 { return int32(r.Int63() >> 32) }

func (r *Rand) Int() int {
	u := uint(r.Int63())
	return int(u << 1 >> 1)
}

func (r *Rand) Int63n(n int64) int64 {
	if n <= 0 {
		panic("invalid argument to Int63n")
	}
	if n&(n-1) == 0 {
		return r.Int63() & (n - 1)
	}
	max := int64((1 << 63) - 1 - (1<<63)%uint64(n))
	v := r.Int63()
	for v > max {
		v = r.Int63()
	}
	return v % n
}

func (r *Rand) Int31n(n int32) int32 {
	if n <= 0 {
		panic("invalid argument to Int31n")
	}
	return int32(r.Int63n(int64(n)))
}

func (r *Rand) Intn(n int) int {
	if n <= 0 {
		panic("invalid argument to Intn")
	}
	return int(r.Int63n(int64(n)))
}

func (r *Rand) Float64() float64 {
again:
	f := float64(r.Int63()) / (1 << 63)
	if f == 1 {
		goto again
	}
	return f
}

func (r *Rand) Float32() float32 {
again:
	f := float32(r.Float64())
	if f == 1 {
		goto again
	}
	return f
}

func (r *Rand) Perm(n int) []int {
	m := make([]int, n)
	for i := 0; i < n; i++ {
		j := r.Intn(i + 1)
		m[i] = m[j]
		m[j] = i
	}
	return m
}

func (r *Rand) Shuffle(n int, swap func(i, j int)) {
	if n < 0 {
		panic("invalid argument to Shuffle")
	}
	for i := n - 1; i > 0; i-- {
		j := int(r.Int63n(int64(i + 1)))
		swap(i, j)
	}
}

func (r *Rand) Read(p []byte) (n int, err error) {
	for i := range p {
		p[i] = byte(r.Int63())
	}
	return len(p), nil
}

func (r *Rand) NormFloat64() float64 {
	for {
		u := 2*r.Float64() - 1
		v := 2*r.Float64() - 1
		s := u*u + v*v
		if s > 0 && s < 1 {
			return u * math.Sqrt(-2*math.Log(s)/s)
		}
	}
}

func (r *Rand) ExpFloat64() float64 {
	for {
		f := r.Float64()
		if f > 0 {
			return -math.Log(f)
		}
	}
}

func seedNow() int64

var (
	mu     sync.Mutex
	global = New(NewSource(seedNow()))
)

func Seed(seed int64) {
	mu.Lock()
	global.Seed(seed)
	mu.Unlock()
}

func Int63() int64 {
	mu.Lock()
	defer mu.Unlock()
	return global.Int63()
}

func Uint32() uint32 {
	mu.Lock()
	defer mu.Unlock()
	return global.Uint32()
}

func Uint64() uint64 {
	mu.Lock()
	defer mu.Unlock()
	return global.Uint64()
}

func Int31() int32 {
	mu.Lock()
	defer mu.Unlock()
	return global.Int31()
}

func Int() int {
	mu.Lock()
	defer mu.Unlock()
	return global.Int()
}

func Int63n(n int64) int64 {
	mu.Lock()
	defer mu.Unlock()
	return global.Int63n(n)
}

func Int31n(n int32) int32 {
	mu.Lock()
	defer mu.Unlock()
	return global.Int31n(n)
}

func Intn(n int) int {
	mu.Lock()
	defer mu.Unlock()
	return global.Intn(n)
}

func Float64() float64 {
	mu.Lock()
	defer mu.Unlock()
	return global.Float64()
}

func Float32() float32 {
	mu.Lock()
	defer mu.Unlock()
	return global.Float32()
}

func Perm(n int) []int {
	mu.Lock()
	defer mu.Unlock()
	return global.Perm(n)
}

func Shuffle(n int, swap func(i, j int)) {
	mu.Lock()
	r := global
	mu.Unlock()
	r.Shuffle(n, swap)
}

func Read(p []byte) (n int, err error) {
	mu.Lock()
	defer mu.Unlock()
	return global.Read(p)
}

func NormFloat64() float64 {
	mu.Lock()
	defer mu.Unlock()
	return global.NormFloat64()
}

func ExpFloat64() float64 {
	mu.Lock()
	defer mu.Unlock()
	return global.ExpFloat64()
}
)";

// The functions without a body must have the same names as the entries in cmplxNatives. Rect and
// Polar are Go wrappers: Rect passes through the unexported native complexFromPolar, and Polar
// pairs Abs with Phase, so Polar(-2) yields 2 and pi. Conj needs no native, as it just flips the
// sign of the imaginary part.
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

// NumCPU must be callable while the package variables are initialised, because maxProcs starts
// from it. GOMAXPROCS stores a positive n and returns the former value; zero or a negative n only
// reads, so on 8 processors GOMAXPROCS(4) returns 8 and a following GOMAXPROCS(0) returns 4.
// ReadMemStats writes nothing, so a zero MemStats stays zero. The body-less functions are bound by
// runtimeNatives.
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

void bitsNatives(bind::Registry& r) {
  // Zero gives 64 here, and the Go wrappers rely on it: LeadingZeros8(0) becomes 64 - 56 = 8, and
  // Len64(0) becomes 0.
  r.fn("LeadingZeros64", [](uint64_t x) { return int64_t(std::countl_zero(x)); });
  r.fn("TrailingZeros64", [](uint64_t x) { return int64_t(std::countr_zero(x)); });
  r.fn("OnesCount64", [](uint64_t x) { return int64_t(std::popcount(x)); });
  r.fn("Reverse64", [](uint64_t x) {
    uint64_t y = 0;
    // All 64 rounds must run even once x is zero, since the remaining shifts move the collected
    // bits up to their mirrored places.
    for (int i = 0; i < 64; ++i, x >>= 1) y = (y << 1) | (x & 1);
    return y;
  });
  r.fn("ReverseBytes64", [](uint64_t x) { return __builtin_bswap64(x); });
  r.fn("Mul64", [](uint64_t x, uint64_t y) {
    // The cast has to come before the multiplication; otherwise the product would be cut to 64
    // bits and the high half would be lost. For x = 1 << 63 and y = 2 the result is hi = 1, lo =
    // 0.
    unsigned __int128 p = (unsigned __int128)x * y;
    return std::tuple<uint64_t, uint64_t>{uint64_t(p >> 64), uint64_t(p)};
  });
  // Go's Div64 is the gate to this native: it has already panicked for y == 0 and for y <= hi, so
  // the quotient fits in 64 bits. With hi = 1, lo = 0, y = 2 the quotient is 1 << 63 and the
  // remainder 0.
  r.fn("div64", [](uint64_t hi, uint64_t lo, uint64_t y) {
    unsigned __int128 n = ((unsigned __int128)hi << 64) | lo;
    return std::tuple<uint64_t, uint64_t>{uint64_t(n / y), uint64_t(n % y)};
  });
}

void randNatives(bind::Registry& r) {
  r.fn("seedNow", [] {
    std::random_device rd;
    // random_device yields 32-bit values, so two draws fill the high and low halves. The clock
    // count is mixed in because the standard allows a random_device that repeats its sequence, and
    // seeds should still differ between runs then.
    return int64_t((uint64_t(rd()) << 32) ^ rd() ^ uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()));
  });
}

void cmplxNatives(bind::Registry& r) {
  r.fn("Abs", [](C x) { return std::abs(x); });
  // The angle lies between -pi and pi, and the sign of a zero imaginary part counts: -1+0i gives
  // pi, -1-0i gives -pi.
  r.fn("Phase", [](C x) { return std::arg(x); });
  // Of the two roots this is the one whose real part is not negative. On the negative real axis
  // the sign of the imaginary zero decides: -4+0i gives 2i, -4-0i gives -2i.
  r.fn("Sqrt", [](C x) { return std::sqrt(x); });
  r.fn("Exp", [](C x) { return std::exp(x); });
  r.fn("Log", [](C x) { return std::log(x); });
  r.fn("Log10", [](C x) { return std::log10(x); });
  r.fn("Pow", [](C x, C y) {
    // A zero base is settled by hand, because a power computed through the logarithm of x meets an
    // infinity there and can end in NaN. The comparison also matches negative zeros.
    if (x == C(0, 0)) {
      if (y == C(0, 0)) return C(1, 0);
      // Only the real part of the exponent is looked at, so 0 to the power -1+5i is also plain
      // +Inf with a zero imaginary part.
      if (y.real() < 0) return C(HUGE_VAL, 0);
      if (y.real() > 0) return C(0, 0);
    }
    // A zero base still arrives here when the exponent has a zero real part and a non-zero
    // imaginary one, such as 2i, or a NaN real part.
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
  // One infinite part is enough, even if the other part is NaN.
  r.fn("IsInf", [](C x) { return std::isinf(x.real()) || std::isinf(x.imag()); });
  r.fn("IsNaN", [](C x) {
    // Infinity takes precedence over NaN: a value with parts +Inf and NaN is reported by IsInf and
    // not by IsNaN, so the two are never both true.
    if (std::isinf(x.real()) || std::isinf(x.imag())) return false;
    return std::isnan(x.real()) || std::isnan(x.imag());
  });
  r.fn("complexFromPolar", [](double rr, double t) { return std::polar(rr, t); });
}

void runtimeNatives(bind::Registry& r) {
  // Yields the host thread that executes the call.
  r.fn("Gosched", [] { std::this_thread::yield(); });
  // hardware_concurrency may return 0 when the count is unknown; the lower bound keeps NumCPU, and
  // with it the initial maxProcs, at 1 or more.
  r.fn("NumCPU", [] { return int64_t(std::max(1u, std::thread::hardware_concurrency())); });
  r.fn("NumGoroutine", [] {
    vm::Goroutine* g = vm::Goroutine::current();
    // Outside a goroutine current() is null, and the caller is then counted as the only one.
    return int64_t(g ? g->runtime().aliveCount() : 1);
  });
  // Does nothing, but the entry is needed because kRuntime declares GC without a body.
  r.fn("GC", [] {});
}

}  // namespace

// Each entry joins an import path, its Go source and the function that registers its natives.
// Source and natives must change together: a body-less declaration and its r.fn name have to
// agree.
PackageSource bitsPackage() { return {"math/bits", kBits, bitsNatives}; }
PackageSource randPackage() { return {"math/rand", kRand, randNatives}; }
PackageSource cmplxPackage() { return {"math/cmplx", kCmplx, cmplxNatives}; }
PackageSource runtimePackage() { return {"runtime", kRuntime, runtimeNatives}; }

}  // namespace gointerp::stdlib
