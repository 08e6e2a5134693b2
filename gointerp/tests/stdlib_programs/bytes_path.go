package main

import (
	"bytes"
	"fmt"
	"io"
	"os"
	"path"
	"path/filepath"
	"strings"
)

func main() {
	b := []byte("  Hello, Bytes World  ")
	fmt.Printf("%q %q %q\n", bytes.TrimSpace(b), bytes.ToUpper(b), bytes.Fields(b))
	fmt.Println(bytes.Contains(b, []byte("Bytes")), bytes.Index(b, []byte("o")), bytes.Count(b, []byte("l")), bytes.Equal([]byte("a"), []byte("a")), bytes.Compare([]byte("a"), []byte("b")))
	fmt.Printf("%q %s\n", bytes.Split([]byte("a,b,c"), []byte(",")), bytes.Join([][]byte{[]byte("x"), []byte("y")}, []byte("+")))
	fmt.Printf("%s %s\n", bytes.ReplaceAll([]byte("aXbXc"), []byte("X"), []byte("--")), bytes.Repeat([]byte("ab"), 2))
	var buf bytes.Buffer
	buf.WriteString("hello ")
	buf.Write([]byte("world"))
	buf.WriteByte('!')
	fmt.Fprintf(&buf, " %d", 42)
	fmt.Println(buf.String(), buf.Len())
	line, err := buf.ReadString(' ')
	fmt.Printf("%q %v %q\n", line, err, buf.String())
	rest, _ := io.ReadAll(&buf)
	fmt.Printf("%q %d\n", rest, buf.Len())
	r := bytes.NewReader([]byte("xyz"))
	c, _ := r.ReadByte()
	fmt.Println(string(c), r.Len())

	for _, p := range []string{"a/b/../c", "/../x", "a//b/./c/", "", "../../a"} {
		fmt.Printf("%q ", path.Clean(p))
	}
	fmt.Println()
	fmt.Println(path.Join("a", "b", "../c"), path.Base("/x/y.txt"), path.Ext("f.tar.gz"), path.Dir("/x/y/z"), path.IsAbs("/a"))
	d, f := filepath.Split("/usr/local/bin")
	fmt.Println(d, f, filepath.Join("/tmp", "x", "y.go"), filepath.Base("a/b.c"), filepath.Ext("a/b.c"))
	rel, err := filepath.Rel("/a/b", "/a/c/d")
	fmt.Println(rel, err)
	m, err := filepath.Match("*.go", "main.go")
	m2, _ := path.Match("a?c", "abc")
	m3, _ := path.Match("[a-c]x", "dx")
	_, err2 := path.Match("[", "x")
	fmt.Println(m, err, m2, m3, err2)

	dir, _ := os.MkdirTemp("", "walk")
	os.MkdirAll(filepath.Join(dir, "sub", "deep"), 0755)
	os.WriteFile(filepath.Join(dir, "a.txt"), []byte("a"), 0644)
	os.WriteFile(filepath.Join(dir, "sub", "b.go"), []byte("b"), 0644)
	filepath.Walk(dir, func(p string, info os.FileInfo, err error) error {
		rel, _ := filepath.Rel(dir, p)
		fmt.Println("walk", rel, info.IsDir())
		return nil
	})
	matches, _ := filepath.Glob(filepath.Join(dir, "*.txt"))
	for _, mt := range matches {
		fmt.Println("glob", strings.TrimPrefix(mt, dir))
	}
	os.RemoveAll(dir)
}
