package main

func main() {
	a, b := 17, 5
	println(a+b, a-b, a*b, a/b, a%b, -a/b, -a%b)
	var i8 int8 = 127
	i8++
	println(i8)
	var u8 uint8 = 0
	u8--
	println(u8)
	var u uint = 1 << 63
	println(u, u>>62, int64(u))
	x := 0xF0
	println(x&0x3C, x|0x0F, x^0xFF, x&^0x30, x<<4, x>>3)
	var s uint = 70
	println(1<<s == 0, -8>>1)
}
