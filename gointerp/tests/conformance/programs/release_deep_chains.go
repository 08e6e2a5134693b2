// Dropping long chains of objects: a linked list, a degenerate tree and a
// chain of self-referential pointer types, each 100,000 links long.
package main

import "fmt"

type Node struct {
	V    int
	Next *Node
}

type Tree struct {
	L, R *Tree
	V    int
}

type Number *Number

type Cell struct {
	Items []any
}

func main() {
	for round := 0; round < 3; round++ {
		var head *Node
		for i := 0; i < 100000; i++ {
			head = &Node{i, head}
		}
		fmt.Println("list", head.V)
		head = nil

		var t *Tree
		for i := 0; i < 100000; i++ {
			if i%2 == 0 {
				t = &Tree{L: t, V: i}
			} else {
				t = &Tree{R: t, V: i}
			}
		}
		fmt.Println("tree", t.V)
		t = nil

		var n Number
		for i := 0; i < 100000; i++ {
			m := new(Number)
			*m = n
			n = m
		}
		fmt.Println("number", n != nil)
		n = nil

		// Chains through slices, interfaces and maps.
		var c any = 0
		for i := 0; i < 100000; i++ {
			c = Cell{[]any{c}}
		}
		m := map[int]any{}
		for i := 0; i < 100000; i++ {
			m = map[int]any{i: m}
		}
		fmt.Println("nested", c != nil, len(m))
	}
}
