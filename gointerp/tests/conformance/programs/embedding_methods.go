package main

import (
	"fmt"
	"strings"
)

type Inner struct{ n int }

func (i Inner) Val() int     { return i.n }
func (i *Inner) Ptr() int    { i.n++; return i.n }
func (i Inner) Name() string { return fmt.Sprint("inner", i.n) }

type ByValue struct{ Inner }
type ByPtr struct{ *Inner }
type Deep struct{ ByPtr }
type DeepVal struct{ ByValue }

type Valuer interface{ Val() int }

func main() {
	promotedThroughInterfacesAndGenerics()
	v := ByValue{Inner{1}}
	p := ByPtr{&Inner{10}}

	// Method expressions through embedding.
	fmt.Println(ByValue.Val(v), (*ByValue).Val(&v), (*ByValue).Ptr(&v), v.n)
	fmt.Println(ByPtr.Val(p), ByPtr.Ptr(p), (*ByPtr).Ptr(&p), p.n)
	d := Deep{p}
	fmt.Println(Deep.Val(d), Deep.Ptr(d), (*Deep).Name(&d))
	dv := DeepVal{v}
	fmt.Println(DeepVal.Val(dv), (*DeepVal).Ptr(&dv), dv.n)

	// Method values bind the receiver when evaluated.
	f := v.Val
	g := v.Ptr
	v.n = 100
	fmt.Println(f(), g(), v.n)
	h := p.Val
	k := p.Ptr
	p.Inner.n = 50
	fmt.Println(h(), k(), p.n)
	dp := &d
	m := dp.Val
	n := dp.Ptr
	fmt.Println(m(), n(), d.n)

	// Through interfaces.
	var x Valuer = v
	var y Valuer = p
	var z Valuer = &dv
	fmt.Println(x.Val(), y.Val(), z.Val())
	vf := Valuer.Val
	fmt.Println(vf(v), vf(&d))

	// Nil embedded pointer: the method value panics when made for a value method.
	defer func() { fmt.Println("recovered:", recover()) }()
	var np ByPtr
	pf := np.Ptr
	fmt.Println("made pointer-method value")
	_ = pf
	vv := np.Val
	fmt.Println("not reached", vv)
}

type Namer interface{ Name() string }

type N struct{ s string }

func (n N) Name() string   { return n.s }
func (n *N) Set(s string)  { n.s = s }

type WithIface struct{ Namer }
type WithPtrIface struct {
	*WithIface
	extra int
}

type Builder struct{ *strings.Builder }

type G[T any] struct{ v T }

func (g G[T]) Get() T      { return g.v }
func (g *G[T]) Put(v T)    { g.v = v }

type HasG struct{ G[int] }
type HasPG struct{ *G[string] }

type Level1 struct{ N }
type Level2 struct{ *Level1 }
type Level3 struct{ Level2 }

func promotedThroughInterfacesAndGenerics() {
	w := WithIface{N{"a"}}
	fmt.Println(WithIface.Name(w), (*WithIface).Name(&w))
	nf := w.Name
	w.Namer = N{"b"}
	fmt.Println(nf(), w.Name())
	wp := WithPtrIface{&w, 1}
	fmt.Println(WithPtrIface.Name(wp), wp.Name())

	b := Builder{&strings.Builder{}}
	ws := b.WriteString
	ws("hello ")
	Builder.WriteString(b, "world")
	fmt.Println(b.String(), (*Builder).Len(&b))

	h := HasG{G[int]{3}}
	fmt.Println(HasG.Get(h), (*HasG).Get(&h))
	(*HasG).Put(&h, 4)
	put := h.Put
	put(5)
	fmt.Println(h.Get(), h.v)
	hp := HasPG{&G[string]{"x"}}
	HasPG.Put(hp, "y")
	get := hp.Get
	hp.Put("z")
	fmt.Println(get(), hp.Get())

	l3 := Level3{Level2{&Level1{N{"deep"}}}}
	set := l3.Set
	set("changed")
	fmt.Println(l3.Name(), Level3.Name(l3), (*Level3).Name(&l3))
	Level3.Set(l3, "via expr")
	fmt.Println(l3.s)
	fs := []func() string{l3.Name, l3.Level2.Name, l3.Level1.N.Name}
	l3.s = "after"
	for _, f := range fs {
		fmt.Print(f(), " ")
	}
	fmt.Println()
	var i interface{ Set(string) } = l3
	i.Set("iface")
	fmt.Println(l3.Name())
	fmt.Printf("%T %T\n", Level3.Set, (*Level3).Name)
}
