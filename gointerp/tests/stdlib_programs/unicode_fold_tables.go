package main

import (
	"fmt"
	"sort"
	"unicode"
)

// The folding tables hold what case folding adds to a category or script.
func main() {
	for _, m := range []map[string]*unicode.RangeTable{unicode.FoldCategory, unicode.FoldScript} {
		var names []string
		for name := range m {
			names = append(names, name)
		}
		sort.Strings(names)
		fmt.Println(names)
	}
	cases := []struct {
		table string
		m     map[string]*unicode.RangeTable
		r     rune
	}{
		{"Lu", unicode.FoldCategory, 'a'},
		{"Lu", unicode.FoldCategory, 'A'},
		{"Lu", unicode.FoldCategory, 'ǅ'},
		{"Ll", unicode.FoldCategory, 'K'},
		{"Lu", unicode.FoldCategory, '\u212a'},
		{"Lt", unicode.FoldCategory, 'ǆ'},
		{"L", unicode.FoldCategory, 'ͅ'},
		{"Mn", unicode.FoldCategory, 'ι'},
		{"Greek", unicode.FoldScript, 'µ'},
		{"Greek", unicode.FoldScript, 'ͅ'},
		{"Common", unicode.FoldScript, 'μ'},
		{"Inherited", unicode.FoldScript, 'Ι'},
		{"Inherited", unicode.FoldScript, 'x'},
	}
	for _, c := range cases {
		fmt.Printf("%s %q %v\n", c.table, c.r, unicode.Is(c.m[c.table], c.r))
	}
	// A case-insensitive class of a category is the category with its fold table.
	upper := func(r rune) bool { return unicode.In(r, unicode.Lu, unicode.FoldCategory["Lu"]) }
	fmt.Println(upper('q'), upper('Q'), upper('1'))
	fmt.Println(unicode.Version != "")
}
