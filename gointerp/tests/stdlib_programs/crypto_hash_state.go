// Hashes save their running state in compiled Go's format and carry on from a saved one.
package main

import (
	"crypto/md5"
	"crypto/sha1"
	"crypto/sha256"
	"crypto/sha512"
	"encoding"
	"encoding/hex"
	"fmt"
	"hash"
	"strings"
)

func main() {
	makers := []struct {
		name string
		new  func() hash.Hash
	}{{"md5", md5.New}, {"sha1", sha1.New}, {"sha224", sha256.New224}, {"sha256", sha256.New},
		{"sha384", sha512.New384}, {"sha512", sha512.New}, {"sha512/224", sha512.New512_224}, {"sha512/256", sha512.New512_256}}
	data := []byte(strings.Repeat("The quick brown fox jumps over the lazy dog. ", 10))
	for _, m := range makers {
		for _, cut := range []int{0, 3, 64, 130} {
			h := m.new()
			h.Write(data[:cut])
			state, err := h.(encoding.BinaryMarshaler).MarshalBinary()
			if err != nil {
				fmt.Println(m.name, err)
				continue
			}
			if cut == 130 {
				fmt.Printf("%s state %d bytes: %s\n", m.name, len(state), hex.EncodeToString(state))
			}
			back := m.new()
			if err := back.(encoding.BinaryUnmarshaler).UnmarshalBinary(state); err != nil {
				fmt.Println(m.name, err)
				continue
			}
			back.Write(data[cut:])
			h.Write(data[cut:])
			whole := m.new()
			whole.Write(data)
			fmt.Printf("%s cut %d: %x %v\n", m.name, cut, back.Sum(nil)[:8], string(back.Sum(nil)) == string(whole.Sum(nil)) && string(h.Sum(nil)) == string(whole.Sum(nil)))
		}
	}
	s256, _ := sha256.New().(encoding.BinaryMarshaler).MarshalBinary()
	fmt.Println(sha256.New224().(encoding.BinaryUnmarshaler).UnmarshalBinary(s256))
	fmt.Println(sha256.New().(encoding.BinaryUnmarshaler).UnmarshalBinary(s256[:20]))
	fmt.Println(sha1.New().(encoding.BinaryUnmarshaler).UnmarshalBinary(s256))
	fmt.Println(md5.New().(encoding.BinaryUnmarshaler).UnmarshalBinary([]byte("md")))
	s512, _ := sha512.New().(encoding.BinaryMarshaler).MarshalBinary()
	fmt.Println(sha512.New384().(encoding.BinaryUnmarshaler).UnmarshalBinary(s512))
	fmt.Println(sha512.New().(encoding.BinaryUnmarshaler).UnmarshalBinary(append(s512, 0)))
}
