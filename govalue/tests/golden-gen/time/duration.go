// Prints Duration text forms, parses, rounding and unit conversions as tab-separated lines.
package main

import (
	"fmt"
	"math"
	"strconv"
	"time"
)

func g(x float64) string { return strconv.FormatFloat(x, 'g', -1, 64) }

func main() {
	values := []int64{0, 1, -1, 999, 1000, 1001, 1500, 999999, 1000000, 1500000, 999999999,
		1000000000, 1500000000, -1500000000, 60000000000, 61000000000, 3599999999999, 3600000000000,
		3723500000000, 3723000000001, 36 * 3600000000000, 100 * 3600000000000 + 1,
		math.MaxInt64, math.MinInt64, math.MinInt64 + 1, 1234567890123456789, 12345, 1200000, 50 * 1000000}
	for _, v := range values {
		d := time.Duration(v)
		fmt.Printf("string\t%d\t%s\n", v, d.String())
		fmt.Printf("units\t%d\t%s\t%s\t%s\t%d\t%d\t%d\t%d\n", v, g(d.Hours()), g(d.Minutes()), g(d.Seconds()),
			d.Milliseconds(), d.Microseconds(), d.Nanoseconds(), int64(d.Abs()))
	}
	rounding := [][2]int64{
		{1500, 1000}, {-1500, 1000}, {2500, 1000}, {-2500, 1000}, {1499, 1000}, {1234567890, int64(time.Millisecond)},
		{1234567890, int64(time.Second)}, {-1234567890, int64(time.Second)}, {5, 0}, {5, -3},
		{3723500000000, int64(time.Hour)}, {5400 * int64(time.Second), int64(time.Hour)},
		{math.MaxInt64, int64(time.Second)}, {math.MinInt64, int64(time.Second)},
		{math.MaxInt64 - 10, 7}, {math.MinInt64 + 10, 7}, {7, 7}, {-7, 7}, {3, 7}, {4, 7}, {-4, 7},
	}
	for _, r := range rounding {
		d, m := time.Duration(r[0]), time.Duration(r[1])
		fmt.Printf("round\t%d\t%d\t%d\t%d\n", r[0], r[1], int64(d.Truncate(m)), int64(d.Round(m)))
	}
	inputs := []string{"0", "+0", "-0", "5s", "300ms", "-1.5h", "2h45m", "1h2m3.5s", "1.5µs", "1.5μs", "1.5us",
		"10ns", ".5s", "5.s", "1.0000000001s", "0.333333333333333333333h", "1h1h", "100000000000000000000ns",
		"9223372036854775807ns", "9223372036854775808ns", "-9223372036854775808ns", "-9223372036854775809ns",
		"2562047h47m16.854775807s", "2562047h47m16.854775808s", "-2562047h47m16.854775808s", "2562048h",
		"0.9223372036854775807s", "1.00000000000000000000000000001s",
		"", "+", "-", "x", "1", "1.5", ".s", "-.s", "1y", "1d", "1hx", "5s3", "3 s", " 1s", "1s ", "1µ", "1\xb5s", "1\xffs",
		"1e3s", "--1s", "+-1s", "1.2.3s", "0x10s", "1h-1m", "1H", "1MS", "1e", "١s"}
	for _, in := range inputs {
		d, err := time.ParseDuration(in)
		if err != nil {
			fmt.Printf("parse\t%s\terr\t%s\n", in, err.Error())
		} else {
			fmt.Printf("parse\t%s\tok\t%d\n", in, int64(d))
		}
	}
}
