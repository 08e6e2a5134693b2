// Function literals where a statement begins: called at once, deferred, in goroutines.
package main

import "fmt"

func main() {
	func() {}()
	func() { fmt.Println("called") }()
	func(n int) { fmt.Println("with", n) }(7)
	r := func(a, b int) (int, bool) { return a + b, true }
	fmt.Println(r(1, 2))
	done := make(chan bool)
	go func() { done <- true }()
	fmt.Println(<-done)
	defer func() { fmt.Println("deferred") }()
	f := func() {}
	fmt.Println(f != nil)
}
