package main

import (
	"fmt"
	"sync"
)

type Shape interface{ Area() int }

type Rect struct{ w, h int }
type Sq struct{ s int }
type Grower struct{ n int }
type Unit int

func (r Rect) Area() int    { return r.w * r.h }
func (q *Sq) Area() int     { q.s++; return q.s * q.s }
func (g Grower) Area() int  { g.n *= 10; return g.n }
func (u Unit) Area() int    { return int(u) * 3 }
func (r *Rect) Scale(k int) { r.w *= k }

type Named struct{ name string }

func (n Named) Area() int { return len(n.name) }

type Loud struct{ says string }

func (l Loud) Area() int {
	fmt.Println("loud", l.says)
	return len(l.says)
}

// Interface methods called straight on slice elements, of every receiver kind.
func callsOnElements() {
	sq := &Sq{2}
	shapes := []Shape{Rect{2, 3}, sq, Grower{4}, Unit(5), Named{"abc"}, Loud{"hi"}}
	total := 0
	for round := 0; round < 3; round++ {
		for i := 0; i < len(shapes); i++ {
			total += shapes[i].Area()
		}
	}
	fmt.Println(total, sq.s, shapes[2].(Grower).n)
	// The element's value is the receiver: a value method gets a copy.
	g := shapes[2]
	fmt.Println(g.Area(), shapes[2].Area(), g.(Grower).n)
	// Two types taking turns at one call site.
	alt := []Shape{Rect{1, 1}, &Sq{1}}
	sum := 0
	for i := 0; i < 10; i++ {
		sum += alt[i&1].Area()
	}
	fmt.Println(sum)
	// Elements replaced between calls.
	for i := 0; i < 3; i++ {
		shapes[0] = Rect{i, i + 1}
		fmt.Print(shapes[0].Area(), " ")
	}
	fmt.Println()
}

// A nil element panics after the index is checked; an index out of range panics first.
func panics() {
	try := func(name string, f func()) {
		defer func() { fmt.Println(name, "recovered:", recover()) }()
		f()
	}
	shapes := []Shape{Rect{1, 2}, nil}
	try("nil", func() { fmt.Println(shapes[1].Area()) })
	try("range", func() { fmt.Println(shapes[len(shapes)].Area()) })
	var none []Shape
	try("empty", func() { fmt.Println(none[0].Area()) })
	var np *Sq
	try("nil pointer", func() { fmt.Println([]Shape{np}[0].Area()) })
}

// Calls on elements while other goroutines run and read the same slice.
func withGoroutines() {
	shapes := make([]Shape, 64)
	for i := range shapes {
		if i%2 == 0 {
			shapes[i] = Rect{i, 2}
		} else {
			shapes[i] = Unit(i)
		}
	}
	var wg sync.WaitGroup
	totals := make([]int, 4)
	for k := 0; k < 4; k++ {
		wg.Add(1)
		go func(k int) {
			defer wg.Done()
			for rep := 0; rep < 20; rep++ {
				t := 0
				for i := 0; i < len(shapes); i++ {
					t += shapes[i].Area()
				}
				totals[k] = t
			}
		}(k)
	}
	t := 0
	for i := 0; i < len(shapes); i++ {
		t += shapes[i].Area()
	}
	wg.Wait()
	fmt.Println(t, totals)
	r := &Rect{3, 4}
	rs := []*Rect{r}
	rs[0].Scale(2)
	fmt.Println(r.w, []Shape{*r}[0].Area())
}

func main() {
	callsOnElements()
	panics()
	withGoroutines()
}
