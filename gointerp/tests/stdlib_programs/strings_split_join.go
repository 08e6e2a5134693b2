// Splitting, fields and joining at the edges: empty pieces, empty separators, UTF-8 spaces,
// pieces that outlive their slice.
package main

import (
	"bytes"
	"fmt"
	"strings"
)

func main() {
	for _, c := range []struct{ s, sep string }{{"", ","}, {"a", ","}, {",", ","}, {"a,b,,c,", ","}, {"abc", ""}, {"a--b--", "--"}, {"héllo wörld", "ö"}} {
		fmt.Printf("%q %q %q %q\n", strings.Split(c.s, c.sep), strings.SplitAfter(c.s, c.sep), strings.SplitN(c.s, c.sep, 2), strings.SplitN(c.s, c.sep, 0))
		fmt.Printf("%q\n", bytes.Split([]byte(c.s), []byte(c.sep)))
	}
	fmt.Printf("%q %q %q\n", strings.Fields("  a \t b\n c\u00a0d\u2003e  "), strings.Fields(""), strings.Fields("   "))
	fmt.Printf("%q %q %q %q\n", strings.Join(nil, ","), strings.Join([]string{"a"}, ","), strings.Join([]string{"", "b", ""}, "--"), strings.Join(strings.Split("x y z", " ")[1:], "+"))
	parts := strings.Split("keep,alive", ",")
	s := parts[1]
	parts = nil
	fmt.Println(s, len(s))
}
