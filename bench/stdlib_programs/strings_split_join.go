// strings and bytes splitting and joining.
package main

import (
	"bytes"
	"fmt"
	"strings"
)

func main() {
	fields := make([]string, 200)
	for i := range fields {
		fields[i] = fmt.Sprintf("field%d", i)
	}
	line := strings.Join(fields, ",")
	total := 0
	for i := 0; i < 20000; i++ {
		parts := strings.Split(line, ",")
		total += len(strings.Join(parts, ";"))
		total += len(strings.Fields(line[:200]))
	}
	bline := []byte(line)
	sep := []byte(",")
	for i := 0; i < 5000; i++ {
		parts := bytes.Split(bline, sep)
		total += len(bytes.Join(parts, []byte(";")))
	}
	fmt.Println(total)
}
