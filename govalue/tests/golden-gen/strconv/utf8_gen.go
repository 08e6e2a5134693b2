// Writes UTF-8 golden data: DecodeRune, DecodeLastRune, FullRune, ValidString and RuneCount over tricky byte sequences.
//
// Run: GO111MODULE=off go run utf8_gen.go common.go <data dir>
package main

import (
	"bufio"
	"encoding/hex"
	"fmt"
	"os"
	"unicode/utf8"
)

var inputs = []string{
	"", "a", "\x7f", "\x80", "\xbf", "\xc0\x80", "\xc1\xbf", "\xc2\x80", "\xc2", "\xc2\x7f", "\xc2\xc0", "\xdf\xbf",
	"\xe0\x80\x80", "\xe0\x9f\xbf", "\xe0\xa0\x80", "\xe0\xa0", "\xe1\x80\x80", "\xed\x9f\xbf", "\xed\xa0\x80", "\xed\xbf\xbf",
	"\xee\x80\x80", "\xef\xbf\xbd", "\xef\xbf\xbf", "\xf0\x8f\xbf\xbf", "\xf0\x90\x80\x80", "\xf0\x90\x80", "\xf0\x90",
	"\xf4\x8f\xbf\xbf", "\xf4\x90\x80\x80", "\xf5\x80\x80\x80", "\xf8\x88\x80\x80\x80", "\xfe", "\xff", "a\xe2\x82\xac",
	"\xe2\x82\xaca", "ab\xffc", "日本語", "\U0001F600\U0001F600", "\xf0\x9f\x98", "x\xf0\x9f\x98", "\xe2\x82\xac\xe2\x82",
}

var runes = []rune{-1, 0, 0x7f, 0x80, 0x7ff, 0x800, 0xd7ff, 0xd800, 0xdfff, 0xe000, 0xfffd, 0xffff, 0x10000, 0x10ffff, 0x110000}

func main() {
	f, _ := os.Create(os.Args[1] + "/utf8_cases.txt")
	defer f.Close()
	w := bufio.NewWriter(f)
	defer w.Flush()
	fmt.Fprintln(w, "# bytes\tinput(hex)\tDecodeRune r\tsize\tDecodeLastRune r\tsize\tFullRune\tValid\tRuneCount")
	fmt.Fprintln(w, "# rune\tr\tRuneLen\tValidRune\tEncodeRune(hex)")
	for _, s := range inputs {
		r, n := utf8.DecodeRuneInString(s)
		lr, ln := utf8.DecodeLastRuneInString(s)
		fmt.Fprintf(w, "bytes\t%s\t%d\t%d\t%d\t%d\t%t\t%t\t%d\n", hex.EncodeToString([]byte(s)), r, n, lr, ln,
			utf8.FullRuneInString(s), utf8.ValidString(s), utf8.RuneCountInString(s))
	}
	for _, r := range runes {
		buf := make([]byte, 4)
		n := utf8.EncodeRune(buf, r)
		fmt.Fprintf(w, "rune\t%d\t%d\t%t\t%s\n", r, utf8.RuneLen(r), utf8.ValidRune(r), hex.EncodeToString(buf[:n]))
	}
}
