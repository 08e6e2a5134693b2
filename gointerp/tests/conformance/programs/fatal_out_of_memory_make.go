// A slice larger than the heap ends with Go's out-of-memory error.
package main

import "fmt"

func main() {
	n := 1 << 40
	s := make([]byte, n)
	fmt.Println(len(s))
}
