package main

import (
	"fmt"
	"unicode"
	"unicode/utf8"
)

func main() {
	for _, r := range []rune{'a', 'Z', '5', ' ', '\n', 'é', '世', '!', '$', 'Σ', '٣'} {
		fmt.Println(string(r), unicode.IsLetter(r), unicode.IsDigit(r), unicode.IsSpace(r), unicode.IsUpper(r), unicode.IsLower(r), unicode.IsPunct(r), string(unicode.ToUpper(r)), string(unicode.ToLower(r)))
	}
	for _, r := range []rune{'€', '—', 'ǅ', '\u0301', '½', '\u00a0', '\u2028', '\u0085', '«', '±', 'ß', 'İ', 'ſ', 'K'} {
		fmt.Println(unicode.IsPunct(r), unicode.IsSymbol(r), unicode.IsTitle(r), unicode.IsMark(r), unicode.IsNumber(r), unicode.IsSpace(r), unicode.IsPrint(r), unicode.IsGraphic(r), string(unicode.ToUpper(r)), string(unicode.ToTitle(r)), string(unicode.SimpleFold(r)))
	}
	s := "héllo, 世界"
	fmt.Println(len(s), utf8.RuneCountInString(s), utf8.ValidString(s), utf8.ValidString("a\xffb"))
	r, size := utf8.DecodeRuneInString("世界")
	fmt.Println(string(r), size)
	r, size = utf8.DecodeLastRuneInString("世界")
	fmt.Println(string(r), size)
	r, size = utf8.DecodeRuneInString("\xff")
	fmt.Println(r == utf8.RuneError, size)
	buf := make([]byte, 4)
	n := utf8.EncodeRune(buf, '€')
	fmt.Println(buf[:n], utf8.RuneLen('€'), utf8.RuneLen(-1))
	fmt.Println(string(utf8.AppendRune([]byte("x"), 'ü')), utf8.RuneStart(0x80), utf8.FullRune([]byte{0xe2, 0x82}))
	fmt.Println(unicode.MaxRune, utf8.UTFMax, utf8.RuneSelf)
}
