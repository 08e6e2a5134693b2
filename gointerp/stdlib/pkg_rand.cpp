// This file implements package math/rand in Go over a small seeded generator.
#include <chrono>
#include <random>

#include "gointerp/stdlib/packages_list.h"

namespace gointerp::stdlib {

namespace {

// Pseudo-random numbers come from Go source held in this string, with one native, seedNow, behind
// it. A Source yields the raw bits, and Rand derives the other results from them; New also keeps
// the source as a Source64 when it is one, so Uint64 needs one draw instead of two. Int63n masks
// for powers of two and otherwise redraws above the last whole multiple of n: for n = 10 it
// rejects draws above 2^63 - 9, so v % n stays even. The package-level functions work on one
// shared Rand, seeded when the package's variables are initialized.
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

// The Go text declares seedNow without a body, so the name and the signature registered here must
// match that declaration. It is needed before any script code calls the package, because the
// initializer of global calls it.
void randNatives(bind::Registry& r) {
  r.fn("seedNow", [] {
    std::random_device rd;
    // One 32-bit draw fills the high half and a second the low half, since a random_device call
    // yields an unsigned int. The clock count is mixed in by XOR, so the seed also varies with
    // time if the device repeats its output. The result may be negative, which does no harm: the
    // generator converts it back to uint64 and keeps the bit pattern.
    return int64_t((uint64_t(rd()) << 32) ^ rd() ^ uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()));
  });
}

}  // namespace

// The package name, its Go text and the function that binds its natives travel together. kRand
// views a string literal, so the text stays valid for the whole run.
PackageSource randPackage() { return {"math/rand", kRand, randNatives}; }

}  // namespace gointerp::stdlib
