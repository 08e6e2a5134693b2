package main

func main() {
	s := "héllo, 世界"
	println(len(s), s[1], s[0:1]+s[7:])
	for i, r := range s {
		print(i, ":", r, " ")
	}
	println()
	b := []byte("abc")
	b[0] = 'X'
	println(string(b), string(rune(0x4e16)), string([]rune{72, 105}))
	rs := []rune(s)
	println(len(rs), string(rs[7:]))
	t := "a"
	for i := 0; i < 3; i++ {
		t += t
	}
	println(t, t < "b", "abc" > "abd", s == "héllo, 世界")
}
