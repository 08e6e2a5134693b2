package main

import "sort"

func main() {
	xs := make([]int, 1000000)
	x := uint32(2463534242)
	for i := range xs {
		x ^= x << 13
		x ^= x >> 17
		x ^= x << 5
		xs[i] = int(x)
	}
	sort.Ints(xs)
	println(xs[0], xs[len(xs)/2], xs[len(xs)-1])
}
