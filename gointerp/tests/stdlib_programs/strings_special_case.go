package main

import (
	"bytes"
	"fmt"
	"reflect"
	"strings"
	"unicode"
)

// Language-specific case mappings through strings, bytes and unicode.
func main() {
	s := "Istanbul ıi İI dinç"
	fmt.Println(strings.ToUpperSpecial(unicode.TurkishCase, s))
	fmt.Println(strings.ToLowerSpecial(unicode.TurkishCase, s))
	fmt.Println(strings.ToTitleSpecial(unicode.AzeriCase, s))
	fmt.Println(strings.ToUpper(s), strings.ToLower(s))
	fmt.Printf("%s\n", bytes.ToUpperSpecial(unicode.TurkishCase, []byte(s)))
	fmt.Printf("%s\n", bytes.ToLowerSpecial(unicode.TurkishCase, []byte(s)))
	fmt.Printf("%s\n", bytes.ToTitleSpecial(unicode.TurkishCase, []byte("ǆ i")))
	fmt.Printf("%q %v\n", bytes.ToUpperSpecial(unicode.TurkishCase, nil), bytes.ToUpperSpecial(unicode.TurkishCase, nil) == nil)
	// Invalid UTF-8 becomes U+FFFD, as Map does.
	fmt.Printf("%q\n", strings.ToUpperSpecial(unicode.TurkishCase, "i\xffi"))

	// A mapping of a script's own: x and y swap cases, the rest as usual.
	swap := unicode.SpecialCase{
		unicode.CaseRange{Lo: 'x', Hi: 'y', Delta: [unicode.MaxCase]rune{'X' - 'x', 0, 'X' - 'x'}},
		unicode.CaseRange{Lo: 0x100, Hi: 0x105, Delta: [unicode.MaxCase]rune{unicode.UpperLower, unicode.UpperLower, unicode.UpperLower}},
	}
	fmt.Println(strings.ToUpperSpecial(swap, "xyz abc"), swap.ToLower('Y'), swap.ToUpper(0x101), swap.ToLower(0x102))
	fmt.Println(unicode.TurkishCase.ToUpper('i') == 'İ', unicode.TurkishCase.ToLower('I') == 'ı', unicode.TurkishCase.ToTitle('ß'))

	fmt.Printf("%T %T %d\n", unicode.TurkishCase, unicode.CaseRanges[0], len(unicode.TurkishCase))
	t := reflect.TypeOf(unicode.TurkishCase)
	fmt.Println(t.Name(), t.PkgPath(), t.Kind(), t.Elem().Name(), t.Elem().PkgPath(), t.Elem().Field(2).Type)
	fmt.Printf("%+v\n", unicode.TurkishCase[0])
	var f func(unicode.SpecialCase, string) string = strings.ToLowerSpecial
	fmt.Println(f(unicode.TurkishCase, "TITLE"))
}
