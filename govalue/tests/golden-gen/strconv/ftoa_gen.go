// Writes FormatFloat golden data: a table over chosen values, and chunk hashes over random bit patterns.
//
// Run: GO111MODULE=off go run ftoa_gen.go common.go <data dir>
package main

import (
	"bufio"
	"fmt"
	"math"
	"os"
	"strconv"
)

var values = []float64{
	0, math.Copysign(0, -1), 1, -1, 0.1, 0.2, 0.3, 1.0 / 3, 2.0 / 3, 1e23, 1e22, 1e21, 1e20,
	123456789, 1.23456789e18, 1e-4, 1e-5, 0.00012345, 9.9999e-5, 99999.5, 100000, 999999.5, 1e6,
	1.5, 2.5, 0.125, 0.375, 1e100, math.Pi, math.E, 3.3, float64(float32(3.3)), 16777216, 16777217,
	9007199254740993, 1 << 63, 5e-324, 1e-320, 2.2250738585072014e-308, math.MaxFloat64,
	math.MaxFloat32, math.SmallestNonzeroFloat32, 123.456, -123.456, 0.5, 5e-5, 1234567.125,
	0.000001234, 12345678901234567890, math.MaxFloat64 / 3, 7.0e-10, 1.5e-323, 1e15 + 0.3,
	999999999999999.9, 0.9999999999999999, 9.5, 0.05, 0.15, 0.25, 1.005, 2.675, 1e-7, 4.35, 100,
	1e9, 1e16, 1e17, 0.0009765625, 255.99609375, -7.5e-300,
	math.NaN(), math.Inf(1), math.Inf(-1),
}

func main() {
	dir := os.Args[1]
	writeTable(dir + "/ftoa_cases.txt")
	writeRandom(dir + "/ftoa_random.txt")
	writeShortDecimals(dir + "/ftoa_short.txt")
}

var pow10 = [16]float64{1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15}

// shortDecimal replays in C++: data-like values with few digits, whose fixed-precision forms sit
// close to rounding midpoints (0.15, 2.675, 1234.5 ...).
func shortDecimal(g *splitMix64) float64 {
	r := g.next()
	mant := float64(r % 1000000)
	if (r>>20)%4 == 0 {
		mant = mant*10 + 5
	}
	scale := pow10[(r>>24)%16]
	v := mant / scale
	if (r>>30)%3 == 0 {
		v = mant * scale
	}
	return v
}

func writeShortDecimals(path string) {
	f, _ := os.Create(path)
	defer f.Close()
	w := bufio.NewWriter(f)
	defer w.Flush()
	fmt.Fprintln(w, "# splitmix64 seed 3, 20000 values per bitSize: FNV-1a 64 over FormatFloat 'e' prec 0..17 then 'g' prec 1..18, each text followed by a newline")
	for _, bs := range []int{64, 32} {
		g := splitMix64{3}
		h := newFnv()
		for i := 0; i < 20000; i++ {
			v := shortDecimal(&g)
			for p := 0; p <= 17; p++ {
				h.add(strconv.FormatFloat(v, 'e', p, bs))
				h.add("\n")
			}
			for p := 1; p <= 18; p++ {
				h.add(strconv.FormatFloat(v, 'g', p, bs))
				h.add("\n")
			}
			if i < 5 {
				fmt.Fprintf(w, "sample\t%d\t%d\t%016x\t%s\n", bs, i, math.Float64bits(v), strconv.FormatFloat(v, 'e', 3, bs))
			}
			if (i+1)%1000 == 0 {
				fmt.Fprintf(w, "hash\t%d\t%d\t%016x\n", bs, i/1000, h.h)
				h = newFnv()
			}
		}
	}
}

func writeTable(path string) {
	f, _ := os.Create(path)
	defer f.Close()
	w := bufio.NewWriter(f)
	defer w.Flush()
	fmt.Fprintln(w, "# bits(hex float64)\tfmt\tprec\tbitSize\tFormatFloat text")
	full := []int{-1, 0, 1, 2, 3, 5, 6, 10, 16, 17, 20, 40}
	short := []int{-1, 0, 1, 3, 6, 9, 10, 17}
	for _, v := range values {
		for _, fm := range []byte{'b', 'e', 'E', 'f', 'g', 'G', 'x', 'X', 'z'} {
			for _, bs := range []int{64, 32} {
				precs := full
				if bs == 32 || fm == 'E' || fm == 'G' || fm == 'X' {
					precs = short
				}
				if fm == 'b' || fm == 'z' {
					precs = []int{-1, 3}
				}
				for _, p := range precs {
					fmt.Fprintf(w, "%016x\t%c\t%d\t%d\t%s\n", math.Float64bits(v), fm, p, bs, strconv.FormatFloat(v, fm, p, bs))
				}
			}
		}
	}
}

// Formats hashed for every random value, in this order.
type spec struct {
	fm   byte
	prec int
}

var randomSpecs = []spec{{'g', -1}, {'e', -1}, {'f', -1}, {'e', 3}, {'e', 16}, {'g', 5}, {'g', 17}, {'x', -1}, {'x', 3}, {'f', 4}, {'b', -1}}

const randomCount = 100000
const chunk = 1000
const listed = 1000

func writeRandom(path string) {
	f, _ := os.Create(path)
	defer f.Close()
	w := bufio.NewWriter(f)
	defer w.Flush()
	fmt.Fprintln(w, "# splitmix64 seeds 64 and 32; per chunk of 1000 values: FNV-1a 64 of each spec's text followed by a newline")
	for _, bs := range []int{64, 32} {
		g := splitMix64{uint64(bs)}
		h := newFnv()
		var texts []string
		for i := 0; i < randomCount; i++ {
			r := g.next()
			var v float64
			if bs == 64 {
				v = math.Float64frombits(r)
			} else {
				v = float64(math.Float32frombits(uint32(r >> 32)))
			}
			for _, s := range randomSpecs {
				h.add(strconv.FormatFloat(v, s.fm, s.prec, bs))
				h.add("\n")
			}
			if i < listed {
				texts = append(texts, strconv.FormatFloat(v, 'g', -1, bs))
			}
			if (i+1)%chunk == 0 {
				fmt.Fprintf(w, "hash\t%d\t%d\t%016x\n", bs, i/chunk, h.h)
				h = newFnv()
			}
		}
		for i, t := range texts {
			fmt.Fprintf(w, "text\t%d\t%d\t%s\n", bs, i, t)
		}
	}
}
