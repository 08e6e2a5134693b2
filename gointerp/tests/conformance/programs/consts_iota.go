package main

type Weekday int

const (
	Sunday Weekday = iota
	Monday
	Tuesday
)

const (
	KB = 1 << (10 * (iota + 1))
	MB
	GB
)

const big = 1 << 100
const ratio = big >> 98

func main() {
	println(Sunday, Monday, Tuesday)
	println(KB, MB, GB)
	println(ratio, 'a', "s"+"t")
	const f = 1.0 / 3
	println(f*3 == 1)
}
