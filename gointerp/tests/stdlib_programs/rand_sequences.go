package main

import (
	"fmt"
	"math"
	"math/rand"
	"sync"
)

var seeds = []int64{0, 1, 42, -7, 1 << 40}

func fresh(seed int64) *rand.Rand { return rand.New(rand.NewSource(seed)) }

// mix folds many values into one number, so rare branches are checked bit for bit.
type mix uint64

func (m *mix) add(bits uint64) { *m = (*m ^ mix(bits)) * 1099511628211 }

// counter is a Source without Uint64: Rand must build Uint64 from two Int63 calls.
type counter struct{ n int64 }

func (c *counter) Int63() int64    { c.n = c.n*6364136223846793005 + 1442695040888963407; return c.n & (1<<63 - 1) }
func (c *counter) Seed(seed int64) { c.n = seed }

func integers(seed int64) {
	r := fresh(seed)
	fmt.Println("Int63", r.Int63(), r.Int63(), r.Int63())
	r = fresh(seed)
	fmt.Println("Uint32", r.Uint32(), r.Uint32(), r.Uint32())
	r = fresh(seed)
	fmt.Println("Uint64", r.Uint64(), r.Uint64(), r.Uint64())
	r = fresh(seed)
	fmt.Println("Int31", r.Int31(), r.Int31(), r.Int31())
	r = fresh(seed)
	fmt.Println("Int", r.Int(), r.Int(), r.Int())
	r = fresh(seed)
	fmt.Println("Int63n", r.Int63n(10), r.Int63n(1<<40), r.Int63n(1<<62+1), r.Int63n(3), r.Int63n(1))
	r = fresh(seed)
	fmt.Println("Int31n", r.Int31n(10), r.Int31n(1<<20), r.Int31n(1<<30+1), r.Int31n(7), r.Int31n(1))
	r = fresh(seed)
	fmt.Println("Intn", r.Intn(10), r.Intn(1<<20), r.Intn(1<<30+1), r.Intn(1<<31-1), r.Intn(1<<31), r.Intn(1<<50+3))
	r = fresh(seed)
	var m mix
	for i := 0; i < 20000; i++ {
		m.add(uint64(r.Intn(1<<30 + 1)))
		m.add(uint64(r.Int31n(1000)))
		m.add(uint64(r.Int63n(1<<62 + 5)))
	}
	fmt.Println("bounded mix", uint64(m))
}

func floats(seed int64) {
	r := fresh(seed)
	fmt.Println("Float64", r.Float64(), r.Float64(), r.Float64())
	r = fresh(seed)
	fmt.Println("Float32", r.Float32(), r.Float32(), r.Float32())
	r = fresh(seed)
	fmt.Println("NormFloat64", r.NormFloat64(), r.NormFloat64(), r.NormFloat64())
	r = fresh(seed)
	fmt.Println("ExpFloat64", r.ExpFloat64(), r.ExpFloat64(), r.ExpFloat64())
	// Enough draws to take the ziggurats' base strips and wedges many times.
	r = fresh(seed)
	var norm, exp, f32 mix
	for i := 0; i < 50000; i++ {
		norm.add(math.Float64bits(r.NormFloat64()))
		exp.add(math.Float64bits(r.ExpFloat64()))
		f32.add(uint64(math.Float32bits(r.Float32())))
	}
	fmt.Println("float mix", uint64(norm), uint64(exp), uint64(f32))
}

func collections(seed int64) {
	r := fresh(seed)
	fmt.Println("Perm", r.Perm(0), r.Perm(1), r.Perm(10))
	r = fresh(seed)
	s := []string{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"}
	r.Shuffle(len(s), func(i, j int) { s[i], s[j] = s[j], s[i] })
	r.Shuffle(0, func(i, j int) { panic("no swap for an empty shuffle") })
	fmt.Println("Shuffle", s, r.Intn(100))
	r = fresh(seed)
	a := make([]byte, 3)
	b := make([]byte, 9)
	r.Read(a)
	r.Read(b)
	fmt.Println("Read", a, b, r.Int63())
	// A reseeded Rand starts its bytes afresh.
	r.Seed(seed)
	n, err := r.Read(a)
	fmt.Println("Read after Seed", a, n, err)
}

func custom() {
	r := rand.New(&counter{})
	r.Seed(5)
	fmt.Println("custom", r.Int63(), r.Uint64(), r.Intn(1000), r.Float64(), r.Perm(5))
	b := make([]byte, 10)
	r.Read(b)
	fmt.Println("custom Read", b, r.NormFloat64(), r.ExpFloat64())
}

func invalid() {
	r := fresh(1)
	for _, f := range []func(){
		func() { r.Intn(0) },
		func() { r.Int31n(-1) },
		func() { r.Int63n(0) },
		func() { r.Shuffle(-1, func(i, j int) {}) },
		func() { rand.Intn(-5) },
	} {
		func() {
			defer func() { fmt.Println("panic:", recover()) }()
			f()
		}()
	}
}

func global(seed int64) {
	rand.Seed(seed)
	fmt.Println("global", rand.Int63(), rand.Uint32(), rand.Uint64(), rand.Int31(), rand.Int())
	fmt.Println("global n", rand.Int63n(1000), rand.Int31n(1000), rand.Intn(1000), rand.Intn(1<<40))
	fmt.Println("global f", rand.Float64(), rand.Float32(), rand.NormFloat64(), rand.ExpFloat64())
	s := []int{1, 2, 3, 4, 5, 6, 7}
	rand.Shuffle(len(s), func(i, j int) { s[i], s[j] = s[j], s[i] })
	fmt.Println("global Perm Shuffle", rand.Perm(6), s)
	b := make([]byte, 5)
	rand.Read(b)
	fmt.Println("global Read", b)
	rand.Seed(seed)
	rand.Read(b)
	// Five bytes take one value from the source.
	r := fresh(seed)
	r.Int63()
	fmt.Println("global Read after Seed", b, rand.Int63() == r.Int63())
}

// Goroutines sharing the global source: each call takes exactly one value, so
// the sum of all of them is that of the first values in sequence.
func concurrent() {
	rand.Seed(3)
	const workers, calls = 4, 2000
	var want int64
	r := fresh(3)
	for i := 0; i < workers*calls; i++ {
		want += r.Int63()
	}
	var mu sync.Mutex
	var got int64
	var wg sync.WaitGroup
	for w := 0; w < workers; w++ {
		wg.Add(1)
		go func() {
			defer wg.Done()
			var sum int64
			for i := 0; i < calls; i++ {
				sum += rand.Int63()
			}
			mu.Lock()
			got += sum
			mu.Unlock()
		}()
	}
	wg.Wait()
	fmt.Println("concurrent", got == want)
}

func main() {
	for _, seed := range seeds {
		fmt.Println("seed", seed)
		integers(seed)
		floats(seed)
		collections(seed)
		global(seed)
	}
	custom()
	invalid()
	concurrent()
}
