// Command fmt_go times the same fmt.Sprintf calls as bench/fmt.cpp, compiled by Go.
//
//	GO111MODULE=off go run bench/fmt_go.go
package main

import (
	"fmt"
	"testing"
)

type Point struct {
	X    int
	Y    float64
	Name string
}

var sink string

func run(name string, f func()) {
	r := testing.Benchmark(func(b *testing.B) {
		for i := 0; i < b.N; i++ {
			f()
		}
	})
	fmt.Printf("%-20s %8.1f ns/op\n", name, float64(r.T.Nanoseconds())/float64(r.N))
}

func main() {
	var i any = 123456789
	var f any = 3.14159265358979
	var s any = "hello, world"
	var sl any = []int{0, 11, 22, 33}
	var p any = Point{3, 4.5, "pt"}
	run("SprintfInt", func() { sink = fmt.Sprintf("%v", i) })
	run("SprintfFloat", func() { sink = fmt.Sprintf("%v", f) })
	run("SprintfString", func() { sink = fmt.Sprintf("%v", s) })
	run("SprintfMixed", func() { sink = fmt.Sprintf("%s=%d (%.2f)", "n", 42, 2.5) })
	run("SprintfSlice", func() { sink = fmt.Sprintf("%v", sl) })
	run("SprintfRecord", func() { sink = fmt.Sprintf("%+v", p) })
}
