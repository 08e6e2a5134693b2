// expected: documentation (Go 1.19 has no iter package nor the iterator functions of
// slices and maps; the output follows their Go 1.23 documentation).
package main

import (
	"fmt"
	"iter"
	"maps"
	"slices"
	"strings"
)

func main() {
	m := map[string]int{"pear": 3, "apple": 1, "fig": 2}
	fmt.Println(slices.Sorted(maps.Keys(m)))
	fmt.Println(slices.Sorted(maps.Values(m)))
	fmt.Println(slices.SortedFunc(maps.Keys(m), func(a, b string) int { return len(a) - len(b) }))
	s := []string{"b", "a", "c"}
	fmt.Println(slices.Collect(slices.Values(s)), slices.AppendSeq([]string{"z"}, slices.Values(s)))
	slices.All(s)(func(i int, v string) bool {
		fmt.Print(i, "=", v, " ")
		return i < 1
	})
	fmt.Println()
	slices.Backward(s)(func(i int, v string) bool {
		fmt.Print(i, "=", v, " ")
		return true
	})
	fmt.Println()
	slices.Chunk([]int{1, 2, 3, 4, 5}, 2)(func(c []int) bool {
		fmt.Print(c, len(c), cap(c), " ")
		return true
	})
	fmt.Println()
	copied := maps.Collect(maps.All(m))
	fmt.Println(len(copied), copied["fig"])
	maps.Insert(copied, maps.All(map[string]int{"kiwi": 4, "fig": 20}))
	fmt.Println(slices.Sorted(maps.Keys(copied)), copied["fig"])
	fmt.Println(slices.SortedStableFunc(slices.Values([]string{"bb", "a", "cc", "d"}), func(a, b string) int {
		return len(a) - len(b)
	}))

	var words iter.Seq[string] = slices.Values(strings.Fields("one two three"))
	next, stop := iter.Pull(words)
	for {
		w, ok := next()
		if !ok {
			break
		}
		fmt.Print(w, " ")
	}
	fmt.Println()
	next, stop = iter.Pull(words)
	w, ok := next()
	stop()
	w2, ok2 := next()
	fmt.Printf("%q %v %q %v\n", w, ok, w2, ok2)
	stop()
	next2, stop2 := iter.Pull2(slices.All([]int{10, 20}))
	for {
		i, v, ok := next2()
		if !ok {
			break
		}
		fmt.Print(i, ":", v, " ")
	}
	stop2()
	fmt.Println()
	defer func() { fmt.Println("recovered:", recover()) }()
	slices.Chunk([]int{1}, 0)
}
