// Reference cycles dropped by the hundred thousand while other cycles stay in use:
// whatever the program can still reach keeps its values.
package main

import "fmt"

type Node struct {
	V          int
	Prev, Next *Node
}

type Tree struct {
	Name     string
	Parent   *Tree
	Children []*Tree
	Attrs    map[string]any
}

type Cell struct {
	X    int
	P    *int
	Self *Cell
	Hook func() int
}

var keep *Node

func ring(n, base int) *Node {
	head := &Node{V: base}
	cur := head
	for i := 1; i < n; i++ {
		nx := &Node{V: base + i, Prev: cur}
		cur.Next = nx
		cur = nx
	}
	cur.Next = head
	head.Prev = cur
	return head
}

func sumForward(h *Node) int {
	s := 0
	for n := h; ; n = n.Next {
		s += n.V
		if n.Next == h {
			return s
		}
	}
}

func sumBackward(h *Node) int {
	s := 0
	for n := h.Prev; ; n = n.Prev {
		s += n.V
		if n == h {
			return s
		}
	}
}

func tree(name string, depth int, parent *Tree) *Tree {
	t := &Tree{Name: name, Parent: parent, Attrs: map[string]any{}}
	t.Attrs["root"] = parent
	t.Attrs["self"] = t
	if depth > 0 {
		for i := 0; i < 3; i++ {
			t.Children = append(t.Children, tree(fmt.Sprint(name, i), depth-1, t))
		}
	}
	return t
}

func leaves(t *Tree) int {
	if len(t.Children) == 0 {
		return 1
	}
	n := 0
	for _, c := range t.Children {
		if c.Parent != t {
			panic("parent lost")
		}
		n += leaves(c)
	}
	return n
}

func newCell(x int) *Cell {
	c := &Cell{X: x}
	c.P = &c.X
	c.Self = c
	c.Hook = func() int { return c.Self.X + *c.P }
	return c
}

func main() {
	keep = ring(1000, 0)
	local := ring(500, 1)
	kept := tree("t", 4, nil)
	cell := newCell(21)
	m := map[string]any{}
	m["self"] = m
	s := []any{nil, "x"}
	s[0] = s
	var fib func(int) int
	fib = func(n int) int {
		if n < 2 {
			return n
		}
		return fib(n-1) + fib(n-2)
	}
	total := 0
	for r := 0; r < 12; r++ {
		h := ring(100000, r)
		total += h.Prev.V
		t := tree("d", 6, nil)
		total += leaves(t)
		c := newCell(r)
		total += c.Hook()
		d := map[int]any{}
		d[0] = d
		e := []any{nil}
		e[0] = e
	}
	fmt.Println(total)
	fmt.Println(sumForward(keep), sumBackward(keep), sumForward(local), sumBackward(local))
	fmt.Println(leaves(kept), kept.Children[2].Children[1].Name, kept.Children[0].Attrs["self"] == kept.Children[0])
	fmt.Println(cell.Hook(), *cell.Self.Self.P)
	fmt.Println(len(m["self"].(map[string]any)), s[0].([]any)[1], fib(20))
}
