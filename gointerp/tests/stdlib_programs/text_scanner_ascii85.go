package main

import (
	"bytes"
	"encoding/ascii85"
	"fmt"
	"strings"
	"text/scanner"
)

func main() {
	const src = `// a comment
x := 3.25e2 + 'c' - "str\n" /* block */ ident_1 0x1F 1_000 ` + "`raw`" + ` >= ! @`
	var s scanner.Scanner
	s.Init(strings.NewReader(src))
	s.Filename = "example"
	for tok := s.Scan(); tok != scanner.EOF; tok = s.Scan() {
		fmt.Printf("%s: %s %q\n", s.Position, scanner.TokenString(tok), s.TokenText())
	}

	s.Init(strings.NewReader("a // keep\n/* c */ b"))
	s.Mode = scanner.ScanIdents | scanner.ScanComments
	for tok := s.Scan(); tok != scanner.EOF; tok = s.Scan() {
		fmt.Printf("%s %q | ", scanner.TokenString(tok), s.TokenText())
	}
	fmt.Println()

	s.Init(strings.NewReader(`"unterminated  'ab' 0x 1e+`))
	errs := 0
	s.Error = func(s *scanner.Scanner, msg string) {
		errs++
		fmt.Printf("error at %s: %s\n", s.Pos(), msg)
	}
	for tok := s.Scan(); tok != scanner.EOF; tok = s.Scan() {
	}
	fmt.Println("errors:", errs, s.ErrorCount)

	s.Init(strings.NewReader("héllo\nwörld"))
	for r := s.Next(); r != scanner.EOF; r = s.Next() {
		if r == '\n' {
			fmt.Println("newline at", s.Pos())
		}
	}
	s.Init(strings.NewReader("ab"))
	fmt.Println(string(s.Peek()), string(s.Next()), string(s.Peek()))
	s.Init(strings.NewReader("a-b c"))
	s.IsIdentRune = func(ch rune, i int) bool { return ch == '-' && i > 0 || 'a' <= ch && ch <= 'z' }
	s.Whitespace = scanner.GoWhitespace
	fmt.Println(scanner.TokenString(s.Scan()), s.TokenText(), s.Scan() == scanner.Ident, s.TokenText())

	data := []byte("Man is distinguished, not only by his reason")
	enc := make([]byte, ascii85.MaxEncodedLen(len(data)))
	n := ascii85.Encode(enc, data)
	fmt.Println(string(enc[:n]))
	dec := make([]byte, len(data)+4)
	nd, ns, err := ascii85.Decode(dec, enc[:n], true)
	fmt.Println(string(dec[:nd]), ns, err)
	fmt.Println(ascii85.Decode(dec, []byte("z!!!!"), true))
	fmt.Println(ascii85.Decode(dec, []byte("9jqo~"), true))
	var buf bytes.Buffer
	w := ascii85.NewEncoder(&buf)
	w.Write([]byte{0, 0, 0, 0, 1, 2})
	w.Write([]byte("xyz"))
	w.Close()
	fmt.Println(buf.String())
	r := ascii85.NewDecoder(strings.NewReader(buf.String()))
	out := make([]byte, 32)
	m, err := r.Read(out)
	fmt.Println(out[:m], err)
	_, err = ascii85.NewDecoder(strings.NewReader("ab\x00")).Read(out)
	fmt.Println(err)
	fmt.Println(ascii85.CorruptInputError(7).Error())
}
