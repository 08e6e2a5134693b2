package main

import (
	"errors"
	"fmt"
	"sort"
)

// Methods that only read a record receiver, reached every way a receiver can arrive,
// and counted loops in their usual shapes.

type Rect struct{ w, h int }

func (r Rect) Area() int          { return r.w * r.h }
func (r Rect) Same() Rect         { return r }
func (r Rect) Grow(d int) Rect    { return Rect{r.w + d, r.h + d} }
func (r Rect) String() string     { return fmt.Sprintf("%dx%d", r.w, r.h) }
func (r Rect) Div(d int) int      { return r.w / d }
func (r Rect) Labelled() string   { return "rect " + r.String() }
func (r Rect) Pair() (Rect, bool) { return r, r.w > r.h }
func (r Rect) Reset() int {
	n, r := 1, Rect{5, 5}
	return n + r.Area()
}

type Shape interface{ Area() int }

type Counter struct{ n int }

func (c *Counter) Add(d int) int     { c.n += d; return c.n }
func (c *Counter) Swap(o *Counter) int { c = o; return c.n }
func (c *Counter) IsNil() bool       { return c == nil }

type Holder struct {
	inner Rect
	name  string
}

func (h Holder) Describe() string { return h.name + ":" + h.inner.String() }

var global = Rect{7, 8}

func areaOf(s Shape) int { return s.Area() }

func safeDiv(r Rect, d int) (q int, err error) {
	defer func() {
		if p := recover(); p != nil {
			err = errors.New(fmt.Sprint(p))
		}
	}()
	return r.Div(d), nil
}

func main() {
	r := Rect{2, 3}
	p := &Rect{4, 5}
	h := Holder{Rect{1, 9}, "h"}

	// Direct calls on variables, pointers, fields, globals and call results.
	fmt.Println(r.Area(), p.Area(), h.inner.Area(), global.Area(), r.Grow(1).Area())
	s := r.Same()
	s.w = 100
	fmt.Println(r, s, r.Same() == r)
	q, ok := r.Pair()
	fmt.Println(q, ok, r.Reset(), r.Reset(), r)

	// Pointer methods called directly: on a pointer, on an addressable record, on nil,
	// and one that points its receiver variable elsewhere.
	var ctr Counter
	pc := &ctr
	fmt.Println(ctr.Add(2), pc.Add(3), (&ctr).Add(1), pc.Swap(&Counter{7}), ctr.n, pc.n)
	var nilc *Counter
	fmt.Println(nilc.IsNil(), pc.IsNil())

	// Method values, method expressions, interfaces, fmt calling String.
	f := r.Area
	r = Rect{10, 10}
	g := Rect.Area
	fmt.Println(f(), g(r), areaOf(r), areaOf(p), fmt.Sprint(r), r.Labelled(), h.Describe())

	// go and defer with a lent-receiver method.
	done := make(chan int)
	go func(x Rect) { done <- x.Area() }(r)
	fmt.Println(<-done)
	func() {
		defer fmt.Println("deferred", r.Area())
		r = Rect{1, 1}
	}()

	// The method itself deferred and started as a goroutine: its receiver is copied then.
	func() {
		defer r.Area()
		defer fmt.Println("deferred calls of", r.Labelled())
		r = Rect{2, 2}
	}()
	ran := make(chan int)
	go func() { ran <- r.Area() }()
	fmt.Println(<-ran)

	// A panic inside such a method, recovered by the caller.
	fmt.Println(safeDiv(Rect{9, 1}, 3))
	fmt.Println(safeDiv(Rect{9, 1}, 0))

	// Receivers through a slice of records that is replaced while calls go on.
	rs := []Rect{{1, 2}, {3, 4}, {5, 6}}
	total := 0
	for i := 0; i < len(rs); i++ {
		total += rs[i].Area()
		rs = append(rs[:0:0], rs...)
	}
	fmt.Println(total)

	// Counted loops: break, continue, a bound changed in the body, constants on either side.
	n := 5
	sum := 0
	for i := 0; i < n; i++ {
		if i == 1 {
			continue
		}
		if i == 3 {
			n = 4
		}
		sum += i
	}
	fmt.Println(sum, n)
	for i := 0; i < 1000; i++ {
		if 500 < i {
			fmt.Println("broke at", i)
			break
		}
	}
	cnt := 0
	for i := -3; i < -1; i++ {
		cnt++
	}
	for i := 10; 0 <= i; i -= 3 {
		cnt += i
	}
	fmt.Println(cnt)
	var last int
	for last = 0; last < 3; last++ {
	}
	fmt.Println(last)
	for i := 0; i < 10; i++ {
		skip := func() { i++ }
		if i%3 == 0 {
			skip()
		}
		fmt.Print(i, " ")
	}
	fmt.Println()

	// Arithmetic with constant operands.
	x, u := -37, uint(37)
	fmt.Println(x&7, x*3, x<<2, x>>2, u>>2, u&^4, x*-2, x&-8, u<<63>>63)

	// Sorting with a method call in the comparison.
	byArea := []Rect{{3, 3}, {1, 1}, {2, 2}}
	sort.Slice(byArea, func(i, j int) bool { return byArea[i].Area() < byArea[j].Area() })
	fmt.Println(byArea)
}
