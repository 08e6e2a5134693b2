package main

import (
	"bufio"
	"bytes"
	"encoding/binary"
	"fmt"
	"io"
	"os"
	"runtime"
	"runtime/debug"
)

// Reads the start of a heap dump: its header, then the parameters record.
func main() {
	var m runtime.MemStats
	runtime.ReadMemStats(&m)
	fmt.Println("size classes:", len(m.BySize))
	for i, c := range m.BySize {
		if c.Frees > c.Mallocs {
			fmt.Println("class", i, "frees more than it allocates")
		}
	}
	fmt.Println(m.BySize[0].Size, m.BySize[1].Size, m.BySize[18].Size, m.BySize[32].Size, m.BySize[60].Size)

	f, err := os.CreateTemp("", "heapdump")
	if err != nil {
		fmt.Println(err)
		return
	}
	defer os.Remove(f.Name())
	debug.WriteHeapDump(f.Fd())
	f.Close()

	data, err := os.ReadFile(f.Name())
	if err != nil {
		fmt.Println(err)
		return
	}
	r := bufio.NewReader(bytes.NewReader(data))
	header, _ := r.ReadString('\n')
	fmt.Printf("header %q\n", header)
	tag, _ := binary.ReadUvarint(r)
	bigEndian, _ := binary.ReadUvarint(r)
	ptrSize, _ := binary.ReadUvarint(r)
	binary.ReadUvarint(r) // heap start
	binary.ReadUvarint(r) // heap end
	arch := readString(r)
	version := readString(r)
	ncpu, _ := binary.ReadUvarint(r)
	fmt.Println("first record:", tag, "big endian:", bigEndian, "pointer size:", ptrSize, "arch:", arch)
	fmt.Println("version matches:", version == runtime.Version(), "cpus match:", ncpu == uint64(runtime.NumCPU()))
	fmt.Println("ends with EOF record:", data[len(data)-1] == 0)
}

func readString(r *bufio.Reader) string {
	n, _ := binary.ReadUvarint(r)
	b := make([]byte, n)
	io.ReadFull(r, b)
	return string(b)
}
