package main

type Inner struct{ vals [3]int }
type Outer struct {
	in   Inner
	p    *Inner
	tags map[string]int
	list []int
}

func modify(o Outer) {
	o.in.vals[0] = 100
	o.p.vals[0] = 200
	o.tags["x"] = 1
	o.list[0] = 300
}

func main() {
	o := Outer{p: &Inner{}, tags: map[string]int{}, list: []int{1}}
	modify(o)
	println(o.in.vals[0], o.p.vals[0], o.tags["x"], o.list[0])
	a := [2][2]int{{1, 2}, {3, 4}}
	b := a
	b[1][0] = 9
	println(a[1][0], b[1][0])
	structs := []Inner{{}, {}}
	for _, s := range structs {
		s.vals[1] = 5
	}
	println(structs[0].vals[1])
	for i := range structs {
		structs[i].vals[1] = 5
	}
	println(structs[1].vals[1])
	ptrs := map[string]*Inner{"a": {}}
	ptrs["a"].vals[2] = 7
	println(ptrs["a"].vals[2])
	x, y := 1, 2
	x, y = y, x+y
	println(x, y)
	s := []int{1, 2, 3}
	i := 0
	i, s[i] = 1, 9
	println(i, s[0], s[1])
}
