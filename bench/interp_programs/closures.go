package main

func adder() func(int) int {
	sum := 0
	return func(x int) int {
		sum += x
		return sum
	}
}

func main() {
	a := adder()
	t := 0
	for i := 0; i < 60000000; i++ {
		t = a(i & 7)
	}
	println(t)
}
