// Writes integer and bool parsing/formatting golden data: ParseInt, ParseUint, Atoi, ParseBool, FormatInt, FormatUint.
//
// Run: GO111MODULE=off go run atoi_gen.go common.go <data dir>
package main

import (
	"bufio"
	"encoding/hex"
	"fmt"
	"math"
	"os"
	"strconv"
)

var intInputs = []string{
	"", "0", "-0", "+0", "1", "-1", "+1", "+", "-", "00", "007", "08", "0x", "0x1f", "0X1F", "0b101", "0B101",
	"0o17", "0O17", "0b", "0o", "0b2", "0o8", "0xg", "-0x10", "+0b11", "1_000", "1__000", "_1000", "1000_",
	"0x_1f", "0_x1f", "0_17", "0b_1_0", "-1_0", "1_0x", "12a", "a12", "zz", "ZZ", "Zz", "123456789",
	"127", "128", "-128", "-129", "255", "256", "32767", "32768", "-32768", "-32769", "65535", "65536",
	"2147483647", "2147483648", "-2147483648", "-2147483649", "4294967295", "4294967296",
	"9223372036854775807", "9223372036854775808", "-9223372036854775808", "-9223372036854775809",
	"18446744073709551615", "18446744073709551616", "99999999999999999999", "-99999999999999999999",
	"99999999999999999999x", "0xffffffffffffffff", "0x10000000000000000", "0x8000000000000000",
	"-0x8000000000000000", "-0x8000000000000001", "1 ", " 1", "1.0", "1e3", "--1", "+-1", "\xff",
	"123456789012345678", "1234567890123456789", "-123456789012345678", "-12345678901234567890",
	"+12345678", "-", "-12a", "٣",
}

// (base, bitSize) pairs tried on every input; invalidPairs only on the first few inputs.
var pairs = [][2]int{{0, 0}, {0, 8}, {0, 16}, {0, 32}, {0, 64}, {10, 0}, {10, 8}, {10, 32}, {16, 64}, {16, 8}, {2, 64}, {8, 32}, {36, 64}, {36, 16}}
var invalidPairs = [][2]int{{1, 0}, {37, 64}, {-1, 0}, {10, 65}, {10, -1}, {0, 65}, {37, 65}}

var boolInputs = []string{"1", "t", "T", "TRUE", "true", "True", "0", "f", "F", "FALSE", "false", "False", "", "tRUE", "yes", "2", " true"}

func errText(err error) string {
	if err == nil {
		return ""
	}
	return err.Error()
}

// randomInteger builds the same text as the C++ test: 1 to 24 bytes of digits, prefixes, underscores and signs.
func randomInteger(g *splitMix64) string {
	const alphabet = "01234567890123456789000999_bBoOxXaAfFzZ+-"
	r := g.next()
	n := int(r%24) + 1
	b := make([]byte, n)
	for i := range b {
		b[i] = alphabet[g.next()%uint64(len(alphabet))]
	}
	return string(b)
}

func writeRandom(path string) {
	f, _ := os.Create(path)
	defer f.Close()
	w := bufio.NewWriter(f)
	defer w.Flush()
	fmt.Fprintln(w, "# splitmix64 seed 21, chunks of 1000 texts: FNV-1a 64 of ParseInt(s,0,0), ParseInt(s,0,8), ParseInt(s,16,32), ParseUint(s,0,0), Atoi(s) as value|error lines")
	g := splitMix64{21}
	h := newFnv()
	for i := 0; i < 100000; i++ {
		s := randomInteger(&g)
		add := func(v interface{}, err error) { h.add(fmt.Sprintf("%d|%s\n", v, errText(err))) }
		add(strconv.ParseInt(s, 0, 0))
		add(strconv.ParseInt(s, 0, 8))
		add(strconv.ParseInt(s, 16, 32))
		add(strconv.ParseUint(s, 0, 0))
		add(strconv.Atoi(s))
		if i < 3 {
			fmt.Fprintf(w, "sample\t%d\t%s\n", i, s)
		}
		if (i+1)%1000 == 0 {
			fmt.Fprintf(w, "hash\t%d\t%016x\n", i/1000, h.h)
			h = newFnv()
		}
	}
}

func main() {
	dir := os.Args[1]
	writeRandom(dir + "/atoi_random.txt")
	f, _ := os.Create(dir + "/atoi_cases.txt")
	defer f.Close()
	w := bufio.NewWriter(f)
	defer w.Flush()
	fmt.Fprintln(w, "# ParseInt|ParseUint\tinput(hex)\tbase\tbitSize\tvalue\terror  |  Atoi\tinput(hex)\tvalue\terror  |  ParseBool\tinput(hex)\tvalue\terror")
	for n, s := range intInputs {
		h := hex.EncodeToString([]byte(s))
		all := pairs
		if n < 8 {
			all = append(append([][2]int{}, pairs...), invalidPairs...)
		}
		for _, p := range all {
			b, bs := p[0], p[1]
			i, err := strconv.ParseInt(s, b, bs)
			fmt.Fprintf(w, "ParseInt\t%s\t%d\t%d\t%d\t%s\n", h, b, bs, i, errText(err))
			u, err := strconv.ParseUint(s, b, bs)
			fmt.Fprintf(w, "ParseUint\t%s\t%d\t%d\t%d\t%s\n", h, b, bs, u, errText(err))
		}
		i, err := strconv.Atoi(s)
		fmt.Fprintf(w, "Atoi\t%s\t%d\t%s\n", h, i, errText(err))
	}
	for _, s := range boolInputs {
		v, err := strconv.ParseBool(s)
		fmt.Fprintf(w, "ParseBool\t%s\t%t\t%s\n", hex.EncodeToString([]byte(s)), v, errText(err))
	}
	ints := []int64{0, 1, -1, 7, -8, 35, 36, 100, -255, 1 << 31, math.MaxInt64, math.MinInt64, 1234567890123}
	for _, v := range ints {
		for b := 2; b <= 36; b++ {
			fmt.Fprintf(w, "FormatInt\t%d\t%d\t%s\n", v, b, strconv.FormatInt(v, b))
		}
	}
	for _, v := range []uint64{0, 9, 10, 99, 100, math.MaxUint64, 1 << 63, 12345678901234567890} {
		for b := 2; b <= 36; b++ {
			fmt.Fprintf(w, "FormatUint\t%d\t%d\t%s\n", v, b, strconv.FormatUint(v, b))
		}
	}
}
