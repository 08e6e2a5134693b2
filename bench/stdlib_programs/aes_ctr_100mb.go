// AES-128-CTR over 100 MB, in 1 MB writes.
package main

import (
	"crypto/aes"
	"crypto/cipher"
	"crypto/sha256"
	"fmt"
)

func main() {
	block := make([]byte, 1<<20)
	for i := range block {
		block[i] = byte(i * 31)
	}
	c, _ := aes.NewCipher(make([]byte, 16))
	s := cipher.NewCTR(c, make([]byte, aes.BlockSize))
	out := make([]byte, len(block))
	h := sha256.New()
	for i := 0; i < 100; i++ {
		s.XORKeyStream(out, block)
		h.Write(out[:64])
	}
	fmt.Printf("%x\n", h.Sum(nil))
}
