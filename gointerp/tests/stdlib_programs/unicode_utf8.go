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
