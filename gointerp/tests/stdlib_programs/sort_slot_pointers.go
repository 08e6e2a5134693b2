// Sorting moves values between a slice's slots: a pointer to a slot (or into a record or
// array in it) sees the value that ends up there, for every sort that swaps elements.
package main

import (
	"fmt"
	"reflect"
	"sort"
)

type inner struct{ V int }

type row struct {
	N     int
	Name  string
	Inner inner
	Tags  [2]string
}

func rows() []row {
	return []row{
		{3, "c", inner{30}, [2]string{"c1", "c2"}},
		{1, "a", inner{10}, [2]string{"a1", "a2"}},
		{2, "b", inner{20}, [2]string{"b1", "b2"}},
		{1, "a2", inner{11}, [2]string{"x1", "x2"}},
	}
}

type byN []row

func (s byN) Len() int           { return len(s) }
func (s byN) Less(i, j int) bool { return s[i].N < s[j].N }
func (s byN) Swap(i, j int)      { s[i], s[j] = s[j], s[i] }

func main() {
	r := rows()
	first, inner2, tag3 := &r[0], &r[2].Inner, &r[3].Tags
	sort.Slice(r, func(i, j int) bool { return r[i].N < r[j].N || r[i].N == r[j].N && r[i].Name < r[j].Name })
	fmt.Println("Slice:", r, *first, *inner2, *tag3)

	r = rows()
	first, inner2, tag3 = &r[0], &r[2].Inner, &r[3].Tags
	sort.SliceStable(r, func(i, j int) bool { return r[i].N > r[j].N })
	fmt.Println("SliceStable:", r, *first, *inner2, *tag3)

	r = rows()
	first = &r[0]
	sort.Sort(byN(r))
	fmt.Println("Sort:", r[0].N, r[1].N, r[2].N, r[3].N, first.N)

	r = rows()
	first = &r[0]
	swap := reflect.Swapper(r)
	swap(0, 2)
	fmt.Println("Swapper:", r[0].Name, r[2].Name, first.Name)

	// Arrays as elements, and a copy taken before the sort keeps its value.
	pairs := [][2]int{{3, 0}, {1, 1}, {2, 2}}
	p0 := &pairs[0]
	keep := pairs[1]
	sort.Slice(pairs, func(i, j int) bool { return pairs[i][0] < pairs[j][0] })
	fmt.Println("arrays:", pairs, *p0, keep)

	// The same slot twice, and a long slice (the sort's own partitioning).
	long := make([]row, 500)
	for i := range long {
		long[i] = row{N: (i * 7919) % 500, Name: fmt.Sprint(i)}
	}
	mid := &long[250]
	sort.Slice(long, func(i, j int) bool { return long[i].N < long[j].N })
	ok := true
	for i := range long {
		if long[i].N != i {
			ok = false
		}
	}
	fmt.Println("long:", ok, mid.N, long[499].Name)
}
