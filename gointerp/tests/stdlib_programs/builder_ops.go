package main

import (
	"fmt"
	"strings"
)

func main() {
	var b strings.Builder
	fmt.Printf("%v|%d\n", b.String(), b.Len())
	b.WriteString("héllo")
	b.WriteRune('→')
	b.WriteByte('!')
	b.Write([]byte(" ok"))
	fmt.Println(b.String(), b.Len(), b.Cap() >= b.Len())
	b.Reset()
	fmt.Println(b.Len(), b.String() == "")
	var p *strings.Builder = &b
	fmt.Fprintf(p, "%03d", 7)
	fmt.Println(p.String())
	fmt.Printf("%T\n", p)
	x := []strings.Builder{{}, {}}
	x[1].WriteString("second")
	fmt.Println(x[0].Len(), x[1].String())
}
