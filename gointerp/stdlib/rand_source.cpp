// This file implements math/rand's sources as Go text: Go's additive lagged Fibonacci generator and the locked global source.
#include "gointerp/stdlib/rand_source.h"

namespace gointerp::stdlib {

namespace {

// Everything inside the raw string is Go program text. It uses sync.Mutex without an import, so
// the source it is joined to must import sync; seedVec and seedNow have no bodies and need
// natives. Seed sets tap to 0 and feed to 607 - 273 = 334. The first step moves them to 606 and
// 333, adds vec[606] into vec[333] and returns the sum. read takes seven bytes from each 63-bit
// value: ten bytes draw two values and leave readPos at 4, so the next call continues with the
// rest.
constexpr std::string_view kSource = R"(
// A Source represents a source of uniformly-distributed pseudo-random int64 values in [0, 1<<63).
type Source interface {
	Int63() int64
	Seed(seed int64)
}

// A Source64 is a Source that can also generate uniformly-distributed uint64 values directly.
type Source64 interface {
	Source
	Uint64() uint64
}

// NewSource returns a new pseudo-random Source seeded with the given value; it is not
// safe for concurrent use by multiple goroutines.
func NewSource(seed int64) Source {
	var rng rngSource
	rng.Seed(seed)
	return &rng
}

const (
	rngLen  = 607
	rngTap  = 273
	rngMax  = 1 << 63
	rngMask = rngMax - 1
)

// rngSource is Go's additive lagged Fibonacci generator; seeded sequences are Go's.
type rngSource struct {
	tap  int
	feed int
	vec  [rngLen]int64
}

// seedVec fills vec as Go's Seed does (native: seeding is 1,900 steps of a small generator).
func seedVec(vec *[rngLen]int64, seed int64)

func (rng *rngSource) Seed(seed int64) {
	rng.tap = 0
	rng.feed = rngLen - rngTap
	seedVec(&rng.vec, seed)
}

// Int63 is Uint64 without the top bit; the step is written out here because it is the hot path.
func (rng *rngSource) Int63() int64 {
	rng.tap--
	if rng.tap < 0 {
		rng.tap += rngLen
	}
	rng.feed--
	if rng.feed < 0 {
		rng.feed += rngLen
	}
	x := rng.vec[rng.feed] + rng.vec[rng.tap]
	rng.vec[rng.feed] = x
	return x & rngMask
}

func (rng *rngSource) Uint64() uint64 {
	rng.tap--
	if rng.tap < 0 {
		rng.tap += rngLen
	}
	rng.feed--
	if rng.feed < 0 {
		rng.feed += rngLen
	}
	x := rng.vec[rng.feed] + rng.vec[rng.tap]
	rng.vec[rng.feed] = x
	return uint64(x)
}

// splitmix draws the global values until a program calls Seed, so unseeded runs
// differ from each other.
type splitmix struct {
	state uint64
}

func (s *splitmix) Uint64() uint64 {
	s.state += 0x9e3779b97f4a7c15
	z := s.state
	z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9
	z = (z ^ (z >> 27)) * 0x94d049bb133111eb
	return z ^ (z >> 31)
}

func seedNow() int64

// lockedSource is the global source, safe for concurrent use. Seed switches it to
// Go's generator, so a seeded program gets Go's sequence.
type lockedSource struct {
	lk     sync.Mutex
	src    *rngSource // nil until Seed
	random splitmix
}

func newLockedSource() *lockedSource {
	return &lockedSource{random: splitmix{uint64(seedNow())}}
}

// uint64Locked needs r.lk held.
func (r *lockedSource) uint64Locked() uint64 {
	if r.src != nil {
		return r.src.Uint64()
	}
	return r.random.Uint64()
}

func (r *lockedSource) Int63() (n int64) {
	r.lk.Lock()
	n = int64(r.uint64Locked() & rngMask)
	r.lk.Unlock()
	return
}

func (r *lockedSource) Uint64() (n uint64) {
	r.lk.Lock()
	n = r.uint64Locked()
	r.lk.Unlock()
	return
}

func (r *lockedSource) Seed(seed int64) {
	r.lk.Lock()
	r.seedLocked(seed)
	r.lk.Unlock()
}

func (r *lockedSource) seedLocked(seed int64) {
	if r.src == nil {
		r.src = new(rngSource)
	}
	r.src.Seed(seed)
}

// seedPos seeds and forgets the bytes left over from Read, under one lock.
func (r *lockedSource) seedPos(seed int64, readPos *int8) {
	r.lk.Lock()
	r.seedLocked(seed)
	*readPos = 0
	r.lk.Unlock()
}

// read implements Read for the global source under its lock.
func (r *lockedSource) read(p []byte, readVal *int64, readPos *int8) (n int, err error) {
	r.lk.Lock()
	pos := *readPos
	val := *readVal
	for n = 0; n < len(p); n++ {
		if pos == 0 {
			val = int64(r.uint64Locked() & rngMask)
			pos = 7
		}
		p[n] = byte(val)
		val >>= 8
		pos--
	}
	*readPos = pos
	*readVal = val
	r.lk.Unlock()
	return
}
)";

}  // namespace

// The view points at a literal with static storage, so it stays valid for the whole run and the
// caller owns nothing. When changing the Go text, keep its lock rule: uint64Locked and seedLocked
// expect lk to be held already, and the other methods of lockedSource take it once around them.
// Go's mutex is not reentrant, so seedPos calling Seed instead of seedLocked would block forever.
// seedPos also resets readPos inside the lock, so no reader can mix leftover bytes with the new
// sequence.
std::string_view randSourceSource() { return kSource; }

}  // namespace gointerp::stdlib
