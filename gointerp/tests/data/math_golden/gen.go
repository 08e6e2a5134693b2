// Prints package math's results, as bit patterns, on a fixed set of inputs.
//
//	go run gen.go > golden.txt  (on a processor with FMA, which Go's Exp uses when present)
//	GODEBUG=cpu.fma=off go run gen.go | grep '^Exp ' > exp_nofma.txt
//	GODEBUG=cpu.fma=off go run gen.go | diff golden.txt - | sed -n 's/^> //p' > golden_nofma.txt
//
// Each line is a function name, its inputs and its results: float64s as 16 hex digits of
// their bits, ints in decimal.
package main

import (
	"bufio"
	"fmt"
	"math"
	"math/rand"
	"os"
)

var out = bufio.NewWriter(os.Stdout)

func f(x float64) string { return fmt.Sprintf("%016x", math.Float64bits(x)) }

var specials = []float64{
	0, math.Copysign(0, -1), 1, -1, 0.5, -0.5, 2, -2, 3, -3, 10, -10, 0.1, -0.1,
	math.Inf(1), math.Inf(-1), math.NaN(),
	math.SmallestNonzeroFloat64, -math.SmallestNonzeroFloat64, 0x1p-1022, -0x1p-1022,
	0x1p-1022 - 0x1p-1074, math.MaxFloat64, -math.MaxFloat64,
	math.Pi, -math.Pi, math.Pi / 2, -math.Pi / 2, math.Pi / 4, 3 * math.Pi / 4, 2 * math.Pi,
	math.E, math.Ln2, math.Nextafter(1, 2), math.Nextafter(1, 0), math.Nextafter(-1, -2), math.Nextafter(-1, 0),
	0x1p-28, 0x1p-29, 0x1p-54, 0x1p-60, 0x1p27, 0x1p28, 0x1p52, 0x1p53, 0x1p63, 0x1p64, 0x1p1023,
	4.5, -4.5, 1e-300, 1e300, 709.78, 709.782712893384, 710, -745.1332191019411, -745.14, -746,
	1023, 1024, -1022, -1074, -1075, 0.75, 0.25, 5, 170, 171, 171.7, 172, -170.5, 1e-8, 1e8,
}

// logUniform draws a value whose binary exponent is uniform in [lo, hi).
func logUniform(r *rand.Rand, lo, hi int, signed bool) float64 {
	x := math.Ldexp(1+r.Float64(), lo+r.Intn(hi-lo))
	if signed && r.Intn(2) == 0 {
		x = -x
	}
	return x
}

func uniform(r *rand.Rand, lo, hi float64) float64 { return lo + (hi-lo)*r.Float64() }

// inputs are the specials plus random values over each range (lo, hi as binary exponents or bounds).
type gen func(r *rand.Rand) float64

func inputs(seed int64, n int, gens ...gen) []float64 {
	r := rand.New(rand.NewSource(seed))
	xs := append([]float64(nil), specials...)
	for _, g := range gens {
		for i := 0; i < n; i++ {
			xs = append(xs, g(r))
		}
	}
	return xs
}

func lu(lo, hi int, signed bool) gen {
	return func(r *rand.Rand) float64 { return logUniform(r, lo, hi, signed) }
}

func un(lo, hi float64) gen { return func(r *rand.Rand) float64 { return uniform(r, lo, hi) } }

// nearOne is within a few thousand units in the last place of ±1.
func nearOne(sign float64) gen {
	return func(r *rand.Rand) float64 {
		return sign * math.Float64frombits(math.Float64bits(1)+uint64(r.Intn(8000))-4000)
	}
}

func unary(name string, fn func(float64) float64, xs []float64) {
	for _, x := range xs {
		fmt.Fprintln(out, name, f(x), f(fn(x)))
	}
}

func binary(name string, fn func(float64, float64) float64, xs, ys []float64) {
	for _, x := range xs {
		for _, y := range ys {
			fmt.Fprintln(out, name, f(x), f(y), f(fn(x, y)))
		}
	}
}

func pairs(name string, fn func(float64, float64) float64, seed int64, n int, gx, gy gen) {
	r := rand.New(rand.NewSource(seed))
	for i := 0; i < n; i++ {
		x, y := gx(r), gy(r)
		fmt.Fprintln(out, name, f(x), f(y), f(fn(x, y)))
	}
}

func main() {
	defer out.Flush()
	full := lu(-1074, 1024, true)
	pos := lu(-1074, 1024, false)
	mid := lu(-30, 30, true)
	small := lu(-60, 0, true)

	logs := inputs(1, 400, pos, nearOne(1), un(0, 4), lu(-1074, -1022, false))
	unary("Log", math.Log, logs)
	unary("Log10", math.Log10, logs)
	unary("Log2", math.Log2, logs)
	unary("Log1p", math.Log1p, inputs(2, 400, full, small, un(-1, 3)))
	exps := inputs(3, 400, un(-750, 710), un(-5, 5), small, un(700, 710), un(-746, -700))
	unary("Exp", math.Exp, exps)
	unary("Expm1", math.Expm1, exps)
	unary("Exp2", math.Exp2, inputs(4, 400, un(-1080, 1025), un(-5, 5), small))
	unary("Sqrt", math.Sqrt, inputs(5, 300, full))
	unary("Cbrt", math.Cbrt, inputs(6, 400, full, un(-1000, 1000)))
	trig := inputs(7, 400, un(-10, 10), lu(-30, 20, true), lu(20, 70, true), lu(70, 1024, true),
		func(r *rand.Rand) float64 { return float64(r.Intn(100000)-50000) * math.Pi / 2 },
		un(0x1p29-100, 0x1p29+100))
	unary("Sin", math.Sin, trig)
	unary("Cos", math.Cos, trig)
	unary("Tan", math.Tan, trig)
	for _, x := range trig {
		s, c := math.Sincos(x)
		fmt.Fprintln(out, "Sincos", f(x), f(s), f(c))
	}
	unit := inputs(8, 500, un(-1, 1), small, nearOne(1), nearOne(-1))
	unary("Asin", math.Asin, unit)
	unary("Acos", math.Acos, unit)
	unary("Atanh", math.Atanh, unit)
	unary("Erfinv", math.Erfinv, unit)
	unary("Erfcinv", math.Erfcinv, inputs(9, 500, un(0, 2), lu(-1074, 0, false), nearOne(1)))
	unary("Atan", math.Atan, inputs(10, 400, full, un(-3, 3)))
	hyp := inputs(11, 400, un(-30, 30), small, un(-711, 711), full)
	unary("Sinh", math.Sinh, hyp)
	unary("Cosh", math.Cosh, hyp)
	unary("Tanh", math.Tanh, hyp)
	unary("Asinh", math.Asinh, inputs(12, 400, full, mid))
	unary("Acosh", math.Acosh, inputs(13, 400, pos, un(1, 3), nearOne(1)))
	gam := inputs(14, 400, un(-180, 180), un(-5, 5), small, full,
		func(r *rand.Rand) float64 { return -float64(r.Intn(200)) - 0.5 },
		func(r *rand.Rand) float64 { return -float64(r.Intn(40)) + logUniform(r, -30, -8, true) })
	unary("Gamma", math.Gamma, gam)
	for _, x := range gam {
		v, s := math.Lgamma(x)
		fmt.Fprintln(out, "Lgamma", f(x), f(v), s)
	}
	erfs := inputs(15, 400, un(-7, 7), small, un(-30, 30), full)
	unary("Erf", math.Erf, erfs)
	unary("Erfc", math.Erfc, erfs)
	bessel := inputs(16, 400, un(-50, 50), un(0, 5), lu(-60, 10, true), lu(10, 1024, true))
	unary("J0", math.J0, bessel)
	unary("J1", math.J1, bessel)
	unary("Y0", math.Y0, bessel)
	unary("Y1", math.Y1, bessel)
	{
		r := rand.New(rand.NewSource(17))
		for i := 0; i < 1500; i++ {
			n := r.Intn(60) - 10
			if i%10 == 0 {
				n = r.Intn(2000) - 1000
			}
			x := bessel[r.Intn(len(bessel))]
			fmt.Fprintln(out, "Jn", n, f(x), f(math.Jn(n, x)))
			fmt.Fprintln(out, "Yn", n, f(x), f(math.Yn(n, x)))
		}
	}
	misc := inputs(18, 300, full, un(-10, 10))
	for _, x := range misc {
		fr, e := math.Frexp(x)
		fmt.Fprintln(out, "Frexp", f(x), f(fr), e)
		i, fc := math.Modf(x)
		fmt.Fprintln(out, "Modf", f(x), f(i), f(fc))
		fmt.Fprintln(out, "Ilogb", f(x), math.Ilogb(x))
	}
	for _, fn := range []struct {
		name string
		fn   func(float64) float64
	}{{"Floor", math.Floor}, {"Ceil", math.Ceil}, {"Trunc", math.Trunc}, {"Round", math.Round},
		{"RoundToEven", math.RoundToEven}, {"Abs", math.Abs}, {"Logb", math.Logb}} {
		unary(fn.name, fn.fn, misc)
	}
	{
		r := rand.New(rand.NewSource(19))
		for _, x := range misc {
			for _, e := range []int{0, 1, -1, 52, -52, 1023, -1022, -1074, -1075, 2000, -2000, r.Intn(4000) - 2000} {
				fmt.Fprintln(out, "Ldexp", f(x), e, f(math.Ldexp(x, e)))
			}
		}
		for n := -400; n <= 400; n++ {
			fmt.Fprintln(out, "Pow10", n, f(math.Pow10(n)))
		}
	}
	few := []float64{0, math.Copysign(0, -1), 1, -1, 2, -2, 0.5, -0.5, 3, -3, 1.5, -1.5, 10, 0.1,
		math.Inf(1), math.Inf(-1), math.NaN(), math.MaxFloat64, math.SmallestNonzeroFloat64, 0x1p-1022,
		-math.MaxFloat64, 1e10, -1e10, 1e-10, 53, 0x1p53, 0x1p63, -0x1p63, 0x1p64, math.Nextafter(1, 2)}
	for _, b := range []struct {
		name string
		fn   func(float64, float64) float64
	}{{"Pow", math.Pow}, {"Hypot", math.Hypot}, {"Atan2", math.Atan2}, {"Mod", math.Mod},
		{"Remainder", math.Remainder}, {"Nextafter", math.Nextafter}, {"Copysign", math.Copysign},
		{"Dim", math.Dim}, {"Max", math.Max}, {"Min", math.Min}} {
		binary(b.name, b.fn, few, few)
	}
	pairs("Pow", math.Pow, 20, 600, un(0, 10), un(-50, 50))
	pairs("Pow", math.Pow, 21, 600, full, un(-3, 3))
	pairs("Pow", math.Pow, 22, 300, un(-10, 10), func(r *rand.Rand) float64 { return float64(r.Intn(200) - 100) })
	pairs("Pow", math.Pow, 23, 300, un(-10, 0), un(-10, 10))
	pairs("Pow", math.Pow, 24, 300, nearOne(1), lu(-10, 70, true))
	pairs("Pow", math.Pow, 25, 300, un(1, 2), un(1000, 1100))
	pairs("Pow", math.Pow, 26, 300, un(0.5, 3), un(-1100, 1100))
	pairs("Pow", math.Pow, 28, 300, un(-1.001, -0.999), func(r *rand.Rand) float64 { return float64(r.Intn(2000000) - 1000000) })
	pairs("Pow", math.Pow, 27, 300, lu(-1074, 1024, false), lu(-10, 10, true))
	pairs("Hypot", math.Hypot, 28, 1000, full, full)
	pairs("Hypot", math.Hypot, 29, 300, mid, mid)
	pairs("Atan2", math.Atan2, 30, 1000, mid, mid)
	pairs("Atan2", math.Atan2, 31, 300, full, full)
	pairs("Mod", math.Mod, 32, 600, full, full)
	pairs("Mod", math.Mod, 33, 300, un(-100, 100), un(-10, 10))
	pairs("Remainder", math.Remainder, 34, 600, full, full)
	pairs("Remainder", math.Remainder, 35, 300, un(-100, 100), un(-10, 10))
	pairs("Nextafter", math.Nextafter, 36, 500, full, full)
	{
		r := rand.New(rand.NewSource(37))
		g := lu(-60, 60, true)
		for i := 0; i < 1000; i++ {
			x, y, z := g(r), g(r), g(r)
			if i%2 == 0 {
				z = -x * y * (1 + uniform(r, -1e-10, 1e-10))
			}
			fmt.Fprintln(out, "FMA", f(x), f(y), f(z), f(math.FMA(x, y, z)))
		}
	}
}
