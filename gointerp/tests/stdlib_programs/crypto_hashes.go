package main

import (
	"crypto"
	"crypto/hmac"
	"crypto/md5"
	"crypto/rand"
	"crypto/sha1"
	"crypto/sha256"
	"crypto/sha512"
	"crypto/subtle"
	"encoding/hex"
	"fmt"
	"hash"
	"io"
	"strings"
)

func main() {
	data := []byte("The quick brown fox jumps over the lazy dog")
	fmt.Printf("%x\n%x\n%x\n%x\n", md5.Sum(data), sha1.Sum(data), sha256.Sum256(data), sha256.Sum224(data))
	fmt.Printf("%x\n%x\n%x\n%x\n", sha512.Sum512(data), sha512.Sum384(data), sha512.Sum512_224(data), sha512.Sum512_256(data))
	fmt.Printf("%x\n", sha256.Sum256(nil))

	for _, c := range []struct {
		name string
		h    hash.Hash
	}{{"md5", md5.New()}, {"sha1", sha1.New()}, {"sha224", sha256.New224()}, {"sha256", sha256.New()},
		{"sha384", sha512.New384()}, {"sha512", sha512.New()}} {
		io.WriteString(c.h, "The quick brown fox ")
		partial := c.h.Sum([]byte{0xAA})
		io.Copy(c.h, strings.NewReader("jumps over the lazy dog"))
		full := hex.EncodeToString(c.h.Sum(nil))
		c.h.Reset()
		c.h.Write([]byte("abc"))
		fmt.Println(c.name, c.h.Size(), c.h.BlockSize(), len(partial), partial[0], full[:16], hex.EncodeToString(c.h.Sum(nil))[:16])
	}

	for _, h := range []crypto.Hash{crypto.MD5, crypto.SHA1, crypto.SHA256, crypto.SHA512, crypto.SHA3_256, crypto.BLAKE2b_512, crypto.Hash(0), crypto.Hash(99)} {
		fmt.Println(h, h.Available(), h.HashFunc() == h)
	}
	fmt.Println(crypto.SHA384.Size(), crypto.MD5SHA1.Size())
	fmt.Printf("%x\n", crypto.SHA256.New().Sum(nil)[:4])

	mac := hmac.New(sha256.New, []byte("key"))
	mac.Write(data)
	sum := mac.Sum(nil)
	fmt.Printf("%x\n", sum)
	long := hmac.New(sha1.New, []byte(strings.Repeat("k", 100)))
	long.Write([]byte("msg"))
	fmt.Printf("%x %d %d\n", long.Sum(nil), long.Size(), long.BlockSize())
	check := hmac.New(sha256.New, []byte("key"))
	check.Write(data)
	fmt.Println(hmac.Equal(sum, check.Sum(nil)), hmac.Equal(sum, sum[:4]))
	check.Reset()
	check.Write(data)
	fmt.Println(hmac.Equal(sum, check.Sum(nil)))

	fmt.Println(subtle.ConstantTimeCompare([]byte("abc"), []byte("abc")), subtle.ConstantTimeCompare([]byte("abc"), []byte("abd")),
		subtle.ConstantTimeByteEq(3, 3), subtle.ConstantTimeEq(5, 6), subtle.ConstantTimeSelect(1, 10, 20),
		subtle.ConstantTimeSelect(0, 10, 20), subtle.ConstantTimeLessOrEq(3, 4), subtle.ConstantTimeLessOrEq(5, 4))
	x := []byte{1, 2, 3}
	subtle.ConstantTimeCopy(1, x, []byte{7, 8, 9})
	fmt.Println(x)

	buf := make([]byte, 32)
	n, err := rand.Read(buf)
	zero := 0
	for _, b := range buf {
		if b == 0 {
			zero++
		}
	}
	fmt.Println(n, err, zero < 8)
	var other [32]byte
	io.ReadFull(rand.Reader, other[:])
	fmt.Println(string(other[:]) != string(buf))

	defer func() { fmt.Println("recovered:", recover()) }()
	crypto.SHA3_512.New()
}
