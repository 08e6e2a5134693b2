// An array larger than the heap ends with Go's out-of-memory error.
package main

import "fmt"

func main() {
	var a [1 << 40]byte
	a[5] = 1
	fmt.Println(a[5])
}
