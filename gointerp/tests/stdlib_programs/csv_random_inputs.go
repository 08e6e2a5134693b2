// Many small generated inputs of quotes, separators, line ends and comments, read with
// each reader setting: records, errors, positions and offsets as Go gives them.
package main

import (
	"encoding/csv"
	"fmt"
	"hash/crc32"
	"io"
	"strings"
)

var seed uint32 = 7

func next(n int) int {
	seed = seed*1664525 + 1013904223
	return int(seed>>8) % n
}

var pieces = []string{"a", "bc", ",", ",", "\"", "\"\"", "\n", "\r\n", "\r", " ", "#", ";", "é", "x\"y", "\"q\","}

func input() string {
	var b strings.Builder
	for n := next(14); n > 0; n-- {
		b.WriteString(pieces[next(len(pieces))])
	}
	return b.String()
}

func read(text string, mode int) string {
	r := csv.NewReader(strings.NewReader(text))
	r.LazyQuotes = mode&1 != 0
	r.TrimLeadingSpace = mode&2 != 0
	if mode&4 != 0 {
		r.Comment = '#'
	}
	if mode&8 != 0 {
		r.Comma = ';'
	}
	r.FieldsPerRecord = -1
	var out strings.Builder
	for {
		rec, err := r.Read()
		if err == io.EOF {
			fmt.Fprintf(&out, "EOF@%d", r.InputOffset())
			return out.String()
		}
		fmt.Fprintf(&out, "%q", rec)
		if err != nil {
			fmt.Fprintf(&out, " %v", err)
			return out.String()
		}
		for i := range rec {
			l, c := r.FieldPos(i)
			fmt.Fprintf(&out, " %d:%d", l, c)
		}
		fmt.Fprintf(&out, " @%d|", r.InputOffset())
	}
}

func main() {
	sums := make([]uint32, 16)
	for i := 0; i < 3000; i++ {
		text := input()
		for mode := 0; mode < 16; mode++ {
			got := read(text, mode)
			sums[mode] = crc32.Update(sums[mode], crc32.IEEETable, []byte(got))
			if i < 40 && mode%5 == 0 {
				fmt.Printf("%q mode %d: %s\n", text, mode, got)
			}
		}
	}
	fmt.Println(sums)
}
