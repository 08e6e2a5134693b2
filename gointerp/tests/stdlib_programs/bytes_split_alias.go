// bytes.Split, SplitN, SplitAfter, Fields and Join as Go gives them: parts share the
// input's bytes (a write through a part shows in the input), with Go's lengths,
// capacities and nil results.
package main

import (
	"bytes"
	"fmt"
)

func show(name string, parts [][]byte) {
	fmt.Printf("%s: nil=%v len=%d cap=%d [", name, parts == nil, len(parts), cap(parts))
	for i, p := range parts {
		if i > 0 {
			fmt.Print(" ")
		}
		fmt.Printf("%q/%d/%v", p, cap(p), p == nil)
	}
	fmt.Println("]")
}

func main() {
	b := []byte("a,bb,,ccc")
	parts := bytes.Split(b, []byte(","))
	show("Split", parts)
	parts[0][0] = 'X'
	parts[3][2] = 'Z'
	fmt.Printf("after writes: %s\n", b)
	// Appending to a part (its capacity ends at its length) leaves the input alone.
	parts[1] = append(parts[1], '!')
	fmt.Printf("after append: %s %s\n", b, parts[1])

	show("SplitN 2", bytes.SplitN(b, []byte(","), 2))
	show("SplitN 0", bytes.SplitN(b, []byte(","), 0))
	show("SplitN 10", bytes.SplitN(b, []byte(","), 10))
	show("SplitAfter", bytes.SplitAfter(b, []byte(",")))
	show("SplitAfterN", bytes.SplitAfterN(b, []byte(",,"), 1))
	show("explode", bytes.Split([]byte("héllo"), nil))
	show("explode 3", bytes.SplitN([]byte("héllo"), nil, 3))
	show("explode empty", bytes.Split([]byte{}, nil))
	show("nil input", bytes.Split(nil, []byte(",")))
	show("empty input", bytes.Split([]byte{}, []byte(",")))
	show("no separator", bytes.Split(b, []byte(";")))

	// A slice with room after it: the last part keeps that room.
	room := make([]byte, 5, 16)
	copy(room, "x,y,z")
	last := bytes.Split(room, []byte(","))
	show("room", last)
	last[2] = append(last[2], 'W')
	fmt.Printf("room after append: %q\n", room[:6])

	f := []byte("  one two\tthree  ")
	fs := bytes.Fields(f)
	show("Fields", fs)
	fs[1][0] = 'T'
	fmt.Printf("Fields wrote: %q\n", f)
	show("Fields empty", bytes.Fields([]byte("   ")))
	show("Fields unicode", bytes.Fields([]byte("a\u00a0b\u2003c")))

	j := bytes.Join([][]byte{[]byte("a"), nil, []byte("bc")}, []byte("--"))
	fmt.Printf("Join: %q len=%d cap=%d\n", j, len(j), cap(j))
	j = bytes.Join([][]byte{nil, {}}, nil)
	fmt.Printf("Join empty parts: %q nil=%v\n", j, j == nil)
	j = bytes.Join(nil, []byte(","))
	fmt.Printf("Join none: %q nil=%v\n", j, j == nil)
	one := []byte("solo")
	j = bytes.Join([][]byte{one}, []byte(","))
	j[0] = 'S'
	fmt.Printf("Join one: %q %q\n", j, one)
	big := bytes.Split(bytes.Repeat([]byte("field,"), 300), []byte(","))
	fmt.Println(len(big), len(bytes.Join(big, []byte(";"))))
}
