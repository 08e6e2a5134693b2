package main

import (
	"fmt"
	"sort"
)

type pair struct {
	k string
	v int
}

type byKey []pair

func (p byKey) Len() int           { return len(p) }
func (p byKey) Less(i, j int) bool { return p[i].k < p[j].k }
func (p byKey) Swap(i, j int)      { p[i], p[j] = p[j], p[i] }

type Shape interface{ Name() string }
type dot struct{}

func (dot) Name() string { return "dot" }

// s[i], s[j] = s[j], s[i] of every element kind, with pointers into the slice looking on.
func swaps() {
	ints := []int{1, 2, 3}
	i, j := 0, 2
	ints[i], ints[j] = ints[j], ints[i]
	ints[1], ints[1] = ints[1], ints[1]
	ints[0], ints[1] = ints[1], ints[0]
	fmt.Println(ints)

	strs := []string{"a", "b"}
	strs[0], strs[1] = strs[1], strs[0]
	fmt.Println(strs)

	ps := []pair{{"x", 1}, {"y", 2}, {"z", 3}}
	first := &ps[0]
	ps[0], ps[2] = ps[2], ps[0]
	first.v = 100
	fmt.Println(ps, *first)

	var shapes = []Shape{dot{}, nil}
	shapes[0], shapes[1] = shapes[1], shapes[0]
	fmt.Println(shapes[0] == nil, shapes[1].Name())

	grid := [][2]int{{1, 2}, {3, 4}}
	row := &grid[1]
	grid[0], grid[1] = grid[1], grid[0]
	row[0] = 30
	fmt.Println(grid)

	// Captured slice and indexes.
	caps := []float64{0.5, 1.5}
	a, b := 0, 1
	swap := func() { caps[a], caps[b] = caps[b], caps[a] }
	swap()
	fmt.Println(caps)

	// Not the swap shape: the indexes differ, so the values go where the assignment says.
	odd := []int{1, 2, 3}
	odd[0], odd[1] = odd[2], odd[0]
	fmt.Println(odd)

	keys := byKey{{"c", 3}, {"a", 1}, {"b", 2}, {"a", 0}}
	sort.Stable(keys)
	fmt.Println(keys)
	sort.Sort(sort.Reverse(keys))
	fmt.Println(keys)
}

// Out-of-range indexes panic on the right side's first read.
func panics() {
	try := func(name string, f func()) {
		defer func() { fmt.Println(name, "recovered:", recover()) }()
		f()
	}
	s := []int{1, 2}
	i, j := 0, 5
	try("j", func() { s[i], s[j] = s[j], s[i] })
	i, j = 7, 1
	try("i", func() { s[i], s[j] = s[j], s[i] })
	i, j = 9, 8
	try("both", func() { s[i], s[j] = s[j], s[i] })
	var none []pair
	try("nil", func() { none[0], none[1] = none[1], none[0] })
	fmt.Println(s)
}

func main() {
	swaps()
	panics()
}
