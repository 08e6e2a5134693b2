package main

type Rect struct{ w, h int }
type Outer struct {
	in  Rect
	arr [3]int
}

func main() {
	s := []int{1, 2, 3}
	i := 0
	i, s[i] = 2, 9
	println(i, s[0], s[1], s[2])
	t := []int{7, 7}
	old := s
	s, s[0] = t, 5
	println(s[0], old[0])
	s[0], s[1] = s[1], s[0]
	println(s[0], s[1])
	r := Rect{1, 1}
	r, r.w = Rect{7, 7}, 5
	println(r.w, r.h)
	r.w, r.h = r.h, r.w
	println(r.w, r.h)
	p := &Rect{1, 2}
	q := &Rect{3, 4}
	op := p
	p, p.w = q, 50
	println(p.w, op.w, q.w)
	a := [3]int{1, 2, 3}
	j := 1
	j, a[j] = 0, 40
	a[j], j = 30, 2
	println(a[0], a[1], a[2], j)
	o := Outer{}
	o.in.w, o.in = 3, Rect{8, 9}
	println(o.in.w, o.in.h)
	o.in, o.in.w = Rect{8, 9}, 3
	println(o.in.w, o.in.h)
	var x *int = new(int)
	y := new(int)
	ox := x
	x, *x = y, 4
	println(*x, *ox)
	o.arr[1], o.arr = 5, [3]int{6, 6, 6}
	println(o.arr[1])
	func() {
		k := 0
		ks := []int{0, 0}
		f := func() { k = 1 }
		f()
		k, ks[k] = 0, 3
		println(ks[0], ks[1])
	}()
}
