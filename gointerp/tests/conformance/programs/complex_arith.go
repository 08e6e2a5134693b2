package main

import (
	"fmt"
	"math"
)

// Complex products and quotients with infinities, NaNs, zeros and extreme magnitudes.
func main() {
	inf, nan := math.Inf(1), math.NaN()
	parts := []float64{0, math.Copysign(0, -1), 1, -2, inf, -inf, nan, 1e300, 3e-310}
	var vals []complex128
	for _, re := range parts {
		for _, im := range parts {
			vals = append(vals, complex(re, im))
		}
	}
	h := uint64(0)
	// The bits of each part, with every NaN alike (a NaN's sign and payload are not Go's to fix).
	bits := func(f float64) uint64 {
		if math.IsNaN(f) {
			return 1
		}
		return math.Float64bits(f)
	}
	mix := func(z complex128) {
		h = h*1099511628211 ^ bits(real(z))
		h = h*1099511628211 ^ bits(imag(z))
	}
	for _, x := range vals {
		for _, y := range vals {
			mix(x * y)
			mix(x / y)
		}
	}
	fmt.Printf("special values: %x\n", h)
	fmt.Println((0+1i)*complex(inf, inf), complex(1e300, 1e300)/complex(1e-300, 1e300))
	x := complex(1e308, -1e307)
	y := complex(3e-300, 2e300)
	fmt.Println(x/y, y/x, x*y)
	var c64 complex64 = 3 + 4i
	fmt.Println(c64/(1+2i), c64*c64)
}
