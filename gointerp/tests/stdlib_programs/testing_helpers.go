package main

import (
	"bytes"
	"errors"
	"fmt"
	"io"
	"io/fs"
	"log"
	"math/rand"
	"os"
	"reflect"
	"strings"
	"testing/fstest"
	"testing/iotest"
	"testing/quick"
	"time"
)

type pair struct {
	A int8
	B string
}

func main() {
	r := iotest.OneByteReader(strings.NewReader("hello"))
	b := make([]byte, 4)
	n, err := r.Read(b)
	fmt.Println(n, err, string(b[:n]))
	r = iotest.HalfReader(strings.NewReader("hello"))
	n, _ = r.Read(b)
	fmt.Println(n, string(b[:n]))
	r = iotest.DataErrReader(strings.NewReader("hi"))
	n, err = r.Read(b)
	fmt.Println(n, err)
	r = iotest.TimeoutReader(strings.NewReader("abc"))
	n, err = r.Read(b)
	fmt.Println(n, err)
	n, err = r.Read(b)
	fmt.Println(n, err, err == iotest.ErrTimeout)
	boom := errors.New("boom")
	n, err = iotest.ErrReader(boom).Read(b)
	fmt.Println(n, err == boom)
	fmt.Println(iotest.TestReader(strings.NewReader("some content here"), []byte("some content here")))
	fmt.Println(iotest.TestReader(strings.NewReader("abc"), []byte("abd")))
	var w bytes.Buffer
	tw := iotest.TruncateWriter(&w, 3)
	n, err = tw.Write([]byte("abcdef"))
	fmt.Println(n, err, w.String())
	var logged bytes.Buffer
	log.SetOutput(&logged)
	log.SetFlags(0)
	lr := iotest.NewReadLogger("r:", strings.NewReader("xy"))
	io.ReadAll(lr)
	lw := iotest.NewWriteLogger("w:", io.Discard)
	lw.Write([]byte("zz"))
	fmt.Print(logged.String())

	fsys := fstest.MapFS{
		"hello.txt":       {Data: []byte("hello, world\n"), Mode: 0o644, ModTime: time.Date(2020, 1, 2, 3, 4, 5, 0, time.UTC)},
		"dir/a.go":        {Data: []byte("package a\n")},
		"dir/sub/b.txt":   {Data: []byte("b")},
		"empty":           {Mode: fs.ModeDir | 0o755},
	}
	data, err := fs.ReadFile(fsys, "hello.txt")
	fmt.Printf("%q %v\n", data, err)
	entries, err := fs.ReadDir(fsys, "dir")
	for _, e := range entries {
		fmt.Println(e.Name(), e.IsDir())
	}
	matches, _ := fs.Glob(fsys, "dir/*.go")
	fmt.Println(matches, err)
	fs.WalkDir(fsys, ".", func(p string, d fs.DirEntry, err error) error {
		fmt.Print(p, " ")
		return nil
	})
	fmt.Println()
	st, _ := fs.Stat(fsys, "hello.txt")
	fmt.Println(st.Name(), st.Size(), st.Mode(), st.ModTime(), st.IsDir())
	_, err = fsys.Open("missing")
	fmt.Println(err, errors.Is(err, fs.ErrNotExist))
	_, err = fsys.Open("../x")
	fmt.Println(err)
	fmt.Println(fstest.TestFS(fsys, "hello.txt", "dir/a.go", "dir/sub/b.txt"))
	err = fstest.TestFS(fsys, "nothere.txt")
	fmt.Println(strings.SplitN(fmt.Sprint(err), "\n", 2)[0])
	sub, _ := fs.Sub(fsys, "dir")
	data, err = fs.ReadFile(sub, "sub/b.txt")
	fmt.Println(string(data), err)

	rnd := rand.New(rand.NewSource(1))
	cfg := &quick.Config{MaxCount: 50, Rand: rnd}
	fmt.Println(quick.Check(func(a, b int) bool { return a+b == b+a }, cfg))
	err = quick.Check(func(x uint8) bool { return x < 200 }, cfg)
	ce, ok := err.(*quick.CheckError)
	fmt.Println(ok, ce != nil && ce.Count > 0, len(ce.In))
	fmt.Println(quick.CheckEqual(func(s string) int { return len(s) }, func(s string) int { return len([]byte(s)) }, cfg))
	err = quick.CheckEqual(func(x int) int { return x }, func(x int) int { return x + 1 }, cfg)
	_, ok = err.(*quick.CheckEqualError)
	fmt.Println(ok)
	fmt.Println(quick.Check(func(p pair, xs []float64, m map[string]bool) bool { return len(p.B) >= 0 }, cfg))
	v, ok := quick.Value(reflectTypeOfPair(), rnd)
	fmt.Println(ok, v.Type())
	fmt.Println(quick.Check(42, nil))
	fmt.Println(quick.Check(func(ch chan int) bool { return true }, cfg))
	fmt.Println(quick.SetupError("bad").Error())
	_ = os.Stdout
}

func reflectTypeOfPair() reflect.Type { return reflect.TypeOf(pair{}) }
