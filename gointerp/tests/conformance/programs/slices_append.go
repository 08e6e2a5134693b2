package main

func main() {
	var s []int
	for i := 0; i < 10; i++ {
		s = append(s, i)
		print(len(s), "/", cap(s), " ")
	}
	println()
	t := s[2:5]
	t = append(t, 100)
	println(s[5], len(t), cap(t))
	u := s[2:5:5]
	u = append(u, 200)
	println(s[5], u[3], cap(u))
	c := make([]int, 3, 10)
	n := copy(c, s)
	println(n, c[0], c[2])
	s = append(s, s...)
	println(len(s), cap(s))
	bs := append([]byte("ab"), "cd"...)
	println(string(bs))
	var nilS []string
	println(nilS == nil, len(nilS))
}
