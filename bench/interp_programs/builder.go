package main

import (
	"fmt"
	"strings"
)

func main() {
	var b strings.Builder
	for i := 0; i < 6000000; i++ {
		b.WriteString("item")
		b.WriteByte(' ')
	}
	fmt.Println(b.Len())
}
