package main

type Point struct{ X, Y int }

type Rect struct {
	Min, Max Point
	Name     string
}

func (p Point) Add(q Point) Point { return Point{p.X + q.X, p.Y + q.Y} }
func (p *Point) Scale(k int)      { p.X *= k; p.Y *= k }

func main() {
	r := Rect{Min: Point{1, 2}, Max: Point{3, 4}, Name: "r"}
	r2 := r
	r2.Min.X = 100
	println(r.Min.X, r2.Min.X)
	p := &r.Max
	p.Scale(10)
	println(r.Max.X, r.Max.Y)
	q := r.Min.Add(Point{1, 1})
	println(q.X, q.Y)
	pp := &Point{5, 6}
	pp.Scale(2)
	println(pp.X, (*pp).Y)
	x := 7
	px := &x
	*px = 8
	println(x, *px == 8)
	arr := [3]int{1, 2, 3}
	brr := arr
	brr[0] = 9
	println(arr[0], brr[0], len(arr))
}
