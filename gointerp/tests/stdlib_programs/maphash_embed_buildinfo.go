package main

import (
	"debug/buildinfo"
	"embed"
	"errors"
	"fmt"
	"hash/maphash"
	"io/fs"
	"strings"
)

func main() {
	seed := maphash.MakeSeed()
	var h maphash.Hash
	h.SetSeed(seed)
	h.WriteString("hello, ")
	h.Write([]byte("world"))
	h.WriteByte('!')
	sum := h.Sum64()
	long := strings.Repeat("abcdefghij", 100)
	var h2 maphash.Hash
	h2.SetSeed(seed)
	for i := 0; i < len(long); i += 7 {
		end := i + 7
		if end > len(long) {
			end = len(long)
		}
		h2.WriteString(long[i:end])
	}
	// Pieces and whole texts hash alike; the same seed gives the same sum.
	fmt.Println(sum == maphash.String(seed, "hello, world!"), h2.Sum64() == maphash.String(seed, long), maphash.Bytes(seed, []byte(long)) == maphash.String(seed, long))
	fmt.Println(maphash.String(seed, "a") != maphash.String(seed, "b"), maphash.String(seed, "") == maphash.String(seed, ""))
	other := maphash.MakeSeed()
	fmt.Println(maphash.String(other, "hello") != maphash.String(seed, "hello"), other != seed)
	h.Reset()
	fmt.Println(h.Sum64() == maphash.String(seed, ""), h.Seed() == seed, h.Size(), h.BlockSize(), len(h.Sum(nil)))
	var zero maphash.Hash
	zero.WriteString("x")
	fmt.Println(zero.Sum64() == maphash.String(zero.Seed(), "x"))
	seen := map[uint64]bool{}
	for i := 0; i < 10000; i++ {
		seen[maphash.String(seed, fmt.Sprint(i))] = true
	}
	fmt.Println(len(seen))
	func() {
		defer func() { fmt.Println("recovered:", recover()) }()
		maphash.String(maphash.Seed{}, "x")
	}()

	var files embed.FS
	_, err := files.ReadFile("a.txt")
	fmt.Println(err, errors.Is(err, fs.ErrNotExist))
	entries, err := fs.ReadDir(files, ".")
	fmt.Println(len(entries), err)
	_, err = fs.Sub(files, "dir")
	fmt.Println(err)

	_, err = buildinfo.ReadFile("/bin/true")
	fmt.Println(err)
	_, err = buildinfo.ReadFile("/nonexistent")
	fmt.Println(err)
	_, err = buildinfo.Read(strings.NewReader("short"))
	fmt.Println(err)
}
