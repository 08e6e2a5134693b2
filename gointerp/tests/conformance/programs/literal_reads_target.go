package main

import "fmt"

// A composite literal assigned to a variable it reads: the old value is read in full first.

type S struct {
	a, b string
	n    []int
}

type Big struct{ a, b, c, d, e, f, g, h, i int }

func main() {
	s := S{"x", "y", []int{1}}
	s = S{s.b, s.a, append(s.n, 2)}
	fmt.Println(s)
	s = S{b: s.a}
	fmt.Println(s)
	b := Big{1, 2, 3, 4, 5, 6, 7, 8, 9}
	b = Big{b.i, b.h, b.g, b.f, b.e, b.d, b.c, b.b, b.a}
	fmt.Println(b)
	arr := [3]int{1, 2, 3}
	arr = [3]int{arr[2], arr[1], arr[0]}
	fmt.Println(arr)
	type N struct{ in Rect2; k int }
	n := N{Rect2{1, 2}, 3}
	n = N{Rect2{n.in.y, n.k}, n.in.x}
	fmt.Println(n)
	sl := []int{1, 2}
	sl = []int{sl[1], sl[0]}
	fmt.Println(sl)
	m := map[string]int{"a": 1, "b": 2}
	m = map[string]int{"a": m["b"], "b": m["a"]}
	fmt.Println(m)
	ptr := &[2]int{1, 2}
	ptr = &[2]int{ptr[1], ptr[0]}
	fmt.Println(*ptr)
	f := func() int { return len(sl) }
	sl = []int{f(), sl[0], len(sl)}
	fmt.Println(sl)
}

type Rect2 struct{ x, y int }
