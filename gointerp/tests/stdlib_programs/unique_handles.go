// expected: documentation (unique is newer than the Go toolchain that makes expected outputs)
package main

import (
	"fmt"
	"strings"
	"unique"
)

type point struct{ x, y int }

func main() {
	a := unique.Make("gopher")
	b := unique.Make(strings.Repeat("go", 1) + "pher")
	c := unique.Make("other")
	fmt.Println(a == b, a == c, a.Value(), c.Value())
	p := unique.Make(point{1, 2})
	q := unique.Make(point{1, 2})
	fmt.Println(p == q, p.Value().x, q.Value())
	var zero unique.Handle[int]
	fmt.Println(zero == unique.Make(0), unique.Make(0) == unique.Make(0))
	set := map[unique.Handle[string]]int{}
	for _, w := range strings.Fields("a b a c b a") {
		set[unique.Make(w)]++
	}
	fmt.Println(len(set), set[unique.Make("a")], set[unique.Make("c")])
}
