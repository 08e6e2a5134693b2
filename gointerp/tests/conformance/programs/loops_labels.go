package main

func main() {
	i := 0
loop:
	if i < 3 {
		print(i, " ")
		i++
		goto loop
	}
	println()
	n := 0
rows:
	for r := 0; r < 4; r++ {
		for c := 0; c < 4; c++ {
			switch {
			case c > r:
				continue rows
			case r == 3:
				break rows
			}
			n += r*10 + c
		}
	}
	println(n)
	s := []string{"a", "b", "c"}
	for i := range s {
		s = append(s, s[i]+"!")
	}
	println(len(s), s[5])
	m := map[int]int{}
	for i := 0; i < 100; i++ {
		m[i%7] += i
	}
	total := 0
	for k, v := range m {
		total += k * v
	}
	println(total)
	var arr [4]int
	for i, v := range arr {
		arr[3-i] = v + i
	}
	println(arr[0], arr[1], arr[2], arr[3])
}
