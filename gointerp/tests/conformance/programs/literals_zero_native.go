// Composite literals of library types with hidden fields are their zero values.
package main

import (
	"fmt"
	"strings"
	"time"
)

type Event struct {
	Name string
	At   time.Time
}

func main() {
	var declared time.Time
	literal := time.Time{}
	fmt.Println(literal.IsZero(), literal == declared, literal)
	fmt.Println(literal.Unix(), literal.Year(), literal.Month(), literal.Day())
	p := &time.Time{}
	fmt.Println(p.IsZero(), *p == declared)
	e := Event{Name: "x", At: time.Time{}}
	fmt.Println(e.At.IsZero(), e.At.Equal(declared))
	ts := []time.Time{{}, time.Date(2020, 1, 2, 3, 4, 5, 0, time.UTC)}
	fmt.Println(ts[0].IsZero(), ts[1].IsZero(), ts[1].Sub(ts[0]) > 0)
	m := map[string]time.Time{"a": {}}
	fmt.Println(m["a"].IsZero())
	var b strings.Builder
	b2 := strings.Builder{}
	b.WriteString("a")
	b2.WriteString("b")
	fmt.Println(b.String() + b2.String())
	d := time.Duration(0)
	fmt.Println(literal.Add(d).IsZero(), literal.After(declared), literal.Before(declared))
}
