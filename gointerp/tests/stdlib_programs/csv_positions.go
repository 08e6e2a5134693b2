// CSV reading state as Go keeps it: FieldPos, InputOffset, ReuseRecord, ParseError lines and
// columns over several lines, long lines, readers that hand out a few bytes at a time or fail.
package main

import (
	"encoding/csv"
	"errors"
	"fmt"
	"io"
	"strings"
	"testing/iotest"
)

func dump(name string, r *csv.Reader) {
	for {
		rec, err := r.Read()
		if err == io.EOF {
			fmt.Printf("%s: EOF offset=%d\n", name, r.InputOffset())
			return
		}
		var pos []string
		shown := make([]string, len(rec))
		for i, f := range rec {
			shown[i] = f
			if len(f) > 20 {
				shown[i] = fmt.Sprintf("<%d bytes>", len(f))
			}
		}
		for i := range rec {
			line, col := r.FieldPos(i)
			pos = append(pos, fmt.Sprintf("%d:%d", line, col))
		}
		fmt.Printf("%s: %q at %v offset=%d", name, shown, pos, r.InputOffset())
		if err != nil {
			fmt.Printf(" err=%v", err)
			var pe *csv.ParseError
			if errors.As(err, &pe) {
				fmt.Printf(" (start %d line %d col %d)", pe.StartLine, pe.Line, pe.Column)
			}
			fmt.Println()
			if pe == nil || pe.Err != csv.ErrFieldCount {
				return
			}
			continue
		}
		fmt.Println()
	}
}

func main() {
	text := "#c\n\na,\"b\"\"x\",c\r\n\n\"multi\nline\",\"q\r\nr\",z\n  sp , \"t\" ,u\nlast,\"x\"\n"
	dump("plain", csv.NewReader(strings.NewReader(text)))
	r := csv.NewReader(strings.NewReader(text))
	r.Comment = '#'
	dump("comment", r)
	r = csv.NewReader(iotest.OneByteReader(strings.NewReader(text)))
	r.TrimLeadingSpace = true
	dump("trim one byte", r)
	r = csv.NewReader(iotest.HalfReader(strings.NewReader(text)))
	r.FieldsPerRecord = -1
	dump("half", r)

	// Errors: bare quote, extraneous quote, quote left open, field count.
	dump("bare", csv.NewReader(strings.NewReader("a,b\nc,d\"e\n")))
	dump("extraneous", csv.NewReader(strings.NewReader("x\n\"ab\nc\"d,e\n")))
	dump("open", csv.NewReader(strings.NewReader("x\n\"ab\ncd")))
	dump("count", csv.NewReader(strings.NewReader("a,b\nc\nd,e\n")))
	lazy := csv.NewReader(strings.NewReader("a\"b,\"c\"d\",e\n"))
	lazy.LazyQuotes = true
	dump("lazy", lazy)

	// EOF without a newline, a lone carriage return at the end, a comment at the end.
	dump("no newline", csv.NewReader(strings.NewReader("a,b\nc,d")))
	dump("cr at end", csv.NewReader(strings.NewReader("a,b\r")))
	r = csv.NewReader(strings.NewReader("a,b\n#end"))
	r.Comment = '#'
	dump("comment at end", r)

	// Lines longer than any buffer, and many records across buffer edges.
	long := strings.Repeat("x", 10000)
	dump("long", csv.NewReader(strings.NewReader(long+","+long[:5]+"\n\""+long[:3]+"\"\n")))
	var b strings.Builder
	for i := 0; i < 3000; i++ {
		fmt.Fprintf(&b, "%d,\"f%d\r\n\",%s\r\n", i, i, strings.Repeat("y", i%37))
	}
	r = csv.NewReader(strings.NewReader(b.String()))
	n, sum := 0, 0
	for {
		rec, err := r.Read()
		if err != nil {
			fmt.Println("many:", n, sum, err, r.InputOffset())
			break
		}
		n++
		sum += len(rec[1]) + len(rec[2])
		if n == 2999 {
			line, col := r.FieldPos(2)
			fmt.Println("many pos:", line, col)
		}
	}

	// ReuseRecord hands back the same slice when it is large enough.
	r = csv.NewReader(strings.NewReader("a,b,c\nd,e,f\ng,h\n"))
	r.ReuseRecord = true
	r.FieldsPerRecord = -1
	first, _ := r.Read()
	second, _ := r.Read()
	third, _ := r.Read()
	fmt.Println("reuse:", first, second, third, &first[0] == &second[0], len(third), cap(third))
	r = csv.NewReader(strings.NewReader("a,b,c\nd,e,f\n"))
	first, _ = r.Read()
	second, _ = r.Read()
	fmt.Println("no reuse:", first, second, &first[0] == &second[0])

	// A reader that fails after some text: the records before, then its error.
	failing := io.MultiReader(strings.NewReader("a,b\nc,d\ne,"), iotest.ErrReader(errors.New("disk gone")))
	dump("failing", csv.NewReader(failing))
	all, err := csv.NewReader(strings.NewReader("a,b\n\"c\nd\",e\n")).ReadAll()
	fmt.Printf("ReadAll: %q %v\n", all, err)

	// FieldPos outside the record panics.
	defer func() { fmt.Println("recovered:", recover()) }()
	r = csv.NewReader(strings.NewReader("a,b\n"))
	r.Read()
	r.FieldPos(2)
}
