// CSV records at the edges: quotes, escaped quotes, fields over several lines, bare
// quotes, lazy quotes, other separators, CRLF, comments, field counts and EOF without newline.
package main

import (
	"bufio"
	"encoding/csv"
	"fmt"
	"strings"
)

func readAll(name, text string, setup func(r *csv.Reader)) {
	r := csv.NewReader(strings.NewReader(text))
	if setup != nil {
		setup(r)
	}
	for {
		rec, err := r.Read()
		if err != nil {
			fmt.Printf("%s: %q err=%v\n", name, rec, err)
			return
		}
		fmt.Printf("%s: %q\n", name, rec)
	}
}

func main() {
	readAll("plain", "a,b,c\n1,2,3\n", nil)
	readAll("empty fields", ",,\na,,\n,b,\n", nil)
	readAll("quoted", "\"a,b\",\"c\"\"d\",\"\"\n\"x\"\n", nil)
	readAll("multiline", "\"line1\nline2\",z\nnext,row\n", nil)
	readAll("bare quote", "a,b\"c,d\n", nil)
	readAll("bad quote", "\"abc\"x,d\n", nil)
	readAll("lazy", "a,b\"c,d\n\"abc\"x,d\n", func(r *csv.Reader) { r.LazyQuotes = true })
	readAll("semicolon", "a;b;\"c;d\"\n", func(r *csv.Reader) { r.Comma = ';' })
	readAll("rune comma", "a∑b∑\"c∑d\"\n", func(r *csv.Reader) { r.Comma = '∑' })
	readAll("crlf", "a,b\r\n\"c\r\nd\",e\r\n", nil)
	readAll("comments", "#x\na,b\n\n#y\nc,d\n", func(r *csv.Reader) { r.Comment = '#' })
	readAll("count", "a,b\nc\n", nil)
	readAll("any count", "a,b\nc\n", func(r *csv.Reader) { r.FieldsPerRecord = -1 })
	readAll("no newline", "a,b\nc,\"d\"", nil)
	readAll("unterminated", "a,\"b\nc", nil)
	readAll("trim", "  a,  \"b\" ,c\n", func(r *csv.Reader) { r.TrimLeadingSpace = true })
	readAll("quote then text", "\"a\"b\n", func(r *csv.Reader) { r.LazyQuotes = true })
	readAll("only quote", "\"\n", nil)
	readAll("utf8", "héllo,wörld,\"ç,ä\"\n", nil)

	br := bufio.NewReaderSize(strings.NewReader(strings.Repeat("x", 40)+"\nshort\n"+strings.Repeat("y", 30)), 16)
	for {
		s, err := br.ReadString('\n')
		fmt.Printf("%q %v\n", s, err)
		if err != nil {
			break
		}
	}
}
