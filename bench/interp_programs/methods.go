package main

type Shape interface{ Area() int }
type Rect struct{ w, h int }
type Sq struct{ s int }

func (r Rect) Area() int { return r.w * r.h }
func (q *Sq) Area() int  { return q.s * q.s }
func (r Rect) Grow(d int) Rect { return Rect{r.w + d, r.h + d} }

func main() {
	shapes := []Shape{Rect{2, 3}, &Sq{4}}
	total := 0
	r := Rect{1, 1}
	for i := 0; i < 75000000; i++ {
		total += shapes[i&1].Area()
		r = r.Grow(1)
		r.w, r.h = 1, 1
	}
	println(total, r.w)
}
