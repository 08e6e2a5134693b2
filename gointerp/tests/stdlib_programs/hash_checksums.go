package main

import (
	"fmt"
	"hash"
	"hash/adler32"
	"hash/crc32"
	"hash/crc64"
	"hash/fnv"
	"io"
	"strings"
)

func main() {
	data := []byte("The quick brown fox jumps over the lazy dog")
	fmt.Printf("%08x %08x %08x\n", crc32.ChecksumIEEE(data), crc32.Checksum(data, crc32.MakeTable(crc32.Castagnoli)),
		crc32.Checksum(data, crc32.MakeTable(crc32.Koopman)))
	fmt.Printf("%016x %016x\n", crc64.Checksum(data, crc64.MakeTable(crc64.ISO)), crc64.Checksum(data, crc64.MakeTable(crc64.ECMA)))
	fmt.Printf("%08x %08x\n", adler32.Checksum(data), adler32.Checksum(nil))
	crc := crc32.Update(0, crc32.IEEETable, data[:10])
	fmt.Println(crc32.Update(crc, crc32.IEEETable, data[10:]) == crc32.ChecksumIEEE(data))

	hashes := []struct {
		name string
		h    hash.Hash
	}{
		{"crc32", crc32.NewIEEE()}, {"crc64", crc64.New(crc64.MakeTable(crc64.ECMA))}, {"adler32", adler32.New()},
		{"fnv32", fnv.New32()}, {"fnv32a", fnv.New32a()}, {"fnv64", fnv.New64()}, {"fnv64a", fnv.New64a()},
		{"fnv128", fnv.New128()}, {"fnv128a", fnv.New128a()},
	}
	for _, c := range hashes {
		io.Copy(c.h, strings.NewReader(string(data)))
		sum := c.h.Sum([]byte("x:"))
		c.h.Reset()
		c.h.Write([]byte("a"))
		fmt.Printf("%-8s size=%d block=%d %x %x\n", c.name, c.h.Size(), c.h.BlockSize(), sum, c.h.Sum(nil))
	}
	h32 := fnv.New32a()
	h32.Write([]byte("hello"))
	h64 := fnv.New64a()
	h64.Write([]byte("hello"))
	fmt.Println(h32.Sum32(), h64.Sum64())
	var big []byte
	for i := 0; i < 20000; i++ {
		big = append(big, byte(i*7))
	}
	fmt.Println(adler32.Checksum(big), crc32.ChecksumIEEE(big))
}
