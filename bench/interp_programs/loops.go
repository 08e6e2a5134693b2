package main

func main() {
	s := 0
	for i := 0; i < 100000000; i++ {
		s += i ^ (s >> 3)
	}
	println(s)
}
