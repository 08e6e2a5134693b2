package main

import (
	"fmt"
	"strings"
)

type rec struct {
	name string
	tags []string
	v    interface{}
	m    map[string]int
	f    func() string
	n    int
}

func (r rec) String() string {
	fv := "nil"
	if r.f != nil {
		fv = r.f()
	}
	return fmt.Sprintf("{%s %v %v %v %s %d}", r.name, r.tags, r.v, r.m, fv, r.n)
}

// A record variable rebuilt from literals, its old value read by the new one, copies of it
// kept elsewhere (slice, map, interface, closure, channel) before it is rebuilt.
func main() {
	var kept []rec
	byName := map[string]rec{}
	var asAny []interface{}
	var shows []func() string
	ch := make(chan rec, 8)
	r := rec{name: "start"}
	for i := 0; i < 6; i++ {
		label := strings.Repeat("x", i)
		r = rec{r.name + label, append(r.tags[:len(r.tags):len(r.tags)], label), r.n, map[string]int{label: i}, func() string { return label }, r.n + i}
		kept = append(kept, r)
		byName[r.name] = r
		asAny = append(asAny, r)
		c := r
		shows = append(shows, func() string { return c.name })
		ch <- r
	}
	close(ch)
	fmt.Println(r)
	for _, k := range kept {
		fmt.Println(k)
	}
	fmt.Println(len(byName), byName["start"+"x"].n, asAny[2], shows[3](), shows[5]())
	for x := range ch {
		fmt.Print(x.n, " ")
	}
	fmt.Println()

	// A record rebuilt while a pointer to it is held: the pointer sees each new value.
	q := rec{name: "q"}
	p := &q
	for i := 0; i < 3; i++ {
		q = rec{name: fmt.Sprint(p.name, i), n: p.n + 1}
	}
	fmt.Println(q.name, q.n, p.name, p.n)

	// Rebuilt inside a function from its parameter, and zero fields left out of the literal.
	z := rec{name: "z", tags: []string{"a"}, v: 1, m: map[string]int{"a": 1}, n: 9}
	for i := 0; i < 3; i++ {
		z = grow(z, i)
	}
	fmt.Println(z, z.tags == nil, z.m == nil, z.v == nil)
}

func grow(r rec, i int) rec {
	r = rec{name: r.name + fmt.Sprint(i), n: r.n + i}
	return r
}
