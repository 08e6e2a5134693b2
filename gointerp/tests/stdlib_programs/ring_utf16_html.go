package main

import (
	"container/ring"
	"fmt"
	"html"
	"unicode/utf16"
)

func main() {
	r := ring.New(5)
	for i := 0; i < r.Len(); i++ {
		r.Value = i
		r = r.Next()
	}
	r.Do(func(v any) { fmt.Print(v, " ") })
	fmt.Println()
	r = r.Move(2)
	removed := r.Unlink(2)
	fmt.Println(r.Len(), removed.Len(), r.Value, removed.Value)
	s := ring.New(2)
	s.Value, s.Next().Value = "a", "b"
	r.Link(s)
	r.Do(func(v any) { fmt.Print(v, " ") })
	fmt.Println(r.Prev().Value, r.Move(-4).Value)
	var z ring.Ring
	fmt.Println(z.Len(), z.Next() == &z, ring.New(0) == nil, (*ring.Ring)(nil).Len())

	u := utf16.Encode([]rune("héllo, 世界 😀"))
	fmt.Println(u)
	fmt.Println(string(utf16.Decode(u)), string(utf16.Decode([]uint16{0xd83d, 0x41, 0xde00})))
	r1, r2 := utf16.EncodeRune('😀')
	fmt.Printf("%x %x %c %v %v\n", r1, r2, utf16.DecodeRune(r1, r2), utf16.IsSurrogate(r1), utf16.IsSurrogate('a'))
	fmt.Println(utf16.EncodeRune('a'))
	fmt.Println(utf16.Encode([]rune{0xd800, 0x110000, -1}))

	e := html.EscapeString(`<a href="x?y=1&z='2'">Tom & Jerry</a>`)
	fmt.Println(e)
	fmt.Println(html.UnescapeString(e))
	for _, s := range []string{"&lt;b&gt;", "&amp;amp;", "&copy 2024", "&#65;&#x42;&#X43;", "&#128512;", "&#0;", "&#x80;", "&nosuch;", "& alone", "&eacute;t&eacute;", "&notit;", "&#;", "caf&eacute", "&hellip;&mdash;"} {
		fmt.Printf("%q -> %q\n", s, html.UnescapeString(s))
	}
}
