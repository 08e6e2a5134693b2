package main

func main() {
	m := make(map[int]int)
	for i := 0; i < 1000000; i++ {
		m[i*7] = i
	}
	t := 0
	for i := 0; i < 1000000; i++ {
		t += m[i*7]
	}
	println(len(m), t)
}
