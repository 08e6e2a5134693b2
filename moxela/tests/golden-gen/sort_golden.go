// Produces moxela/tests/data/sort_golden.txt: the order Go's stable sort and
// the chunked parallel stable sort give to float lists holding NaNs, compared
// with NaN equal to every number (an inconsistent comparator).
//
//	GO111MODULE=off go run sort_golden.go > ../data/sort_golden.txt
package main

import (
	"fmt"
	"math"
	"sort"
)

type item struct {
	v   float64
	idx int
}

func gen(n int, seed uint64) []item {
	x := seed
	out := make([]item, n)
	for i := range out {
		x = x*6364136223846793005 + 1442695040888963407
		v := float64((x >> 33) % 50)
		if (x>>20)%7 == 0 {
			v = math.NaN()
		}
		out[i] = item{v, i}
	}
	return out
}

func cmp(a, b item) int {
	if a.v < b.v {
		return -1
	}
	if a.v > b.v {
		return 1
	}
	return 0
}

func stable(s []item) {
	sort.SliceStable(s, func(i, j int) bool { return cmp(s[i], s[j]) < 0 })
}

func mergeStable(left, right, dst []item) {
	i, j, k := 0, 0, 0
	for i < len(left) && j < len(right) {
		if cmp(left[i], right[j]) > 0 {
			dst[k] = right[j]
			j++
		} else {
			dst[k] = left[i]
			i++
		}
		k++
	}
	for ; i < len(left); i++ {
		dst[k] = left[i]
		k++
	}
	for ; j < len(right); j++ {
		dst[k] = right[j]
		k++
	}
}

func parallel(s []item, w int) {
	n := len(s)
	size := n / w
	for i := 0; i < w; i++ {
		hi := (i + 1) * size
		if i == w-1 {
			hi = n
		}
		stable(s[i*size : hi])
	}
	scratch := append([]item(nil), s...)
	for d := 1; d < w; d *= 2 {
		for e := 0; e < w-d; e += 2 * d {
			hi := (e + 2*d) * size
			if e+2*d >= w {
				hi = n
			}
			lo, mid := e*size, (e+d)*size
			mergeStable(scratch[lo:mid], scratch[mid:hi], s[lo:hi])
		}
		copy(scratch, s)
	}
}

func fnv(s []item) uint64 {
	h := uint64(14695981039346656037)
	for _, it := range s {
		h ^= uint64(it.idx)
		h *= 1099511628211
	}
	return h
}

func main() {
	cases := []struct {
		n, workers int
		seed       uint64
	}{{300, 1, 1}, {4909, 1, 2}, {6000, 3, 3}, {60000, 12, 4}, {10, 3, 5}}
	for _, c := range cases {
		s := gen(c.n, c.seed)
		if c.workers == 1 {
			stable(s)
		} else {
			parallel(s, c.workers)
		}
		fmt.Printf("%d %d %d %d", c.n, c.workers, c.seed, fnv(s))
		if c.n <= 300 {
			for _, it := range s {
				fmt.Printf(" %d", it.idx)
			}
		}
		fmt.Println()
	}
}
