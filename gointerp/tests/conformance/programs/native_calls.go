package main

import (
	"fmt"
	"math"
	"math/bits"
	"strconv"
	"strings"
	"unicode"
	"unicode/utf8"
)

// Calls of library functions on numbers and strings, with the edge values of each kind.
func repeat(s string, n int) (r string, err error) {
	defer func() {
		if p := recover(); p != nil {
			err = fmt.Errorf("recovered: %v", p)
		}
	}()
	return strings.Repeat(s, n), nil
}

func main() {
	fmt.Println(math.Sqrt(2), math.Sqrt(-1), math.Inf(1), math.Floor(-2.5), math.Abs(-0.0))
	fmt.Println(math.MaxInt64, math.Float64bits(1.5), math.Float64frombits(0x3ff8000000000000))
	fmt.Println(math.Float32bits(1.5), math.Float32frombits(0x3fc00000))
	fmt.Println(bits.OnesCount64(math.MaxUint64), bits.LeadingZeros64(1), bits.Len(255), bits.Reverse8(1))
	fmt.Println(unicode.ToUpper('é'), unicode.IsLetter('x'), unicode.IsDigit('٣'), string(unicode.ToLower('Ä')))
	fmt.Println(utf8.RuneLen('€'), utf8.ValidString("a\xffb"), utf8.RuneCountInString("héllo"))
	fmt.Println(strings.ToUpper("héllo"), strings.ToUpper(""), strings.Contains("seafood", "foo"), strings.Index("chicken", "ken"))
	fmt.Println(strings.TrimSpace("  x  ")+"|", strings.Count("cheese", "e"), strings.Count("five", ""))
	fmt.Printf("%q %q\n", strings.Repeat("ab", 3), strings.Repeat("", 5))
	fmt.Println(repeat("x", -1))
	fmt.Println(repeat("xy", 2))
	fmt.Println(strconv.Itoa(-45), strconv.Quote("tab\there"), strconv.FormatInt(-255, 16))
	var u8 uint8 = 200
	var i16 int16 = -300
	fmt.Println(strconv.Itoa(int(u8)), strconv.FormatUint(uint64(u8), 2), strconv.FormatInt(int64(i16), 10))
	total := 0.0
	s := ""
	for i := 0; i < 1000; i++ {
		total += math.Sqrt(float64(i))
		s = strings.ToUpper(strconv.Itoa(i))
	}
	fmt.Printf("%.6f %s\n", total, s)
	f := math.Sqrt // as a value the same function still works
	fmt.Println(f(16))
}
