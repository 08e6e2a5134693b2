package main

import "fmt"

// Methods declared on an embedding type hide the embedded field's methods of the same
// name, whether the type is first mentioned before or after those declarations.

type Namer interface{ Name() string }

type Sizer interface{ Size() (int, string) }

func describe(v interface{}) string {
	s := ""
	if n, ok := v.(Namer); ok {
		s += n.Name()
	}
	if z, ok := v.(Sizer); ok {
		n, from := z.Size()
		s += fmt.Sprintf(" %d/%s", n, from)
	}
	return s
}

// Mentioned (converted to an interface) before its methods below are declared.
var early = []interface{}{Outer{Inner{1}, 2}, &Outer{Inner{3}, 4}, Deep{Outer{Inner{5}, 6}}, PtrOuter{&Inner{7}}}

type Inner struct{ A int }

func (i Inner) Name() string         { return "inner" }
func (i Inner) Size() (int, string)  { return i.A, "inner" }
func (i *Inner) Reset()              { i.A = 0 }
func (i Inner) Only() string         { return "only inner" }

type Outer struct {
	Inner
	B int
}

func (o Outer) Name() string        { return "outer" }
func (o *Outer) Size() (int, string) { return o.B, "outer" }

type Deep struct{ Outer }

func (d Deep) Name() string { return "deep" }

type PtrOuter struct{ *Inner }

func (p PtrOuter) Size() (int, string) { return -1, "ptrouter" }

func main() {
	for _, v := range early {
		fmt.Printf("%T: %s\n", v, describe(v))
	}
	o := Outer{Inner{10}, 20}
	fmt.Println(o.Name(), o.Inner.Name(), o.Only())
	fmt.Println(o.Size())
	var s Sizer = &o
	fmt.Println(s.Size())
	d := &Deep{o}
	s = d
	fmt.Println(d.Name(), d.Outer.Name(), describe(d))
	fmt.Println(s.Size())
	var n Namer = d.Outer
	fmt.Println(n.Name())
}
