package main

import (
	"errors"
	"fmt"
)

type T struct{ v int }

type Shape interface{ Area() int }

func (t *T) Area() int { return 1 }

func find(ok bool) (*T, error) {
	if ok {
		return &T{1}, nil
	}
	return nil, errors.New("not found")
}

// Comparisons with nil in value and branch contexts, on every kind that can be nil.
func main() {
	var p *T
	q := &T{2}
	var i interface{}
	var s Shape
	var ps Shape = p // an interface holding a nil pointer is not nil
	var m map[string]int
	m2 := map[string]int{}
	var c chan int
	c2 := make(chan int)
	var f func()
	f2 := func() {}
	var sl []int
	sl2 := []int{}
	sl3 := sl[0:0]
	var e error

	fmt.Println("ptr:", p == nil, p != nil, q == nil, nil == q, !(q == nil))
	fmt.Println("iface:", i == nil, s == nil, ps == nil, ps != nil, e == nil)
	fmt.Println("map:", m == nil, m2 == nil, m2 != nil)
	fmt.Println("chan:", c == nil, c2 == nil)
	fmt.Println("func:", f == nil, f2 != nil)
	fmt.Println("slice:", sl == nil, sl2 == nil, sl3 == nil, sl2[:0] == nil)

	if p == nil {
		fmt.Println("branch: p is nil")
	}
	if q != nil && q.v == 2 {
		fmt.Println("branch: q is set")
	}
	if !(ps == nil) {
		fmt.Println("branch: ps holds a typed nil")
	}
	if nil != m2 || m == nil {
		fmt.Println("branch: maps")
	}
	for _, ok := range []bool{true, false} {
		if t, err := find(ok); err != nil {
			fmt.Println("error:", err, t == nil)
		} else {
			fmt.Println("found:", t.v, err == nil)
		}
	}
	i = 0
	b := i != nil
	fmt.Println("value:", b, i == nil)
	n := 0
	for x := q; x != nil; x = nil {
		n++
	}
	fmt.Println("loop:", n)
}
