// Writes ParseFloat golden data: chosen edge inputs, exact halfway inputs, and chunk hashes over random decimal texts.
//
// Run: GO111MODULE=off go run atof_gen.go common.go <data dir>
package main

import (
	"bufio"
	"encoding/hex"
	"fmt"
	"math"
	"math/big"
	"os"
	"strconv"
	"strings"
)

var edgeInputs = []string{
	"", "+", "-", ".", "e", "0", "-0", "+0", "00", "0.", ".0", ".5", "5.", "-.5", "+5.", "1", "-1",
	"1_000", "1__000", "_1000", "1000_", "1_000.5", "1_000e1_0", "1_e5", "1e_5", "0x_1p0", "0x1_p0", "0_x1p0",
	"0x1p-2", "0X1P+2", "0x1.8p1", "0x.8p1", "0x1.p1", "0xp1", "0x", "0x1", "0x1.8", "0x1p", "0x1p+", "0x1e1",
	"0x1.fffffffffffffp1023", "0x1.fffffffffffff8p1023", "0x1p1024", "0x1p-1074", "0x1p-1075", "0x1.8p-1075",
	"0x1p-1076", "0x1.0000000000001p0", "0x1.00000000000008p0", "0x1.00000000000018p0", "0x1.000000000000081p0",
	"0x123456789abcdef0123p0", "0x.000000000000000000000001p100", "0x1p-149", "0x1p-150", "0x1.8p-150",
	"0x1.fffffep127", "0x1.ffffffp127", "-0x1p-2", "0x1P-2", "0x1p1_0",
	"1e", "1e+", "1e-", "1e1", "1E1", "1e+1", "1e-1", "1e400", "-1e400", "1e-400", "-1e-400", "1e308", "2e308",
	"1e99999999999999999999", "1e-99999999999999999999", "0e99999999", "0.000e400",
	"1.7976931348623157e308", "1.7976931348623158e308", "1.7976931348623159e308", "179769313486231580793728971405301e276",
	"4.9406564584124654e-324", "2.4703282292062327e-324", "2.4703282292062328e-324", "5e-324", "3e-324", "2e-324", "1e-323",
	"2.2250738585072011e-308", "2.2250738585072012e-308", "2.2250738585072014e-308", "2.225073858507201e-308",
	"3.4028234663852886e38", "3.4028235e38", "3.40282356779733661637539395458142568447e38",
	"3.40282356779733661637539395458142568448e38", "3.4028236e38", "1e39", "1.17549435e-38", "1.1754943e-38",
	"1.401298464324817e-45", "7.006492321624085e-46", "7.006492321624086e-46", "1e-46",
	"16777217", "16777216.5", "16777217.000000001", "33554435", "9007199254740993", "9007199254740993.0000000001",
	"9007199254740992.9999999999", "9007199254740995",
	"0.1", "0.3", "3.3", "123456789012345678901234567890", "1." + strings.Repeat("0", 400) + "1",
	"0." + strings.Repeat("0", 330) + "1e330", strings.Repeat("9", 800), "0." + strings.Repeat("1", 1000),
	"inf", "Inf", "INF", "+inf", "-inf", "infinity", "+Infinity", "-INFINITY", "infin", "infinityx", "infx",
	"nan", "NaN", "NAN", "+nan", "-nan", "nanx", "in", "na",
	" 1", "1 ", "1x", "1.2.3", "--1", "+-1", "1e1.5", "0b101", "0o17", "017", "1e+0_1", "1d", "\xff", "1\x00",
	"1e308000", "-0x0p0", "0x0p99999", "0x1p99999", "0x1p-99999", "1e-1_000",
}

func main() {
	dir := os.Args[1]
	writeCases(dir + "/atof_cases.txt")
	writeRandom(dir + "/atof_random.txt")
	writeRandomHex(dir + "/atof_random_hex.txt")
	writeRandomGrammar(dir + "/atof_random_grammar.txt")
}

// randomGrammar builds the same text as the C++ test: 1 to 12 bytes drawn from the characters that
// matter to the float grammar, mostly digits.
func randomGrammar(g *splitMix64) string {
	const alphabet = "0123456789000111.._eEpPxX+-+-iInNfFaAtTyY \x00"
	r := g.next()
	n := int(r%12) + 1
	b := make([]byte, n)
	for i := range b {
		b[i] = alphabet[g.next()%uint64(len(alphabet))]
	}
	return string(b)
}

func writeRandomGrammar(path string) {
	f, _ := os.Create(path)
	defer f.Close()
	w := bufio.NewWriter(f)
	defer w.Flush()
	fmt.Fprintln(w, "# splitmix64 seed 11, 100000 texts per bitSize: FNV-1a 64 of the result bits (16 hex digits) and the error text, each followed by a newline")
	for _, bs := range []int{64, 32} {
		g := splitMix64{11}
		h := newFnv()
		for i := 0; i < 100000; i++ {
			s := randomGrammar(&g)
			v, err := strconv.ParseFloat(s, bs)
			h.add(fmt.Sprintf("%016x\n", math.Float64bits(v)))
			if err != nil {
				h.add(err.Error())
			}
			h.add("\n")
			if i < 3 {
				fmt.Fprintf(w, "sample\t%d\t%d\t%s\t%016x\n", bs, i, hex.EncodeToString([]byte(s)), math.Float64bits(v))
			}
			if (i+1)%1000 == 0 {
				fmt.Fprintf(w, "hash\t%d\t%d\t%016x\n", bs, i/1000, h.h)
				h = newFnv()
			}
		}
	}
}

// randomHex builds the same text as the C++ test: up to 20 hex digits, an optional point, a binary exponent.
func randomHex(g *splitMix64) string {
	const digits = "0123456789abcdefABCDEF"
	b := []byte("0x")
	r := g.next()
	n := int(r%20) + 1
	point := int((r >> 8) % uint64(n+1))
	for i := 0; i < n; i++ {
		if i == point {
			b = append(b, '.')
		}
		b = append(b, digits[g.next()%22])
	}
	b = append(b, 'p')
	b = strconv.AppendInt(b, int64((r>>16)%2400)-1200, 10)
	return string(b)
}

func writeRandomHex(path string) {
	f, _ := os.Create(path)
	defer f.Close()
	w := bufio.NewWriter(f)
	defer w.Flush()
	fmt.Fprintln(w, "# splitmix64 seed 5, 50000 hex texts per bitSize: FNV-1a 64 of the result bits (16 hex digits) and the error text, each followed by a newline")
	for _, bs := range []int{64, 32} {
		g := splitMix64{5}
		h := newFnv()
		for i := 0; i < 50000; i++ {
			s := randomHex(&g)
			v, err := strconv.ParseFloat(s, bs)
			h.add(fmt.Sprintf("%016x\n", math.Float64bits(v)))
			if err != nil {
				h.add(err.Error())
			}
			h.add("\n")
			if i < 3 {
				fmt.Fprintf(w, "sample\t%d\t%d\t%s\t%016x\n", bs, i, s, math.Float64bits(v))
			}
			if (i+1)%1000 == 0 {
				fmt.Fprintf(w, "hash\t%d\t%d\t%016x\n", bs, i/1000, h.h)
				h = newFnv()
			}
		}
	}
}

func line(w *bufio.Writer, s string) {
	for _, bs := range []int{64, 32} {
		v, err := strconv.ParseFloat(s, bs)
		e := ""
		if err != nil {
			e = err.Error()
		}
		fmt.Fprintf(w, "%s\t%d\t%016x\t%s\n", hex.EncodeToString([]byte(s)), bs, math.Float64bits(v), e)
	}
}

func writeCases(path string) {
	f, _ := os.Create(path)
	defer f.Close()
	w := bufio.NewWriter(f)
	defer w.Flush()
	fmt.Fprintln(w, "# input(hex bytes)\tbitSize\tresult bits(hex float64)\terror text (empty when nil)")
	for _, s := range edgeInputs {
		line(w, s)
	}
	// Exact midpoints between neighbouring floats, and the texts just above and below them.
	g := splitMix64{7}
	for i := 0; i < 150; i++ {
		r := g.next()
		exp := int64(r%120) + 1023 - 60
		var lo float64
		bs := 64
		if i%3 == 2 {
			bs = 32
			lo = float64(math.Float32frombits(uint32((exp-1023+127)&0xff)<<23 | uint32(r>>40)&0x7fffff))
		} else {
			lo = math.Float64frombits(uint64(exp)<<52 | (r>>12)&(1<<52-1))
		}
		var hi float64
		if bs == 64 {
			hi = math.Nextafter(lo, math.Inf(1))
		} else {
			hi = float64(math.Nextafter32(float32(lo), float32(math.Inf(1))))
		}
		mid := new(big.Float).SetPrec(200).SetFloat64(lo)
		mid.Add(mid, new(big.Float).SetPrec(200).SetFloat64(hi))
		mid.Quo(mid, big.NewFloat(2))
		text := mid.Text('e', 300)
		mant, ex, _ := strings.Cut(text, "e")
		mant = strings.TrimRight(mant, "0")
		line(w, mant+"e"+ex)
		line(w, mant+"0000001e"+ex)
		last := mant[len(mant)-1] - 1
		line(w, mant[:len(mant)-1]+string(last)+"9999e"+ex)
	}
}

const randomCount = 100000
const chunk = 1000

// randomDecimal builds the same text as the C++ test: up to 25 digits, an optional point, an exponent.
func randomDecimal(g *splitMix64, maxExp uint64) string {
	var b []byte
	r := g.next()
	n := int(r%25) + 1
	point := int((r >> 8) % uint64(n+1))
	for i := 0; i < n; i++ {
		if i == point {
			b = append(b, '.')
		}
		b = append(b, byte('0'+g.next()%10))
	}
	e := int64((r>>16)%(2*maxExp+1)) - int64(maxExp)
	b = append(b, 'e')
	b = strconv.AppendInt(b, e, 10)
	return string(b)
}

func writeRandom(path string) {
	f, _ := os.Create(path)
	defer f.Close()
	w := bufio.NewWriter(f)
	defer w.Flush()
	fmt.Fprintln(w, "# splitmix64 seeds 164 and 132; per chunk of 1000 texts: FNV-1a 64 of the result bits (16 hex digits) and the error text, each followed by a newline")
	for _, bs := range []int{64, 32} {
		g := splitMix64{uint64(100 + bs)}
		maxExp := uint64(340)
		if bs == 32 {
			maxExp = 60
		}
		h := newFnv()
		for i := 0; i < randomCount; i++ {
			s := randomDecimal(&g, maxExp)
			v, err := strconv.ParseFloat(s, bs)
			h.add(fmt.Sprintf("%016x\n", math.Float64bits(v)))
			if err != nil {
				h.add(err.Error())
			}
			h.add("\n")
			if i < 3 {
				fmt.Fprintf(w, "sample\t%d\t%d\t%s\t%016x\n", bs, i, s, math.Float64bits(v))
			}
			if (i+1)%chunk == 0 {
				fmt.Fprintf(w, "hash\t%d\t%d\t%016x\n", bs, i/chunk, h.h)
				h = newFnv()
			}
		}
	}
}
