// Every function of package math/cmplx on a few inputs, printed by the script itself; run by
// Go it gives script.out (go run script.go > script.out), and the interpreter must print the same.
package main

import (
	"fmt"
	"math"
	"math/cmplx"
)

func show(name string, vs ...float64) {
	fmt.Print(name)
	for _, v := range vs {
		fmt.Printf(" %x", math.Float64bits(v))
	}
	fmt.Println()
}

func main() {
	zs := []complex128{
		complex(0.3, -0.7), complex(-1.5, 2.9999), complex(7.25, 1e-5), complex(-13.5, -123456.789),
		complex(1e22, 0.5), complex(math.Copysign(0, -1), -2), complex(-2, math.Copysign(0, -1)),
		complex(math.Inf(1), math.NaN()),
	}
	unary := []struct {
		name string
		fn   func(complex128) complex128
	}{
		{"Acos", cmplx.Acos}, {"Acosh", cmplx.Acosh}, {"Asin", cmplx.Asin}, {"Asinh", cmplx.Asinh},
		{"Atan", cmplx.Atan}, {"Atanh", cmplx.Atanh}, {"Conj", cmplx.Conj}, {"Cos", cmplx.Cos},
		{"Cosh", cmplx.Cosh}, {"Cot", cmplx.Cot}, {"Exp", cmplx.Exp}, {"Log", cmplx.Log},
		{"Log10", cmplx.Log10}, {"Sin", cmplx.Sin}, {"Sinh", cmplx.Sinh}, {"Sqrt", cmplx.Sqrt},
		{"Tan", cmplx.Tan}, {"Tanh", cmplx.Tanh},
	}
	for _, u := range unary {
		for _, z := range zs {
			w := u.fn(z)
			show(u.name, real(w), imag(w))
		}
	}
	for _, z := range zs {
		r, θ := cmplx.Polar(z)
		show("Polar", r, θ)
		show("Abs", cmplx.Abs(z))
		show("Phase", cmplx.Phase(z))
		w := cmplx.Rect(real(z), imag(z))
		show("Rect", real(w), imag(w))
		fmt.Println("IsInf", cmplx.IsInf(z), "IsNaN", cmplx.IsNaN(z))
		for _, y := range zs[:4] {
			w := cmplx.Pow(z, y)
			show("Pow", real(w), imag(w))
		}
	}
	fmt.Println(cmplx.Inf(), cmplx.IsInf(cmplx.Inf()), cmplx.IsNaN(cmplx.NaN()), cmplx.Pow(0, 0))
}
