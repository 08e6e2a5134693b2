// Shared helpers for the strconv golden generators: a reproducible random source and FNV-1a hashing.
package main

// splitMix64 is the generator the C++ tests replay to rebuild the same inputs.
type splitMix64 struct{ state uint64 }

func (g *splitMix64) next() uint64 {
	g.state += 0x9e3779b97f4a7c15
	z := g.state
	z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9
	z = (z ^ (z >> 27)) * 0x94d049bb133111eb
	return z ^ (z >> 31)
}

type fnv64 struct{ h uint64 }

func newFnv() fnv64 { return fnv64{14695981039346656037} }

func (f *fnv64) add(s string) {
	for i := 0; i < len(s); i++ {
		f.h ^= uint64(s[i])
		f.h *= 1099511628211
	}
}
