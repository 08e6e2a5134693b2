// A range function that calls yield again after the loop body returned false panics.
package main

import "fmt"

func main() {
	for x := range func(yield func(int) bool) {
		yield(1)
		yield(2)
	} {
		fmt.Println(x)
		break
	}
}
