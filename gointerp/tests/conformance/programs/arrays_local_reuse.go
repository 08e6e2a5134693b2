package main

import "fmt"

// Large local arrays used only by index: each declaration must see all zeros again,
// whatever an earlier one wrote, also across recursion, loops, panics and goroutines.

func depth(d int) int {
	var b [256]int
	if b[d] != 0 || b[255-d] != 0 {
		panic("not zero")
	}
	b[d] = d + 1
	b[255-d] += 7
	b[100]++
	if d == 0 {
		return b[100]
	}
	return depth(d-1) + b[d] + b[255-d] + b[100]
}

func swaps() [4]int {
	var b [64]int
	for i := 0; i < len(b); i++ {
		b[i] = i * i
	}
	b[0], b[63] = b[63], b[0]
	b[1], b[2] = b[2], b[1]
	return [4]int{b[0], b[1], b[2], b[63]}
}

func perIteration() int {
	sum := 0
	for i := 0; i < 5; i++ {
		var b [128]float64
		for j := 0; j < 128; j++ {
			sum += int(b[j])
		}
		b[i*20] = 1.5
		b[127-i] -= 2
		sum += int(b[i*20]*2) + int(b[127-i])
	}
	return sum
}

func panicsMidway(n int) (r int) {
	defer func() {
		if e := recover(); e != nil {
			r = -1
		}
	}()
	var b [100]int8
	for i := 0; i < 100; i++ {
		b[i] = int8(i)
	}
	return int(b[n])
}

func fresh() int8 {
	var b [100]int8
	s := int8(0)
	for i := 0; i < cap(b); i++ {
		s |= b[i]
	}
	return s
}

// Arrays whose elements escape the index-only form keep their own storage.
func escaping() {
	var a [64]int
	p := &a[3]
	*p = 9
	s := a[:]
	s[4] = 8
	c := a
	c[5] = 7
	f := func() { a[6] = 6 }
	f()
	fmt.Println(a[3], a[4], a[5], a[6], c[3], c[5], len(s))
	var b [64]int
	b[1] = 1
	show(b)
	var z [64]int
	show(z)
}

func show(b [64]int) { fmt.Println(b[0], b[1], b[63]) }

func bounds() (msg string) {
	defer func() { msg = fmt.Sprint(recover()) }()
	var b [40]uint16
	i := 40
	b[i] = 1
	return "no panic"
}

func main() {
	fmt.Println(depth(60))
	fmt.Println(depth(60))
	fmt.Println(swaps())
	fmt.Println(perIteration())
	fmt.Println(panicsMidway(200), panicsMidway(5), fresh())
	escaping()
	fmt.Println(bounds(), fresh())
	done := make(chan int)
	for g := 0; g < 4; g++ {
		go func(g int) { done <- depth(40 + g) }(g)
	}
	total := 0
	for g := 0; g < 4; g++ {
		total += <-done
	}
	fmt.Println(total)
}
