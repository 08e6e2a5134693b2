package main

import (
	"fmt"
	"math"
)

func main() {
	fmt.Println(math.Sqrt(2), math.Pow(2, 10), math.Abs(-3.5), math.Floor(-2.5), math.Ceil(2.1), math.Trunc(-2.7))
	fmt.Println(math.Round(2.5), math.Round(-2.5), math.RoundToEven(2.5), math.Mod(7, 3), math.Mod(-7, 3))
	fmt.Println(math.Max(3, 7), math.Min(3, 7), math.Max(math.NaN(), 1), math.Min(math.Inf(-1), 0), math.Max(-0.0, 0))
	fmt.Println(math.Inf(1), math.Inf(-1), math.IsInf(math.Inf(1), 0), math.IsNaN(math.NaN()), math.Signbit(-0.0))
	fmt.Println(math.MaxInt64, math.MinInt64, math.MaxInt32, math.MaxUint8, uint64(math.MaxUint64))
	fmt.Println(math.Pi, math.E, math.MaxFloat64, math.SmallestNonzeroFloat64)
	fmt.Printf("%.6f %.6f %.6f %.6f\n", math.Sin(math.Pi/6), math.Cos(0), math.Log(math.E), math.Log10(1000))
	fmt.Println(math.Log2(8), math.Exp(0), math.Hypot(3, 4), math.Cbrt(27))
	fr, exp := math.Frexp(8)
	ip, fp := math.Modf(3.75)
	fmt.Println(fr, exp, ip, fp)
	fmt.Println(math.Float64bits(1.0), math.Float64frombits(0x4000000000000000), math.Float32bits(1.5))
	const big = math.MaxInt64 / 2
	var x int64 = big
	fmt.Println(x, math.Pow10(3), math.Atan2(1, 1)*4)
}
