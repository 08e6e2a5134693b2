package main

import "fmt"

type S struct {
	a [4]byte
	n int
}

func main() {
	// Slices of arrays held in struct fields, array elements and locals share the array.
	grid := [2][3]int{}
	row := grid[1][:]
	row[2] = 9
	fmt.Println(grid)

	p := new(S)
	copy(p.a[:], "abcd")
	fmt.Println(p.a)
	s := p.a[1:]
	s[0] = 'Z'
	fmt.Println(p.a)
	var v S
	copy(v.a[:], "wxyz")
	fmt.Println(v.a)
	q := &v
	q.a[2] = 'Q'
	t := q.a[:2]
	t[0] = 'R'
	fmt.Println(v.a)
}
