package main

import (
	"fmt"
	"regexp/syntax"
	"unicode"
)

func main() {
	for _, pat := range []string{`a+b*`, `(?i)héllo`, `[a-c]|x{2,3}`, `^(\d+)-(?P<name>\w+)$`, `a(?:bc)*?`, `.`, `(?s).`, `[^\x00-\x{10FFFF}]`} {
		re, err := syntax.Parse(pat, syntax.Perl)
		if err != nil {
			fmt.Println(err)
			continue
		}
		s := re.Simplify()
		prog, err := syntax.Compile(s)
		fmt.Printf("%-22s %v op=%v caps=%d names=%q simp=%v\n", pat, re, re.Op, re.MaxCap(), re.CapNames(), s)
		if err == nil {
			prefix, complete := prog.Prefix()
			fmt.Printf("  insts=%d start=%d prefix=%q complete=%v anchor=%v\n", len(prog.Inst), prog.Start, prefix, complete, prog.StartCond())
		}
	}
	prog, _ := syntax.Compile(mustParse(`a|b`).Simplify())
	fmt.Print(prog)
	for _, bad := range []string{`a(`, `a)`, `[z-a]`, `*x`, `x**`, `\8`, `(?P<n>a)(?P<n>b)`, `a{1001}`, `\p{Nope}`, `(?z)`, `[[:word:]`, "\xff"} {
		_, err := syntax.Parse(bad, syntax.Perl)
		e, ok := err.(*syntax.Error)
		fmt.Printf("%q: %v | %v %v\n", bad, err, ok, e != nil && e.Code == syntax.ErrMissingParen)
	}
	re, _ := syntax.Parse(`abc`, syntax.Literal|syntax.FoldCase)
	fmt.Println(re, re.Flags&syntax.FoldCase != 0, re.Equal(mustParse(`(?i:abc)`)))
	re, _ = syntax.Parse(`a.b`, syntax.POSIX)
	fmt.Println(re, syntax.IsWordChar('_'), syntax.IsWordChar('é'), syntax.EmptyBeginLine|syntax.EmptyWordBoundary)
	fmt.Println(syntax.OpConcat, syntax.InstMatch, syntax.ErrTrailingBackslash)
	fold, _ := syntax.Parse(`(?i)\p{Greek}`, syntax.Perl)
	fmt.Println(len(fold.Rune), fold.Rune[len(fold.Rune)-4:])
	fold, _ = syntax.Parse(`(?i)\p{Lu}`, syntax.Perl)
	// Case folding walks whole classes: K k K (Kelvin), ι ι ͅ Ι.
	for _, c := range []rune{'K', 0x3B9, 0xDF, 0x130} {
		fmt.Printf("%U:", c)
		for f := unicode.SimpleFold(c); f != c; f = unicode.SimpleFold(f) {
			fmt.Printf(" %U", f)
		}
		fmt.Println()
	}
	fmt.Println(fold.Rune[:6], len(fold.Rune) > 300)
}

func mustParse(s string) *syntax.Regexp {
	re, err := syntax.Parse(s, syntax.Perl)
	if err != nil {
		panic(err)
	}
	return re
}
