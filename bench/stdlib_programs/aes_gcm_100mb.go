// AES-256-GCM sealing and opening 100 MB, in 1 MB messages.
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
	key := make([]byte, 32)
	c, _ := aes.NewCipher(key)
	g, _ := cipher.NewGCM(c)
	nonce := make([]byte, g.NonceSize())
	h := sha256.New()
	sealed := make([]byte, 0, len(block)+g.Overhead())
	opened := make([]byte, 0, len(block))
	for i := 0; i < 100; i++ {
		nonce[0] = byte(i)
		sealed = g.Seal(sealed[:0], nonce, block, nil)
		var err error
		opened, err = g.Open(opened[:0], nonce, sealed, nil)
		if err != nil {
			panic(err)
		}
		h.Write(sealed[len(sealed)-16:])
	}
	fmt.Printf("%x %d\n", h.Sum(nil), len(opened))
}
