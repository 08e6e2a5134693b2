package main

type Op interface{ Apply(int) int }

type fnOp struct{ f func(int) int }

func (o fnOp) Apply(x int) int { return o.f(x) }

func main() {
	k := 3
	ops := []Op{fnOp{func(x int) int { return x + k }}, fnOp{func(x int) int { return x ^ k }}}
	t := 0
	for i := 0; i < 10000000; i++ {
		t = ops[i&1].Apply(t+i) & 0xFFFF
	}
	println(t)
}
