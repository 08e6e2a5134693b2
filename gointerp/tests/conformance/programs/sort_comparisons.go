package main

import (
	"fmt"
	"sort"
	"strings"
)

type rec struct {
	key  int
	name string
}

type byKey []rec

func (b byKey) Len() int           { return len(b) }
func (b byKey) Less(i, j int) bool { return b[i].key < b[j].key }
func (b byKey) Swap(i, j int)      { b[i], b[j] = b[j], b[i] }

// A record receiver read by Less, the record reached through a pointer in the interface.
type table struct {
	keys []int
	desc bool
}

func (t table) Len() int { return len(t.keys) }
func (t table) Less(i, j int) bool {
	if t.desc {
		return t.keys[i] > t.keys[j]
	}
	return t.keys[i] < t.keys[j]
}
func (t table) Swap(i, j int) { t.keys[i], t.keys[j] = t.keys[j], t.keys[i] }

type ptrTable struct{ keys []int }

func (t *ptrTable) Len() int           { return len(t.keys) }
func (t *ptrTable) Less(i, j int) bool { return t.keys[i]%10 < t.keys[j]%10 || (t.keys[i]%10 == t.keys[j]%10 && t.keys[i] < t.keys[j]) }
func (t *ptrTable) Swap(i, j int)      { t.keys[i], t.keys[j] = t.keys[j], t.keys[i] }

func numbers(n int, seed uint32) []int {
	out := make([]int, n)
	for i := range out {
		seed = seed*1664525 + 1013904223
		out[i] = int(seed % 1000)
	}
	return out
}

// A comparison that indexes past the end panics out of sort.Slice; the caller recovers.
func panicking() (msg string) {
	defer func() { msg = fmt.Sprint("recovered: ", recover()) }()
	xs := numbers(50, 7)
	order := []int{1, 2, 3}
	sort.Slice(xs, func(i, j int) bool { return order[i%4] < order[j%4] })
	return "not reached"
}

// A comparison that loops, and one that calls a function.
func loopsAndCalls() {
	words := []string{"Pear", "apple", "fig", "Banana", "cherry", "date", "Elder"}
	sort.Slice(words, func(i, j int) bool {
		vi, vj := 0, 0
		for k := 0; k < len(words[i]); k++ {
			vi += int(words[i][k]) % 7
		}
		for k := 0; k < len(words[j]); k++ {
			vj += int(words[j][k]) % 7
		}
		if vi != vj {
			return vi < vj
		}
		return words[i] < words[j]
	})
	fmt.Println(words)
	sort.Slice(words, func(i, j int) bool { return strings.ToLower(words[i]) < strings.ToLower(words[j]) })
	fmt.Println(words)
}

func main() {
	xs := numbers(200, 1)
	sort.Slice(xs, func(i, j int) bool { return xs[i] < xs[j] })
	fmt.Println(xs[:8], xs[192:], sort.IntsAreSorted(xs))

	recs := make([]rec, 100)
	for i, k := range numbers(100, 2) {
		recs[i] = rec{k % 10, fmt.Sprint("n", i)}
	}
	sort.SliceStable(recs, func(i, j int) bool { return recs[i].key < recs[j].key })
	fmt.Println(recs[:5], recs[95:])

	sort.Sort(byKey(recs))
	fmt.Println(sort.IsSorted(byKey(recs)))

	t := table{numbers(100, 3), true}
	sort.Sort(t)
	fmt.Println(t.keys[:6], sort.IsSorted(t))
	var asIface sort.Interface = &table{numbers(30, 4), false}
	sort.Sort(asIface)
	fmt.Println(asIface.(*table).keys[:6])
	pt := &ptrTable{numbers(40, 5)}
	sort.Sort(pt)
	fmt.Println(pt.keys[:8])

	fmt.Println(panicking())
	loopsAndCalls()
	for round := 0; round < 3; round++ {
		ys := numbers(1000, uint32(round))
		sort.Slice(ys, func(i, j int) bool { return ys[i] > ys[j] })
		fmt.Println(round, ys[0], ys[999], sort.SliceIsSorted(ys, func(i, j int) bool { return ys[i] > ys[j] }))
	}
}
