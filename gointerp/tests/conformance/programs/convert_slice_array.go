package main

import "fmt"

type Triple [3]int

type point struct{ x, y int }

func main() {
	s := []int{1, 2, 3, 4}

	// An array conversion copies the first elements.
	a := [3]int(s)
	a[0] = 100
	fmt.Println(s, a, len(a))
	t := Triple(s[1:])
	fmt.Printf("%T %v\n", t, t)

	// Records inside are copied too.
	ps := []point{{1, 2}, {3, 4}}
	pa := [2]point(ps)
	pa[0].x = 9
	fmt.Println(ps, pa)

	// An array pointer shares the slice's elements.
	exact := make([]int, 3)
	p := (*[3]int)(exact)
	p[1] = 7
	exact[2] = 8
	fmt.Println(exact, *p, len(p))
	arr := [4]string{"a", "b", "c", "d"}
	q := (*[4]string)(arr[:])
	q[3] = "z"
	fmt.Println(arr, q == &arr)
	// Reading through a pointer made from a slice inside its backing array.
	buf := []byte{0, 1, 2, 3, 4, 5, 6, 7}
	word := *(*[4]byte)(buf[2:6])
	buf[2] = 9
	fmt.Println(word, buf[2])

	// Nil and empty slices.
	var nilSlice []int
	fmt.Println((*[0]int)(nilSlice) == nil, [0]int(nilSlice), len([0]int(s)))
	fmt.Println((*[0]int)(s[:0]) != nil)

	// Too short: Go's run-time error.
	func() {
		defer func() { fmt.Println("recovered:", recover()) }()
		_ = [5]int(s)
	}()
	func() {
		defer func() { fmt.Println("recovered:", recover()) }()
		_ = (*[1]int)(nilSlice)
	}()
	_ = (*[8]int)(s[:2])
}
