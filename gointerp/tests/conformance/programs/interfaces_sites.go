package main

import "fmt"

type I interface{ M() string }
type A struct{ x int }
type B struct{ x int }
type N int
type S string
type C struct{ a, b int }
type P struct{ v int }
type F float64

func (a A) M() string  { a.x++; return fmt.Sprint("A", a.x) }
func (b *B) M() string { b.x++; return fmt.Sprint("B", b.x) }
func (n N) M() string  { return fmt.Sprint("N", int(n)) }
func (s S) M() string  { return "S" + string(s) }
func (c C) M() string  { return fmt.Sprint("C", c.a+c.b) }
func (p P) M() string  { return fmt.Sprint("P", p.v) }
func (f F) M() string  { return fmt.Sprint("F", float64(f)) }

func main() {
	a := A{1}
	vals := []I{a, &B{5}, N(3), S("z"), C{1, 2}, &P{7}, F(1.5), a}
	for k := 0; k < 3; k++ {
		for _, v := range vals {
			fmt.Print(v.M(), " ")
		}
		fmt.Println()
	}
	fmt.Println(a.x, vals[0].(A).x)
}
