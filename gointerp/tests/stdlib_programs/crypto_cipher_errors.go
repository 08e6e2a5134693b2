package main

import (
	"bytes"
	"crypto/aes"
	"crypto/cipher"
	"crypto/des"
	"crypto/rc4"
	"fmt"
	"io"
)

func try(name string, f func()) {
	defer func() {
		if r := recover(); r != nil {
			fmt.Printf("%s: panic: %v\n", name, r)
		}
	}()
	f()
	fmt.Printf("%s: ok\n", name)
}

func main() {
	for _, n := range []int{0, 15, 17, 33} {
		_, err := aes.NewCipher(make([]byte, n))
		fmt.Println(err)
	}
	_, err := des.NewCipher(make([]byte, 7))
	fmt.Println(err)
	_, err = des.NewTripleDESCipher(make([]byte, 16))
	fmt.Println(err)
	_, err = rc4.NewCipher(nil)
	fmt.Println(err)
	_, err = rc4.NewCipher(make([]byte, 257))
	fmt.Println(err)

	key := []byte("0123456789abcdef")
	b, _ := aes.NewCipher(key)
	buf := make([]byte, 32)
	try("short input", func() { b.Encrypt(buf, buf[:15]) })
	try("short output", func() { b.Decrypt(buf[:3], buf) })
	try("overlap", func() { b.Encrypt(buf[1:], buf) })
	try("in place", func() { b.Encrypt(buf, buf) })
	try("cbc iv", func() { cipher.NewCBCEncrypter(b, make([]byte, 8)) })
	try("cbc partial", func() { cipher.NewCBCEncrypter(b, make([]byte, 16)).CryptBlocks(buf, buf[:20]) })
	try("cbc short dst", func() { cipher.NewCBCDecrypter(b, make([]byte, 16)).CryptBlocks(buf[:16], buf) })
	try("ctr iv", func() { cipher.NewCTR(b, make([]byte, 4)) })
	try("ctr short dst", func() { cipher.NewCTR(b, make([]byte, 16)).XORKeyStream(buf[:2], buf) })
	try("ofb iv", func() { cipher.NewOFB(b, nil) })
	try("cfb iv", func() { cipher.NewCFBDecrypter(b, nil) })

	_, err = cipher.NewGCMWithTagSize(b, 11)
	fmt.Println(err)
	_, err = cipher.NewGCMWithNonceSize(b, 0)
	fmt.Println(err)
	d, _ := des.NewCipher(key[:8])
	_, err = cipher.NewGCM(d)
	fmt.Println(err)

	g, _ := cipher.NewGCM(b)
	nonce := make([]byte, g.NonceSize())
	fmt.Println(g.NonceSize(), g.Overhead())
	try("gcm nonce", func() { g.Seal(nil, nonce[:5], nil, nil) })
	sealed := g.Seal(nil, nonce, []byte("secret"), nil)
	_, err = g.Open(nil, nonce, sealed[:10], nil)
	fmt.Println(err)
	_, err = g.Open(nil, nonce, sealed, []byte("other data"))
	fmt.Println(err)
	// Seal appends to dst and may reuse its capacity; open in place.
	prefix := append(make([]byte, 0, 64), "hdr:"...)
	out := g.Seal(prefix, nonce, []byte("in place"), nil)
	fmt.Printf("%s %x\n", out[:4], out[4:])
	pt, err := g.Open(out[4:4], nonce, out[4:], nil)
	fmt.Printf("%q %v\n", pt, err)
	empty := g.Seal(nil, nonce, nil, nil)
	fmt.Printf("%x\n", empty)

	// Stream readers and writers over CTR.
	var sink bytes.Buffer
	w := cipher.StreamWriter{S: cipher.NewCTR(b, make([]byte, 16)), W: &sink}
	io.WriteString(w, "streamed through CTR")
	w.Close()
	fmt.Printf("%x\n", sink.Bytes())
	r := cipher.StreamReader{S: cipher.NewCTR(b, make([]byte, 16)), R: &sink}
	back, _ := io.ReadAll(r)
	fmt.Printf("%s\n", back)

	// Triple DES and DES with CBC; DES block sizes.
	td, _ := des.NewTripleDESCipher([]byte("0123456789abcdefFEDCBA98"))
	fmt.Println(td.BlockSize(), des.BlockSize, aes.BlockSize)
	msg := []byte("eight by eight..")
	enc := make([]byte, len(msg))
	cipher.NewCBCEncrypter(td, key[:8]).CryptBlocks(enc, msg)
	fmt.Printf("%x\n", enc)
	cipher.NewCBCDecrypter(td, key[:8]).CryptBlocks(enc, enc)
	fmt.Printf("%s\n", enc)
	try("des short", func() { d.Encrypt(buf, buf[:3]) })
	rc, _ := rc4.NewCipher(key)
	try("rc4 overlap", func() { rc.XORKeyStream(buf[1:], buf[:8]) })
	rc.Reset()

	// A panic the script does not recover prints as Go prints it.
	cipher.NewCBCEncrypter(b, make([]byte, 16)).CryptBlocks(buf, buf[:7])
}
