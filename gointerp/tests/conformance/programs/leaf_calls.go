package main

import (
	"fmt"
	"sort"
	"sync"
)

// Small functions that call nothing: the interpreter may run them without a frame.

func add(a, b int) int         { return a + b }
func divmod(a, b int) (int, int) { return a / b, a % b }
func swap3(a, b, c float64) (float64, float64, float64) { return c, b, a }
func clampIndex(xs []int, i int) int { return xs[i] }
func sumTo(n int) int {
	s := 0
	for i := 0; i < n; i++ {
		s += i
	}
	return s
}
func nothing() {}

type point struct{ x, y int }

func (p point) dot(q point) int { return p.x*q.x + p.y*q.y }

// Methods called through an interface: the body only reads its receiver.
type shape interface{ area() int }
type rect struct{ w, h int }
type square struct{ s int }

func (r rect) area() int     { return r.w * r.h }
func (q *square) area() int  { return q.s * q.s }
func (r rect) ratio() int    { return r.w / r.h }

func safeRatio(s interface{ ratio() int }) (v int, err error) {
	defer func() {
		if r := recover(); r != nil {
			err = fmt.Errorf("recovered: %v", r)
		}
	}()
	return s.ratio(), nil
}

func safeDiv(a, b int) (q int, err error) {
	defer func() {
		if r := recover(); r != nil {
			err = fmt.Errorf("recovered: %v", r)
		}
	}()
	q = 7
	q = add(q, a/b) // the panic happens in this frame, after a leaf call
	return q, nil
}

func safeIndex(xs []int, i int) (v int, err error) {
	defer func() {
		if r := recover(); r != nil {
			err = fmt.Errorf("recovered: %v", r)
		}
	}()
	v = -1
	v = clampIndex(xs, i) // the panic happens inside the leaf
	return v, nil
}

func divLeaf(a, b int) int { return a / b }

func safeLeafDiv(a, b int) (r int) {
	defer func() {
		if recover() != nil {
			r = -99
		}
	}()
	return divLeaf(a, b) + 1
}

func main() {
	t := 0
	for i := 0; i < 1000; i++ {
		t = add(t, i&7)
	}
	fmt.Println("add:", t)

	q, r := divmod(17, 5)
	fmt.Println("divmod:", q, r)
	a, b, c := swap3(1.5, 2.5, 3.5)
	fmt.Println("swap3:", a, b, c)
	fmt.Println("sumTo:", sumTo(100), sumTo(0))
	nothing()

	// A closure over a captured counter, called in a loop and through a variable.
	counter := 0
	inc := func(d int) int { counter += d; return counter }
	for i := 0; i < 10; i++ {
		inc(i)
	}
	fmt.Println("closure:", counter, inc(0))

	// Leaf calls nested in argument lists of other calls.
	fmt.Println("nested:", add(add(1, 2), add(3, add(4, 5))))

	// Methods.
	p := point{1, 2}
	fmt.Println("dot:", p.dot(point{3, 4}))

	shapes := []shape{rect{2, 3}, &square{4}}
	area := 0
	for i := 0; i < 1000; i++ {
		area += shapes[i&1].area()
	}
	fmt.Println("interface methods:", area)
	fmt.Println(safeRatio(rect{6, 3}))
	fmt.Println(safeRatio(rect{6, 0}))
	m := rect{5, 5}.area
	fmt.Println("method value:", m())

	// Panics inside leaves unwind into the caller's deferred calls.
	fmt.Println(safeDiv(10, 2))
	fmt.Println(safeDiv(10, 0))
	fmt.Println(safeIndex([]int{1, 2, 3}, 1))
	fmt.Println(safeIndex([]int{1, 2, 3}, 5))
	fmt.Println("safeLeafDiv:", safeLeafDiv(9, 3), safeLeafDiv(9, 0))
	// The caller keeps running normally after a recovered leaf panic.
	fmt.Println("after:", add(40, 2))

	// Leaves called from library code (sort) and as goroutines.
	xs := []int{5, 2, 8, 1, 9, 3}
	less := func(i, j int) bool { return xs[i] < xs[j] }
	sort.Slice(xs, less)
	fmt.Println("sorted:", xs)

	var wg sync.WaitGroup
	results := make([]int, 4)
	for g := 0; g < 4; g++ {
		wg.Add(1)
		go func(g int) {
			defer wg.Done()
			results[g] = sumTo(g * 10)
		}(g)
	}
	wg.Wait()
	fmt.Println("goroutines:", results)

	// A leaf as a function value passed around, and deferred.
	f := add
	fmt.Println("value:", f(20, 22))
	defer fmt.Println("deferred leaf result:", add(1, 1))
	defer nothing()
}
