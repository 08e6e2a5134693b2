package main

import "fmt"

// A deferred call that recovers and panics again: Go lists the first panic as recovered.
func main() {
	defer func() {
		r := recover()
		panic(fmt.Sprint("again: ", r))
	}()
	defer func() {
		fmt.Println("deferred, still panicking")
	}()
	panic("first")
}
