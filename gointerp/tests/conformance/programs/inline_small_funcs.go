// Small functions whose body only returns an expression: results, argument order and copies.
package main

import "fmt"

type Rect struct{ w, h int }

func (r Rect) Grow(d int) Rect { return Rect{r.w + d, r.h + d} }
func (r Rect) Area() int        { return r.w * r.h }
func (r Rect) Same() Rect       { return r }
func (r Rect) Wider(o Rect) bool { return r.w > o.w }

type Inner struct{ v int }
type Outer struct {
	Inner
	n int
}

func (o Outer) Sum() int { return o.v + o.Inner.v + o.n }

type Vec struct{ x, y float64 }

func (a Vec) Add(b Vec) Vec { return Vec{x: a.x + b.x, y: a.y + b.y} }
func (a Vec) Neg() Vec      { return Vec{-a.x, -a.y} }

var calls int

func next() int {
	calls++
	return calls
}

func ignore(x int) int        { return 7 }
func sub(a, b int) int        { return a - b }
func inc(x int) int           { return x + 1 }
func twice(x uint8) uint8     { return x << 1 }
func less(a, b string) bool   { return a < b }
func greet(s string) string   { return "hi " + s }
func boxed(x int) any         { return x }
func pass(v any) any          { return v }
func both(a, b bool) bool     { return a && !b }
func mask(x int32) int32      { return ^x &^ 0x0F }
func ratio(a, b float64) float64 { return a / b }
func avg(a, b int) int        { return (a + b) / 2 }
func mod7(x int) int          { return x % 7 }
func third(i int) float64     { return float64(i) / 3 }
func trunc(f float64) int8    { return int8(f) }

func (a Vec) Half() Vec { return Vec{a.x / 2, a.y / 2} }

func main() {
	r := Rect{1, 2}
	for i := 0; i < 3; i++ {
		r = r.Grow(i)
	}
	fmt.Println(r, r.Area(), Rect{3, 4}.Area())

	s := r.Same()
	s.w = 99
	fmt.Println(r, s, s.Wider(r), r.Wider(s))

	fmt.Println(ignore(next()), calls)
	fmt.Println(sub(next(), next()), calls)

	x := 5
	x = inc(x)
	x = inc(inc(inc(x)))
	fmt.Println(x, twice(200), twice(3))

	fmt.Println(less("a", "b"), less("b", "a"), greet("there"))
	fmt.Printf("%v %T %v %v\n", boxed(4), boxed(4), pass(nil), pass("s"))
	fmt.Println(both(true, false), both(true, true), mask(5))

	zero := 0.0
	fmt.Println(ratio(1, zero), ratio(-1, zero), avg(7, 8), avg(-7, 0), mod7(-9), mod7(9))
	fmt.Println(third(10), trunc(300.7), trunc(-2.9), Vec{3, 5}.Half())

	o := Outer{Inner{2}, 3}
	fmt.Println(o.Sum())

	v := Vec{1.5, -0.0}
	w := v.Add(v).Neg().Add(Vec{y: 1})
	fmt.Println(v, w)

	// A method value and a deferred call go through the function itself.
	area := r.Area
	r = Rect{10, 10}
	fmt.Println(area(), r.Area())
	defer fmt.Println("deferred", inc(41))
}
