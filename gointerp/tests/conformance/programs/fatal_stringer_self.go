// A String method that prints its own receiver recurses until the stack is exhausted.
package main

import "fmt"

type T struct{ n int }

func (t T) String() string { return fmt.Sprint(t) }

func main() { fmt.Println(T{1}) }
