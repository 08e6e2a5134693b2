package main

import (
	"fmt"
	"strings"
	"unicode/utf8"
)

type doc struct {
	title string
	strings.Builder
}

type holder struct {
	b *strings.Builder
}

var calls []string

func arg(s string) string {
	calls = append(calls, s)
	return s
}

func builder(name string, b *strings.Builder) *strings.Builder {
	calls = append(calls, name)
	return b
}

func writeNil() (err error) {
	defer func() {
		if r := recover(); r != nil {
			err = fmt.Errorf("recovered: %v", r)
		}
	}()
	var b *strings.Builder
	n := 7
	n, err = b.WriteString("x")
	fmt.Println("not reached", n)
	return err
}

func main() {
	var b strings.Builder
	n, err := b.WriteString("héllo")
	fmt.Println(n, err)
	err = b.WriteByte('!')
	fmt.Println(err, b.Len())
	n, err = b.WriteRune('→')
	fmt.Println(n, err)
	n, err = b.WriteRune(utf8.MaxRune + 1)
	fmt.Println(n, err, b.String())
	n, err = b.Write([]byte("ab"))
	fmt.Println(n, err, b.Len())
	if k, _ := b.WriteString(""); k == 0 {
		fmt.Println("empty write", b.Len())
	}

	// Operands are evaluated once, in order, before the write.
	var c strings.Builder
	builder("first", &c).WriteString(arg("second"))
	fmt.Println(calls, c.String())

	// Promoted through an embedded field, and through a pointer field.
	d := doc{title: "t"}
	d.WriteString("body")
	d.WriteByte('.')
	fmt.Println(d.title, d.String(), d.Len())
	h := holder{b: &c}
	h.b.WriteString("+more")
	fmt.Println(c.String())

	// Method values and deferred calls still call the method.
	w := c.WriteString
	fmt.Println(w("!"))
	func() {
		defer c.WriteString("[deferred]")
	}()
	fmt.Println(c.String())

	fmt.Println(writeNil())
	parts := make([]string, 0, 3)
	for i := 0; i < 3; i++ {
		var s strings.Builder
		for j := 0; j <= i; j++ {
			s.WriteByte(byte('a' + j))
		}
		parts = append(parts, s.String())
	}
	fmt.Println(parts)
}
