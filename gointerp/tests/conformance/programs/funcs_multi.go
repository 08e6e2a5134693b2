package main

func divmod(a, b int) (int, int) { return a / b, a % b }

func sum(xs ...int) int {
	t := 0
	for _, x := range xs {
		t += x
	}
	return t
}

func named() (x, y int) {
	x = 1
	y = 2
	return
}

func swap(a, b string) (string, string) { return b, a }

func main() {
	q, r := divmod(17, 5)
	println(q, r)
	println(sum(), sum(1, 2, 3), sum([]int{4, 5}...))
	println(named())
	a, b := swap("x", "y")
	println(a, b)
	a, b = b, a
	println(a, b)
}
