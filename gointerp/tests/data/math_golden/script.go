// Every function of package math on a few inputs, printed by the script itself; run by Go it
// gives script.out (go run script.go > script.out; script_nofma.out with GODEBUG=cpu.fma=off),
// and the interpreter must print the same.
package main

import (
	"fmt"
	"math"
)

func show(name string, vs ...float64) {
	fmt.Print(name)
	for _, v := range vs {
		fmt.Printf(" %x", math.Float64bits(v))
	}
	fmt.Println()
}

func main() {
	xs := []float64{0.3, -0.7, 1.5, 2.9999, 7.25, -13.5, 1e-5, 123456.789, 1e22, -1e300, 0x1p-1070}
	unary := []struct {
		name string
		fn   func(float64) float64
	}{
		{"Abs", math.Abs}, {"Acos", math.Acos}, {"Acosh", math.Acosh}, {"Asin", math.Asin},
		{"Asinh", math.Asinh}, {"Atan", math.Atan}, {"Atanh", math.Atanh}, {"Cbrt", math.Cbrt},
		{"Ceil", math.Ceil}, {"Cos", math.Cos}, {"Cosh", math.Cosh}, {"Erf", math.Erf},
		{"Erfc", math.Erfc}, {"Erfcinv", math.Erfcinv}, {"Erfinv", math.Erfinv}, {"Exp", math.Exp},
		{"Exp2", math.Exp2}, {"Expm1", math.Expm1}, {"Floor", math.Floor}, {"Gamma", math.Gamma},
		{"J0", math.J0}, {"J1", math.J1}, {"Log", math.Log}, {"Log10", math.Log10},
		{"Log1p", math.Log1p}, {"Log2", math.Log2}, {"Logb", math.Logb}, {"Round", math.Round},
		{"RoundToEven", math.RoundToEven}, {"Sin", math.Sin}, {"Sinh", math.Sinh}, {"Sqrt", math.Sqrt},
		{"Tan", math.Tan}, {"Tanh", math.Tanh}, {"Trunc", math.Trunc}, {"Y0", math.Y0}, {"Y1", math.Y1},
	}
	for _, u := range unary {
		for _, x := range xs {
			show(u.name, u.fn(x))
		}
	}
	binary := []struct {
		name string
		fn   func(float64, float64) float64
	}{
		{"Atan2", math.Atan2}, {"Copysign", math.Copysign}, {"Dim", math.Dim}, {"Hypot", math.Hypot},
		{"Max", math.Max}, {"Min", math.Min}, {"Mod", math.Mod}, {"Nextafter", math.Nextafter},
		{"Pow", math.Pow}, {"Remainder", math.Remainder},
	}
	for _, b := range binary {
		for _, x := range xs {
			show(b.name, b.fn(x, 2.5), b.fn(-3.25, x))
		}
	}
	show("Specials", math.NaN(), math.Inf(1), math.Inf(-1), math.Sqrt(-1), math.Log(-1), math.Inf(1)-math.Inf(1))
	for i, x := range xs {
		fr, e := math.Frexp(x)
		ip, fp := math.Modf(x)
		lg, sign := math.Lgamma(x)
		s, c := math.Sincos(x)
		show("Parts", fr, float64(e), ip, fp, lg, float64(sign), s, c, float64(math.Ilogb(x)))
		show("Ints", math.Ldexp(x, i*100-500), math.Pow10(i*40-200), math.Jn(i-3, x), math.Yn(i-3, x))
		show("FMA", math.FMA(x, 1.1, -x*1.1), math.FMA(x, x, 1))
	}
}
