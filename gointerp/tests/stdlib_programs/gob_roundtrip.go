package main

import (
	"bytes"
	"encoding/gob"
	"errors"
	"fmt"
	"io"
	"strings"
)

type Point struct{ X, Y int }

type Shape interface{ Area() float64 }

type Rect struct {
	Min, Max Point
	Name     string
}

func (r Rect) Area() float64 { return float64((r.Max.X - r.Min.X) * (r.Max.Y - r.Min.Y)) }

type Circle struct{ R float64 }

func (c *Circle) Area() float64 { return 3 * c.R * c.R }

type Record struct {
	ID      uint64
	Tags    []string
	Scores  map[string]float64
	Shapes  []Shape
	Next    *Record
	Raw     []byte
	Matrix  [2][2]int8
	Complex complex128
	skipped int
	Any     interface{}
}

// Temperature encodes itself as text.
type Temperature float64

func (t Temperature) MarshalBinary() ([]byte, error) { return []byte(fmt.Sprintf("%.1fC", float64(t))), nil }
func (t *Temperature) UnmarshalBinary(b []byte) error {
	var v float64
	_, err := fmt.Sscanf(string(b), "%fC", &v)
	*t = Temperature(v)
	return err
}

type Reading struct {
	Where string
	T     Temperature
}

// A field added later: older readers ignore it, newer readers keep the zero value.
type PointV2 struct {
	X, Y, Z int
}

func main() {
	gob.Register(Rect{})
	gob.Register(&Circle{})
	gob.Register(map[string]int{})

	var buf bytes.Buffer
	enc := gob.NewEncoder(&buf)
	in := Record{
		ID: 42, Tags: []string{"a", "b"}, Scores: map[string]float64{"x": 1.5},
		Shapes: []Shape{Rect{Point{0, 0}, Point{2, 3}, "r"}, &Circle{R: 2}},
		Next:   &Record{ID: 7}, Raw: []byte{1, 2, 3}, Matrix: [2][2]int8{{1, -2}, {3, -4}},
		Complex: 1 + 2i, skipped: 9, Any: map[string]int{"k": 1},
	}
	if err := enc.Encode(in); err != nil {
		panic(err)
	}
	if err := enc.Encode(Reading{"lab", 21.5}); err != nil {
		panic(err)
	}
	enc.Encode(Point{1, 2})
	enc.Encode(PointV2{3, 4, 5})
	enc.Encode(17)
	enc.Encode("text")
	enc.Encode([]int{})
	fmt.Println("bytes:", buf.Len() > 0)

	dec := gob.NewDecoder(&buf)
	var out Record
	fmt.Println(dec.Decode(&out))
	fmt.Println(out.ID, out.Tags, out.Scores, out.Next.ID, out.Next.Next == nil, out.Raw, out.Matrix, out.Complex, out.skipped, out.Any)
	for _, s := range out.Shapes {
		fmt.Printf("%T %v\n", s, s.Area())
	}
	var rd Reading
	fmt.Println(dec.Decode(&rd), rd)
	var p2 PointV2
	fmt.Println(dec.Decode(&p2), p2)
	var p Point
	fmt.Println(dec.Decode(&p), p)
	var n int64
	fmt.Println(dec.Decode(&n), n)
	var s string
	fmt.Println(dec.Decode(&s), s)
	var empty []int
	fmt.Println(dec.Decode(&empty), empty == nil)
	fmt.Println(dec.Decode(&n) == io.EOF)

	// Errors scripts meet.
	var buf2 bytes.Buffer
	fmt.Println(gob.NewEncoder(&buf2).Encode(struct{ F func() }{}))
	fmt.Println(gob.NewEncoder(&buf2).Encode(make(chan int)))
	type unexported struct{ a int }
	fmt.Println(gob.NewEncoder(&buf2).Encode(unexported{1}))
	buf2.Reset()
	gob.NewEncoder(&buf2).Encode(Point{1, 2})
	var wrong struct{ A, B string }
	fmt.Println(gob.NewDecoder(&buf2).Decode(&wrong))
	buf2.Reset()
	gob.NewEncoder(&buf2).Encode(Point{1, 2})
	var str string
	fmt.Println(gob.NewDecoder(&buf2).Decode(&str))
	var shape Shape
	buf2.Reset()
	type Unregistered struct{ V int }
	fmt.Println(gob.NewEncoder(&buf2).Encode(&struct{ S interface{} }{Unregistered{1}}))
	_ = shape
	err := gob.NewDecoder(strings.NewReader("\x03\xff\xff\xff")).Decode(&n)
	fmt.Println(err, errors.Is(err, io.ErrUnexpectedEOF))
	fmt.Println(gob.NewDecoder(strings.NewReader("")).Decode(&n))
	fmt.Println(gob.NewDecoder(&buf2).Decode(nil))

	// A stream of values, then the decoder skipping one with nil.
	buf2.Reset()
	e := gob.NewEncoder(&buf2)
	for i := 0; i < 3; i++ {
		e.Encode(Point{i, i * i})
	}
	d := gob.NewDecoder(&buf2)
	d.Decode(nil)
	for {
		var q Point
		if err := d.Decode(&q); err != nil {
			fmt.Println("end:", err)
			break
		}
		fmt.Println(q)
	}
	var ce gob.CommonType
	ce.Name = "x"
	fmt.Println(ce.Name, ce.Id)
}
