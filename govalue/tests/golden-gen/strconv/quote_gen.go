// Writes quoting golden data: per-rune quoting over every printable-range boundary, string quoting, Unquote and UnquoteChar.
//
// Run: GO111MODULE=off go run quote_gen.go common.go <data dir>
package main

import (
	"bufio"
	"encoding/hex"
	"fmt"
	"os"
	"sort"
	"strconv"
	"unicode"
)

func create(path string) (*os.File, *bufio.Writer) {
	f, err := os.Create(path)
	if err != nil {
		panic(err)
	}
	return f, bufio.NewWriter(f)
}

func main() {
	dir := os.Args[1]
	writeRunes(dir + "/quote_runes.txt")
	writeStrings(dir + "/quote_strings.txt")
	writeUnquote(dir + "/unquote_cases.txt")
	writeUnquoteRandom(dir + "/unquote_random.txt")
}

// randomLiteral builds the same text as the C++ test: a quote, up to 10 bytes of escape material,
// and usually the same quote again.
func randomLiteral(g *splitMix64) string {
	const quotes = "\"'`"
	const alphabet = "\\\\\\\"'`abfnrtvxuUq0123478aAfF9\n\r\xff\xc3\xa9\xe6\x97\xa5"
	r := g.next()
	q := quotes[r%3]
	b := []byte{q}
	n := int((r >> 8) % 11)
	for i := 0; i < n; i++ {
		b = append(b, alphabet[g.next()%uint64(len(alphabet))])
	}
	if (r>>16)%8 != 0 {
		b = append(b, q)
	}
	return string(b)
}

func writeUnquoteRandom(path string) {
	f, w := create(path)
	defer f.Close()
	defer w.Flush()
	fmt.Fprintln(w, "# splitmix64 seed 31, chunks of 1000 texts: FNV-1a 64 of Unquote (ok|output hex) and QuotedPrefix (ok|prefix hex) lines")
	g := splitMix64{31}
	h := newFnv()
	for i := 0; i < 100000; i++ {
		s := randomLiteral(&g)
		out, err := strconv.Unquote(s)
		pre, perr := strconv.QuotedPrefix(s)
		h.add(fmt.Sprintf("%t|%s\n%t|%s\n", err == nil, hex.EncodeToString([]byte(out)), perr == nil, hex.EncodeToString([]byte(pre))))
		if i < 3 {
			fmt.Fprintf(w, "sample\t%d\t%s\n", i, hex.EncodeToString([]byte(s)))
		}
		if (i+1)%1000 == 0 {
			fmt.Fprintf(w, "hash\t%d\t%016x\n", i/1000, h.h)
			h = newFnv()
		}
	}
}

// sampleRunes: both sides of every change of IsPrint or IsGraphic, plus invalid and special runes.
func sampleRunes() []rune {
	set := map[rune]bool{}
	for _, r := range []rune{-1, -0x80000000, 0x7fffffff, 0x110000, 0x10ffff, 0xd7ff, 0xd800, 0xdbff, 0xdc00, 0xdfff, 0xe000,
		0xfeff, 0xfffd, 0xfffe, 0xffff, 0x10000, 0xad, 0x7f, 0x80, 0x9f, 0xa0, '"', '\'', '\\', '`', 0x2028, 0x2029} {
		set[r] = true
	}
	for r := rune(0); r <= 0x20; r++ {
		set[r] = true
	}
	prevP, prevG := false, false
	for r := rune(0); r <= unicode.MaxRune+1; r++ {
		p, g := strconv.IsPrint(r), strconv.IsGraphic(r)
		if p != prevP || g != prevG {
			set[r-1] = true
			set[r] = true
		}
		prevP, prevG = p, g
	}
	var out []rune
	for r := range set {
		out = append(out, r)
	}
	sort.Slice(out, func(i, j int) bool { return out[i] < out[j] })
	return out
}

func writeRunes(path string) {
	f, w := create(path)
	defer f.Close()
	defer w.Flush()
	fmt.Fprintln(w, "# rune(decimal)\tIsPrint\tIsGraphic\tQuoteRune\tQuoteRuneToASCII\tQuoteRuneToGraphic\tQuote(string(rune))")
	for _, r := range sampleRunes() {
		fmt.Fprintf(w, "%d\t%t\t%t\t%s\t%s\t%s\t%s\n", r, strconv.IsPrint(r), strconv.IsGraphic(r),
			strconv.QuoteRune(r), strconv.QuoteRuneToASCII(r), strconv.QuoteRuneToGraphic(r), strconv.Quote(string(r)))
	}
}

var stringInputs = []string{
	"", "abc", "a\"b", "a'b", "a`b", "a\\b", "\a\b\f\n\r\t\v", "\x00\x01\x1f\x7f", "héllo wörld", "日本語",
	"\u00a0\u2000\u3000", "\u00ad", "\ufeff", "\U0001F600 smile", "\U0010ffff", "\xff", "\xc3", "\xc3(", "\xe2\x82",
	"\xe2\x82\xac", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xc0\x80", "\xe0\x80\x80", "\xf0\x80\x80\x80", "\xf8\x88\x80\x80\x80",
	"a\xffb\xfe", "\x80\x81", "tab\there", "line\u2028sep", "\u0378", "\U000e0001", "\U000e0100",
	"\x1b[31mred\x1b[0m", "`raw`", "\r\n", "\u061c", "\U00012345",
}

func writeStrings(path string) {
	f, w := create(path)
	defer f.Close()
	defer w.Flush()
	fmt.Fprintln(w, "# input(hex)\tQuote\tQuoteToASCII\tQuoteToGraphic\tCanBackquote")
	for _, s := range stringInputs {
		fmt.Fprintf(w, "%s\t%s\t%s\t%s\t%t\n", hex.EncodeToString([]byte(s)), strconv.Quote(s), strconv.QuoteToASCII(s),
			strconv.QuoteToGraphic(s), strconv.CanBackquote(s))
	}
}

var unquoteInputs = []string{
	``, `"`, `'`, "`", `""`, `''`, "``", `"abc"`, `'a'`, `'ab'`, `'\n'`, `"\n"`, "\"\n\"", "'\n'", "`a\nb`", "`a\r\nb\r`",
	"`a`b`", `"a"b"`, `"a`, `a"`, `'日'`, `"日本"`, `'\u65e5'`, `'\U000065e5'`, `"\x41\101\u0041\U00000041"`,
	`"\400"`, `"\377"`, `"\378"`, `"\37"`, `"\x4"`, `"\x4g"`, `"\u123"`, `"\ud800"`, `"\U00110000"`, `"\U0010ffff"`,
	`"\'"`, `'\"'`, `'\''`, `"\""`, `"\\"`, `"\q"`, `"\"`, `"\a\b\f\n\r\t\v"`, `'\x80'`, `'\xff'`, `"\xff"`,
	"\"\xff\"", "'\xff'", "'\xc3\xa9'", "\"a\xffb\"", "'\xe6\x97'", `"` + "\x00" + `"`, `'''`, `"""`, "`\xff`",
	`"abc" `, ` "abc"`, `'\u0000'`, `'\000'`, `"\0"`, `"\08"`, `x"a"`, `"\U0001F600"`, `"😀"`, `'😀'`, `"a'b"`, `'"'`,
	`"abc"def`, "`abc`def", `'a'bc`,
}

var unquoteCharInputs = []string{
	``, `a`, `ab`, `日本`, "\xff", `\`, `\n`, `\x41rest`, `\x4`, `\u00e9`, `\U0001F600x`, `\ud800`, `\101`, `\400`, `\8`,
	`\'`, `\"`, `\\`, `\q`, `'`, `"`, `\xff`, `\0`, `\12`,
}

func writeUnquote(path string) {
	f, w := create(path)
	defer f.Close()
	defer w.Flush()
	fmt.Fprintln(w, "# Unquote\tinput(hex)\tok\toutput(hex)\tQuotedPrefix ok\tprefix(hex)")
	fmt.Fprintln(w, "# UnquoteChar\tinput(hex)\tquote(decimal byte)\tok\tvalue\tmultibyte\ttail(hex)")
	for _, s := range unquoteInputs {
		out, err := strconv.Unquote(s)
		pre, perr := strconv.QuotedPrefix(s)
		if err != nil && err != strconv.ErrSyntax {
			panic(err)
		}
		fmt.Fprintf(w, "Unquote\t%s\t%t\t%s\t%t\t%s\n", hex.EncodeToString([]byte(s)), err == nil, hex.EncodeToString([]byte(out)),
			perr == nil, hex.EncodeToString([]byte(pre)))
	}
	for _, s := range unquoteCharInputs {
		for _, q := range []byte{'"', '\'', 0} {
			v, mb, tail, err := strconv.UnquoteChar(s, q)
			fmt.Fprintf(w, "UnquoteChar\t%s\t%d\t%t\t%d\t%t\t%s\n", hex.EncodeToString([]byte(s)), q, err == nil, v, mb, hex.EncodeToString([]byte(tail)))
		}
	}
}
