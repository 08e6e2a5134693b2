// Infinite recursion with large frames ends with a stack overflow too.
package main

func f(n int) int {
	var a [4096]int
	a[n%4096] = n
	return f(n+1) + a[(n*7)%4096]
}

func main() { println(f(0)) }
