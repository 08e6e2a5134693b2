package main

func main() {
	s := ""
	n := 0
	for i := 0; i < 200000; i++ {
		s += "x"
		if s[i] == 'x' {
			n++
		}
	}
	cnt := 0
	text := "the quick brown fox jumps over the lazy dog"
	for k := 0; k < 200000; k++ {
		for _, r := range text {
			if r == 'o' {
				cnt++
			}
		}
	}
	println(len(s), n, cnt)
}
