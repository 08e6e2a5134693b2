package main

type Shape interface {
	Area() float64
	Name() string
}

type Sq struct{ s float64 }
type Circ struct{ r float64 }

func (q Sq) Area() float64    { return q.s * q.s }
func (q Sq) Name() string     { return "square" }
func (c *Circ) Area() float64 { return 3 * c.r * c.r }
func (c *Circ) Name() string  { return "circle" }

func describe(v interface{}) string {
	switch x := v.(type) {
	case nil:
		return "nil"
	case int:
		return "int"
	case string:
		return "string " + x
	case Shape:
		return "shape " + x.Name()
	default:
		return "other"
	}
}

func main() {
	shapes := []Shape{Sq{2}, &Circ{1}}
	total := 0.0
	for _, s := range shapes {
		total += s.Area()
		println(s.Name(), s.Area())
	}
	println(total)
	println(describe(nil), describe(1), describe("x"), describe(Sq{1}), describe(1.5))
	var e interface{} = 5
	n, ok := e.(int)
	_, bad := e.(string)
	println(n, ok, bad)
	var s Shape = Sq{3}
	_, isSq := s.(Sq)
	println(isSq, s != nil, e == 5)
}
