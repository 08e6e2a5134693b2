// encoding/csv reading of a generated table.
package main

import (
	"encoding/csv"
	"fmt"
	"io"
	"strings"
)

func main() {
	var b strings.Builder
	b.WriteString("id,name,city,amount,note\n")
	for i := 0; i < 100000; i++ {
		fmt.Fprintf(&b, "%d,name %d,city%d,%d.%02d,\"quoted, with comma\"\n", i, i, i%50, i, i%100)
	}
	text := b.String()
	fields := 0
	for round := 0; round < 3; round++ {
		r := csv.NewReader(strings.NewReader(text))
		for {
			rec, err := r.Read()
			if err == io.EOF {
				break
			}
			if err != nil {
				panic(err)
			}
			fields += len(rec)
		}
	}
	fmt.Println(fields)
}
