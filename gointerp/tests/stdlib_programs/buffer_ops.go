package main

import (
	"bytes"
	"encoding/json"
	"fmt"
	"io"
	"strings"
)

func main() {
	var b bytes.Buffer
	fmt.Println(b.Len(), b.String() == "", b.Bytes() == nil)
	b.WriteString("héllo\nworld\n")
	b.WriteRune('→')
	b.WriteByte('!')
	fmt.Println(b.Len(), b.String())
	line, err := b.ReadString('\n')
	fmt.Printf("%q %v %d\n", line, err, b.Len())
	r, size, err := b.ReadRune()
	fmt.Println(string(r), size, err, b.UnreadRune(), b.UnreadRune() != nil)
	c, _ := b.ReadByte()
	fmt.Println(string(c), b.UnreadByte(), string(b.Next(3)))
	rest, err := b.ReadBytes('x')
	fmt.Printf("%q %v\n", rest, err)
	_, err = b.ReadByte()
	fmt.Println(err)
	nb := bytes.NewBufferString("abcdef")
	nb.Truncate(3)
	p := make([]byte, 2)
	n, _ := nb.Read(p)
	fmt.Println(n, string(p[:n]), nb.String())
	var sink strings.Builder
	wn, err := nb.WriteTo(&sink)
	fmt.Println(wn, err, sink.String(), nb.Len())
	var rf bytes.Buffer
	m, err := rf.ReadFrom(strings.NewReader(strings.Repeat("z", 1500)))
	fmt.Println(m, err, rf.Len())
	all, _ := io.ReadAll(&rf)
	fmt.Println(len(all), rf.Len())
	var jb bytes.Buffer
	json.NewEncoder(&jb).Encode(map[string]int{"a": 1})
	fmt.Print(jb.String())
	defer func() { fmt.Println("recovered:", recover()) }()
	nb.Truncate(10)
}
