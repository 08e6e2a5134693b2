package main

func main() {
	var xs []float64
	for i := 0; i < 10000000; i++ {
		xs = append(xs, float64(i)*0.5)
	}
	println(len(xs), xs[len(xs)-1])
}
