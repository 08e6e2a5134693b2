package main

import "fmt"

// A record assigned from a literal or an inlined method result may reuse the variable's
// own storage; every other holder of the old value must still see the old value.

type Rect struct{ w, h int }

func (r Rect) Grow(d int) Rect { return Rect{r.w + d, r.h + d} }
func (r Rect) Flip() Rect      { return Rect{h: r.w, w: r.h} }
func (r Rect) OnlyH() Rect     { return Rect{h: r.w} }
func (r Rect) Area() int       { return r.w * r.h }

type Shape interface{ Area() int }

func main() {
	r := Rect{1, 2}
	copied := r
	var asIface Shape = r
	slice := []Rect{r}
	m := map[string]Rect{"r": r}
	ch := make(chan Rect, 1)
	ch <- r
	bound := r.Area
	defer fmt.Println("deferred", r)
	r = r.Grow(1)
	fmt.Println(r, copied, asIface, slice, m, <-ch, bound())

	r = r.Flip()
	fmt.Println(r)
	r = r.OnlyH()
	fmt.Println(r)
	r = Rect{r.h, r.w + 5}
	fmt.Println(r)

	var kept []Rect
	for i := 0; i < 3; i++ {
		r = r.Grow(i)
		kept = append(kept, r)
	}
	fmt.Println(kept, r)

	// With its address taken, the variable keeps its storage and the pointer sees each value.
	q := Rect{7, 8}
	p := &q
	q = q.Grow(1)
	q = Rect{q.h, q.w}
	fmt.Println(q, *p, p == &q)

	// A captured variable: the closure sees each new value.
	c := Rect{1, 1}
	get := func() Rect { return c }
	c = c.Grow(4)
	fmt.Println(get(), c)

	// Values handed to a goroutine are copies.
	done := make(chan Rect)
	g := Rect{2, 2}
	go func(v Rect) { done <- v }(g)
	g = g.Grow(100)
	fmt.Println(<-done, g)

	// A method result compared and printed while the variable changes.
	a := Rect{3, 3}
	before := a
	a = a.Grow(0)
	fmt.Println(a == before, a.Area(), fmt.Sprintf("%+v %v", a, asIface))
}
