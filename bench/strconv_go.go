// Go's own strconv on the same inputs as bench/strconv.cpp, for comparison.
//
// Run: GO111MODULE=off go run bench/strconv_go.go
package main

import (
	"fmt"
	"math"
	"strconv"
	"testing"
)

const count = 4096

type splitMix64 struct{ state uint64 }

func (g *splitMix64) next() uint64 {
	g.state += 0x9e3779b97f4a7c15
	z := g.state
	z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9
	z = (z ^ (z >> 27)) * 0x94d049bb133111eb
	return z ^ (z >> 31)
}

func randomBits() []float64 {
	g := splitMix64{1}
	var v []float64
	for len(v) < count {
		d := math.Float64frombits(g.next())
		if d-d == 0 {
			v = append(v, d)
		}
	}
	return v
}

func typical() []float64 {
	g := splitMix64{2}
	scale := []float64{1, 10, 100, 1000, 10000}
	var v []float64
	for i := 0; i < count; i++ {
		r := g.next()
		v = append(v, float64(r%1000000000)/scale[(r>>40)%5])
	}
	return v
}

func texts(values []float64) []string {
	var out []string
	for _, d := range values {
		out = append(out, strconv.FormatFloat(d, 'g', -1, 64))
	}
	return out
}

func format(values []float64, fmt byte, prec int) func(b *testing.B) {
	return func(b *testing.B) {
		buf := make([]byte, 0, 64)
		for i := 0; i < b.N; i++ {
			buf = strconv.AppendFloat(buf[:0], values[i&(count-1)], fmt, prec, 64)
		}
	}
}

var sink float64

func parse(in []string, bitSize int) func(b *testing.B) {
	return func(b *testing.B) {
		for i := 0; i < b.N; i++ {
			v, _ := strconv.ParseFloat(in[i&(count-1)], bitSize)
			sink += v
		}
	}
}

func main() {
	benches := []struct {
		name string
		f    func(b *testing.B)
	}{
		{"FormatFloatShortestRandomBits", format(randomBits(), 'g', -1)},
		{"FormatFloatShortestTypical", format(typical(), 'g', -1)},
		{"FormatFloatFixed2Typical", format(typical(), 'f', 2)},
		{"FormatFloatExp6RandomBits", format(randomBits(), 'e', 6)},
		{"ParseFloatShortestRandomBits", parse(texts(randomBits()), 64)},
		{"ParseFloatTypical", parse(texts(typical()), 64)},
		{"ParseFloat32Typical", parse(texts(typical()), 32)},
	}
	for _, b := range benches {
		r := testing.Benchmark(b.f)
		fmt.Printf("Go_%-32s %8.1f ns/op\n", b.name, float64(r.T.Nanoseconds())/float64(r.N))
	}
}
