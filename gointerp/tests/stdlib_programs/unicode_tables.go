package main

import (
	"fmt"
	"sort"
	"strings"
	"unicode"
)

func main() {
	for _, r := range []rune{'a', 'Z', '5', '٣', '中', 'λ', 'Ж', ' ', '\u00a0', '!', '€', '\u0301', '😀', 'ǅ', '\U00010400', 0x10FFFF} {
		fmt.Printf("%U %v %v %v %v %v %v %v %v\n", r, unicode.In(r, unicode.Latin, unicode.Greek), unicode.Is(unicode.Han, r),
			unicode.Is(unicode.Cyrillic, r), unicode.Is(unicode.Lu, r), unicode.Is(unicode.Nd, r),
			unicode.In(r, unicode.P, unicode.S), unicode.Is(unicode.White_Space, r), unicode.IsOneOf(unicode.GraphicRanges, r))
	}
	fmt.Println(unicode.Is(unicode.Letter, 'x'), unicode.Is(unicode.Mark, '\u0301'), unicode.Is(unicode.Zs, ' '),
		unicode.Is(unicode.Title, 'ǅ'), unicode.Is(unicode.Other, '\x00'), unicode.Is(unicode.Hex_Digit, 'F'),
		unicode.Is(unicode.Arabic, 'ع'), unicode.Is(unicode.Common, '1'), unicode.Is(unicode.Inherited, '\u0301'))
	fmt.Println(unicode.Upper == unicode.Lu, unicode.Digit == unicode.Nd, len(unicode.PrintRanges), len(unicode.GraphicRanges))
	for _, name := range []string{"Lu", "Nd", "Zs", "Cc"} {
		t := unicode.Categories[name]
		fmt.Println(name, t.LatinOffset, t.R16[0], len(t.R32) > 0)
		fmt.Println(name, cap(t.R16) == len(t.R16), cap(t.R32) == len(t.R32), t.R32 == nil)
	}
	var names []string
	for name := range unicode.Scripts {
		if strings.HasPrefix(name, "G") {
			names = append(names, name)
		}
	}
	sort.Strings(names)
	fmt.Println(names, unicode.Properties["Dash"] == unicode.Dash, unicode.Scripts["Latin"] == unicode.Latin)

	count := 0
	for r := rune(0); r < 0x3000; r++ {
		if unicode.Is(unicode.L, r) != unicode.IsLetter(r) || unicode.Is(unicode.Lu, r) != unicode.IsUpper(r) {
			count++
		}
	}
	fmt.Println("letter mismatches below U+3000:", count)

	// Turkish case mappings.
	for _, r := range []rune{'i', 'I', 'İ', 'ı', 'a'} {
		fmt.Printf("%c %c %c %c | ", r, unicode.TurkishCase.ToUpper(r), unicode.TurkishCase.ToLower(r), unicode.TurkishCase.ToTitle(r))
	}
	fmt.Println()
	fmt.Println(strings.Map(unicode.TurkishCase.ToUpper, "istanbul ılık"), strings.Map(unicode.TurkishCase.ToLower, "İSTANBUL IŞIK"))
	custom := unicode.SpecialCase{unicode.CaseRange{Lo: 'a', Hi: 'c', Delta: [unicode.MaxCase]rune{2, 0, 2}}}
	fmt.Println(strings.Map(custom.ToUpper, "abcd"), strings.Map(custom.ToTitle, "xab"))
	found := 0
	for _, cr := range unicode.CaseRanges {
		if rune(cr.Lo) <= 'a' && 'a' <= rune(cr.Hi) {
			found++
		}
	}
	fmt.Println(found)
}
