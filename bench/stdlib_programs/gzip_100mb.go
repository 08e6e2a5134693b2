// gzip of 100 MB of text-like data, written in 1 MB blocks.
package main

import (
	"compress/gzip"
	"fmt"
	"io"
)

type counter struct{ n int }

func (c *counter) Write(p []byte) (int, error) {
	c.n += len(p)
	return len(p), nil
}

func main() {
	block := make([]byte, 1<<20)
	words := []byte("the data library reads and writes tables of numbers and text ")
	x := uint32(1)
	for i := range block {
		x = x*1664525 + 1013904223
		block[i] = words[(int(x>>16)+i)%len(words)]
	}
	var c counter
	w := gzip.NewWriter(&c)
	for i := 0; i < 100; i++ {
		w.Write(block)
	}
	w.Close()
	_ = io.Discard
	fmt.Println(c.n > 0)
}
