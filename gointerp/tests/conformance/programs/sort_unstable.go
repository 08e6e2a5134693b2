package main

import (
	"fmt"
	"sort"
)

type rec struct {
	key  int
	name string
}

type byKey []rec

func (b byKey) Len() int           { return len(b) }
func (b byKey) Less(i, j int) bool { return b[i].key < b[j].key }
func (b byKey) Swap(i, j int)      { b[i], b[j] = b[j], b[i] }

type ptrSorter struct{ r []rec }

func (p *ptrSorter) Len() int           { return len(p.r) }
func (p *ptrSorter) Less(i, j int) bool { return p.r[i].key > p.r[j].key }
func (p *ptrSorter) Swap(i, j int)      { p.r[i], p.r[j] = p.r[j], p.r[i] }

type valSorter struct{ r []rec }

func (v valSorter) Len() int           { return len(v.r) }
func (v valSorter) Less(i, j int) bool { return v.r[i].name < v.r[j].name }
func (v valSorter) Swap(i, j int)      { v.r[i], v.r[j] = v.r[j], v.r[i] }

func gen(n int) []rec {
	out := make([]rec, n)
	x := uint32(7)
	for i := range out {
		x = x*1103515245 + 12345
		out[i] = rec{int(x>>16) % 7, fmt.Sprint("n", i)}
	}
	return out
}

func show(r []rec) {
	for _, e := range r {
		fmt.Print(e.key, e.name, " ")
	}
	fmt.Println()
}

func main() {
	for _, n := range []int{5, 13, 50, 200} {
		a := gen(n)
		sort.Sort(byKey(a))
		show(a)
		b := gen(n)
		sort.Slice(b, func(i, j int) bool { return b[i].key < b[j].key })
		show(b)
		c := gen(n)
		sort.Sort(&ptrSorter{c})
		show(c)
		d := gen(n)
		sort.Sort(sort.Reverse(valSorter{d}))
		show(d)
	}
	var np *ptrSorter
	defer func() { fmt.Println("recovered:", recover()) }()
	sort.Sort(np)
}
