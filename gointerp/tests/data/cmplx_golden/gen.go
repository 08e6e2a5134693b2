// Prints package math/cmplx's results, as bit patterns, on a fixed set of inputs.
//
//	go run gen.go > golden.txt
//
// Each line is a function name, its inputs and its results: float64s as 16 hex digits of
// their bits (a complex128 as its real then its imaginary part), bools as 0 or 1.
package main

import (
	"bufio"
	"fmt"
	"math"
	"math/cmplx"
	"math/rand"
	"os"
)

var out = bufio.NewWriter(os.Stdout)

func f(x float64) string { return fmt.Sprintf("%016x", math.Float64bits(x)) }
func c(x complex128) string { return f(real(x)) + " " + f(imag(x)) }

func b(x bool) string {
	if x {
		return "1"
	}
	return "0"
}

var negZero = math.Copysign(0, -1)

// Parts of special inputs: every pair of them is one input, so that zeros of both signs
// sit on each side of every branch cut.
var parts = []float64{
	0, negZero, 1, -1, 0.5, -0.5, 2, -3, math.Inf(1), math.Inf(-1), math.NaN(),
	5e-324, 1e300, -1e300,
}

// Fewer parts for Pow, whose inputs are pairs of pairs.
var powParts = []float64{0, negZero, 1, -2, math.Inf(1), math.NaN()}

func grid(ps []float64) []complex128 {
	var zs []complex128
	for _, re := range ps {
		for _, im := range ps {
			zs = append(zs, complex(re, im))
		}
	}
	return zs
}

// logUniform draws a signed value whose binary exponent is uniform in [lo, hi).
func logUniform(r *rand.Rand, lo, hi int) float64 {
	x := math.Ldexp(1+r.Float64(), lo+r.Intn(hi-lo))
	if r.Intn(2) == 0 {
		x = -x
	}
	return x
}

// randomInputs mixes moderate values, values near the axes, large values and values near
// the zeros of the denominators of Tan and Cot.
func randomInputs(r *rand.Rand, n int) []complex128 {
	var zs []complex128
	for i := 0; i < n; i++ {
		switch i % 8 {
		case 0, 1, 2:
			zs = append(zs, complex(logUniform(r, -8, 8), logUniform(r, -8, 8)))
		case 3:
			zs = append(zs, complex(logUniform(r, -60, 60), logUniform(r, -60, 60)))
		case 4:
			zs = append(zs, complex(logUniform(r, -4, 4), logUniform(r, -1074, -30)))
		case 5:
			zs = append(zs, complex(logUniform(r, -1074, -30), logUniform(r, -4, 4)))
		case 6:
			zs = append(zs, complex(logUniform(r, 30, 1000), logUniform(r, -40, -10)))
		case 7:
			k := float64(r.Intn(20) - 10)
			zs = append(zs, complex((k+0.5)*math.Pi+logUniform(r, -30, -5), logUniform(r, -30, -5)))
		}
	}
	return zs
}

func main() {
	defer out.Flush()
	r := rand.New(rand.NewSource(1))
	unary := []struct {
		name string
		fn   func(complex128) complex128
	}{
		{"Sqrt", cmplx.Sqrt}, {"Exp", cmplx.Exp}, {"Log", cmplx.Log}, {"Log10", cmplx.Log10},
		{"Sin", cmplx.Sin}, {"Cos", cmplx.Cos}, {"Tan", cmplx.Tan}, {"Cot", cmplx.Cot},
		{"Sinh", cmplx.Sinh}, {"Cosh", cmplx.Cosh}, {"Tanh", cmplx.Tanh},
		{"Asin", cmplx.Asin}, {"Acos", cmplx.Acos}, {"Atan", cmplx.Atan},
		{"Asinh", cmplx.Asinh}, {"Acosh", cmplx.Acosh}, {"Atanh", cmplx.Atanh},
		{"Conj", cmplx.Conj},
	}
	specials := grid(parts)
	for _, u := range unary {
		for _, z := range append(append([]complex128(nil), specials...), randomInputs(r, 160)...) {
			fmt.Fprintln(out, u.name, c(z), c(u.fn(z)))
		}
	}
	for _, z := range append(append([]complex128(nil), specials...), randomInputs(r, 160)...) {
		m, p := cmplx.Polar(z)
		fmt.Fprintln(out, "Polar", c(z), f(m), f(p))
		fmt.Fprintln(out, "Rect", c(z), c(cmplx.Rect(real(z), imag(z))))
	}
	for _, z := range specials {
		fmt.Fprintln(out, "Abs", c(z), f(cmplx.Abs(z)))
		fmt.Fprintln(out, "Phase", c(z), f(cmplx.Phase(z)))
		fmt.Fprintln(out, "IsInf", c(z), b(cmplx.IsInf(z)))
		fmt.Fprintln(out, "IsNaN", c(z), b(cmplx.IsNaN(z)))
	}
	powSpecials := grid(powParts)
	for _, x := range powSpecials {
		for _, y := range powSpecials {
			if x == 0 && !cmplx.IsNaN(y) && math.IsNaN(real(y)) {
				continue // Go panics: "not reached"
			}
			fmt.Fprintln(out, "Pow", c(x), c(y), c(cmplx.Pow(x, y)))
		}
	}
	xs, ys := randomInputs(r, 200), randomInputs(r, 200)
	for i := range xs {
		y := ys[i]
		if i%2 == 0 { // exponents of moderate size, so that results are mostly finite
			y = complex(math.Mod(real(y), 8), math.Mod(imag(y), 8))
		}
		fmt.Fprintln(out, "Pow", c(xs[i]), c(y), c(cmplx.Pow(xs[i], y)))
	}
}
