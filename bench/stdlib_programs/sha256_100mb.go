// sha256 of 100 MB, written in 1 MB blocks.
package main

import (
	"crypto/sha256"
	"fmt"
)

func main() {
	block := make([]byte, 1<<20)
	for i := range block {
		block[i] = byte(i * 31)
	}
	h := sha256.New()
	for i := 0; i < 100; i++ {
		h.Write(block)
	}
	fmt.Printf("%x\n", h.Sum(nil))
}
