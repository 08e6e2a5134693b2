package main

func main() {
	m := map[int]int{}
	for i := 0; i < 1000000; i++ {
		m[i%5000] += i
	}
	var s []int
	for i := 0; i < 3000000; i++ {
		s = append(s, i*2)
	}
	t := 0
	for _, v := range s {
		t += v
	}
	keys := map[string]int{}
	w := "abcdefgh"
	for i := 0; i < 500000; i++ {
		keys[w[i%8:]] += 1
	}
	println(len(m), m[77], t, len(keys), keys["h"])
}
