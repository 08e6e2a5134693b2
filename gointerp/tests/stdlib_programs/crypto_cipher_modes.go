package main

import (
	"bytes"
	"crypto/aes"
	"crypto/cipher"
	"crypto/des"
	"crypto/rc4"
	"encoding/hex"
	"fmt"
	"sync"
)

func main() {
	key, _ := hex.DecodeString("000102030405060708090a0b0c0d0e0f")
	b, err := aes.NewCipher(key)
	fmt.Println(err)
	pt, _ := hex.DecodeString("00112233445566778899aabbccddeeff")
	ct := make([]byte, 16)
	b.Encrypt(ct, pt)
	fmt.Printf("%x %T\n", ct, b)
	b.Decrypt(ct, ct)
	fmt.Printf("%x\n", ct)
	_, err = aes.NewCipher(key[:5])
	fmt.Println(err)
	iv := make([]byte, 16)
	msg := bytes.Repeat([]byte("0123456789abcdef"), 3)
	out := make([]byte, len(msg))
	cipher.NewCBCEncrypter(b, iv).CryptBlocks(out, msg)
	fmt.Printf("cbc %x\n", out)
	cipher.NewCBCDecrypter(b, iv).CryptBlocks(out, out)
	fmt.Printf("%s\n", out)
	s := cipher.NewCTR(b, iv)
	s.XORKeyStream(out, msg[:5])
	s.XORKeyStream(out[5:], msg[5:])
	fmt.Printf("ctr %x\n", out)
	for _, mk := range []func(cipher.Block, []byte) cipher.Stream{cipher.NewCFBEncrypter, cipher.NewOFB} {
		mk(b, iv).XORKeyStream(out, msg)
		fmt.Printf("%x\n", out)
	}
	g, _ := cipher.NewGCM(b)
	nonce := make([]byte, 12)
	sealed := g.Seal(nil, nonce, msg, []byte("ad"))
	fmt.Printf("gcm %x\n", sealed)
	o, err := g.Open(nil, nonce, sealed, []byte("ad"))
	fmt.Printf("%s %v\n", o, err)
	sealed[3] ^= 1
	o, err = g.Open(nil, nonce, sealed, []byte("ad"))
	fmt.Printf("%q %v\n", o, err)
	g2, _ := cipher.NewGCMWithNonceSize(b, 7)
	fmt.Printf("%x\n", g2.Seal(nil, nonce[:7], msg, nil))
	g3, _ := cipher.NewGCMWithTagSize(b, 13)
	fmt.Printf("%x\n", g3.Seal(nil, nonce, msg, nil))
	d, _ := des.NewTripleDESCipher(bytes.Repeat(key[:8], 3))
	d.Encrypt(out, msg)
	fmt.Printf("des %x\n", out[:8])
	r, _ := rc4.NewCipher(key)
	r.XORKeyStream(out, msg)
	fmt.Printf("rc4 %x\n", out)

	// Goroutines may share one Block.
	want := make([]byte, 16)
	b.Encrypt(want, pt)
	var wg sync.WaitGroup
	var mu sync.Mutex
	mismatches := 0
	for g := 0; g < 8; g++ {
		wg.Add(1)
		go func() {
			defer wg.Done()
			out := make([]byte, 16)
			for i := 0; i < 5000; i++ {
				b.Encrypt(out, pt)
				if !bytes.Equal(out, want) {
					mu.Lock()
					mismatches++
					mu.Unlock()
				}
			}
		}()
	}
	wg.Wait()
	fmt.Println("shared block mismatches:", mismatches)
}
