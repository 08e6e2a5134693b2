package main

import (
	"fmt"
	"sort"
)

type rec struct {
	key int
	id  int
}

type byKey []rec

func (a byKey) Len() int           { return len(a) }
func (a byKey) Swap(i, j int)      { a[i], a[j] = a[j], a[i] }
func (a byKey) Less(i, j int) bool { return a[i].key < a[j].key }

// Unstable sorts with many equal keys: the order of equal elements is Go's own.
func main() {
	for _, n := range []int{10, 13, 60, 200, 1000} {
		xs := make([]rec, n)
		for i := range xs {
			xs[i] = rec{(i * 37) % 7, i}
		}
		sort.Slice(xs, func(i, j int) bool { return xs[i].key < xs[j].key })
		ys := make([]rec, n)
		for i := range ys {
			ys[i] = rec{(i * 53) % 5, i}
		}
		sort.Sort(byKey(ys))
		zs := make([]rec, n)
		for i := range zs {
			zs[i] = rec{n - i%9, i}
		}
		sort.Slice(zs, func(i, j int) bool { return zs[i].key > zs[j].key })
		h1, h2, h3 := 0, 0, 0
		for i := range xs {
			h1 = h1*31 + xs[i].id
			h2 = h2*31 + ys[i].id
			h3 = h3*31 + zs[i].id
		}
		fmt.Println(n, h1, h2, h3, xs[:5], ys[:5], zs[:3])
	}
	// Pseudo-random keys with few distinct values, and long descending runs.
	seed := uint64(7)
	for _, n := range []int{100, 777, 3000} {
		rs := make([]rec, n)
		for i := range rs {
			seed = seed*6364136223846793005 + 1442695040888963407
			rs[i] = rec{int(seed>>33) % 11, i}
		}
		ds := make([]rec, n)
		for i := range ds {
			ds[i] = rec{n - i/3, i}
		}
		sort.Slice(rs, func(i, j int) bool { return rs[i].key < rs[j].key })
		sort.Sort(byKey(ds))
		h1, h2 := 0, 0
		for i := range rs {
			h1 = h1*31 + rs[i].id
			h2 = h2*31 + ds[i].id
		}
		fmt.Println(n, h1, h2)
	}
}
