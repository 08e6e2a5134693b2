package main

import "fmt"

// Chains of dependent integer steps, in the shapes loops and hashes take, on every width.

func hash(s string) uint32 {
	h := uint32(2166136261)
	for i := 0; i < len(s); i++ {
		h ^= uint32(s[i])
		h *= 16777619
	}
	return h
}

func mix(x int64) int64 {
	x ^= x >> 33
	x *= -49064778989728563
	x ^= x >> 33
	x = x<<7 | int64(uint64(x)>>57)
	return x &^ 0xff
}

func narrow(a, b int8, c, d uint16, e int32) (int8, uint16, int32, uint8) {
	s := a + b
	t := c*d + 7
	u := e<<3 - e
	v := uint8(s) + uint8(t)
	return s, t, u, v
}

func collatz(n int) int {
	steps := 0
	for n != 1 {
		if n&1 == 0 {
			n >>= 1
		} else {
			n = 3*n + 1
		}
		steps++
	}
	return steps
}

func branchy(x int) string {
	y := x*5 - 3
	if y < 0 {
		return "neg"
	}
	z := y & 7
	if z == 4 {
		return "four"
	}
	w := (z + x) ^ 3
	if w >= 10 {
		return fmt.Sprint("big ", w)
	}
	return fmt.Sprint("small ", w)
}

func main() {
	fmt.Println(hash(""), hash("chain"), hash("a longer string of text"))
	for _, x := range []int64{0, 1, -1, 1 << 62, -9223372036854775808, 0x123456789} {
		fmt.Println(mix(x))
	}
	fmt.Println(narrow(100, 100, 300, 300, 1<<29))
	fmt.Println(narrow(-128, -1, 65535, 2, -7))
	total := 0
	for n := 1; n < 30; n++ {
		total += collatz(n)
	}
	fmt.Println(total)
	for _, x := range []int{-5, 0, 1, 2, 3, 7, 100} {
		fmt.Println(x, branchy(x))
	}
	s := 0
	for i := 0; i < 100000; i++ {
		s += i ^ (s >> 3)
	}
	fmt.Println(s)
	var acc uint64 = 1
	for i := uint64(1); i < 64; i++ {
		acc = acc*31 + i>>2 - (acc >> 61)
	}
	fmt.Println(acc)
}
