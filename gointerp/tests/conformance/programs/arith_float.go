package main

func main() {
	x := 1.5
	y := 0.25
	println(x+y, x-y, x*y, x/y)
	var f32 float32 = 0.1
	println(f32, float64(f32) == 0.1)
	z := 0.0
	println(1/z, -1/z, z/z == z/z)
	p, n := 3.99, -3.99
	println(int(p), int(n), float64(7)/2)
	c := complex(1, 2)
	println(real(c*c), imag(c*c))
}
