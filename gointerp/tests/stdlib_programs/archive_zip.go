package main

import (
	"archive/zip"
	"bytes"
	"errors"
	"fmt"
	"io"
	"io/fs"
	"sort"
	"time"
)

func build(method uint16) []byte {
	var buf bytes.Buffer
	w := zip.NewWriter(&buf)
	w.SetComment("sample archive")
	f, err := w.CreateHeader(&zip.FileHeader{Name: "hello.txt", Method: method})
	if err != nil {
		panic(err)
	}
	fmt.Fprintf(f, "hello, zip %d\n", method)
	hdr := &zip.FileHeader{
		Name:     "data/numbers.csv",
		Method:   method,
		Modified: time.Date(2021, 3, 4, 5, 6, 8, 0, time.UTC),
		Comment:  "numbers",
	}
	hdr.SetMode(0640)
	g, err := w.CreateHeader(hdr)
	if err != nil {
		panic(err)
	}
	for i := 0; i < 200; i++ {
		fmt.Fprintf(g, "%d,%d\n", i, i*i)
	}
	if _, err := w.Create("empty/"); err != nil {
		panic(err)
	}
	if err := w.Close(); err != nil {
		panic(err)
	}
	return buf.Bytes()
}

func list(data []byte) {
	r, err := zip.NewReader(bytes.NewReader(data), int64(len(data)))
	if err != nil {
		fmt.Println("open:", err)
		return
	}
	fmt.Printf("comment=%q files=%d\n", r.Comment, len(r.File))
	for _, f := range r.File {
		rc, err := f.Open()
		if err != nil {
			fmt.Println("  open", f.Name, err)
			continue
		}
		body, err := io.ReadAll(rc)
		rc.Close()
		fmt.Printf("  %s method=%d size=%d mode=%v dir=%v crc=%08x comment=%q err=%v\n",
			f.Name, f.Method, f.UncompressedSize64, f.Mode(), f.FileInfo().IsDir(), f.CRC32, f.Comment, err)
		if len(body) > 0 {
			fmt.Printf("    first=%q last=%q\n", body[:10], body[len(body)-8:])
		}
		if f.Name == "data/numbers.csv" {
			fmt.Println("    modified", f.Modified.UTC().Format(time.RFC3339), f.FileInfo().Name(), f.FileInfo().Size())
		}
	}
}

func main() {
	stored := build(zip.Store)
	deflated := build(zip.Deflate)
	fmt.Println("deflated smaller than stored:", len(deflated) < len(stored))
	list(stored)
	list(deflated)

	// io/fs view
	r, _ := zip.NewReader(bytes.NewReader(deflated), int64(len(deflated)))
	var names []string
	entries, err := fs.ReadDir(r, "data")
	for _, e := range entries {
		names = append(names, e.Name())
	}
	sort.Strings(names)
	fmt.Println("readdir:", names, err)
	ff, err := r.Open("hello.txt")
	if err == nil {
		st, _ := ff.Stat()
		fmt.Println("fs open:", st.Name(), st.Size())
		ff.Close()
	}
	_, err = r.Open("missing.txt")
	fmt.Println("fs missing:", err)

	// not a zip
	_, err = zip.NewReader(bytes.NewReader([]byte("plain text, no archive")), 22)
	fmt.Println("not zip:", err, errors.Is(err, zip.ErrFormat))

	// truncated: cut the central directory
	_, err = zip.NewReader(bytes.NewReader(stored[:len(stored)-30]), int64(len(stored)-30))
	fmt.Println("truncated:", err)

	// corrupt a stored body byte: checksum error at the end of the read
	bad := append([]byte(nil), stored...)
	i := bytes.Index(bad, []byte("hello, zip"))
	bad[i] = 'J'
	r2, err := zip.NewReader(bytes.NewReader(bad), int64(len(bad)))
	if err != nil {
		panic(err)
	}
	rc, _ := r2.File[0].Open()
	body, err := io.ReadAll(rc)
	fmt.Printf("checksum: %q %v %v\n", body, err, err == zip.ErrChecksum)

	// unknown compression method
	hdr := &zip.FileHeader{Name: "x.bin", Method: 99}
	var buf bytes.Buffer
	w := zip.NewWriter(&buf)
	_, err = w.CreateHeader(hdr)
	fmt.Println("create with method 99:", err, err == zip.ErrAlgorithm)
	w.Close()

	// reading an entry written with a method the reader does not know
	bad2 := append([]byte(nil), stored...)
	r3, _ := zip.NewReader(bytes.NewReader(bad2), int64(len(bad2)))
	r3.File[0].Method = 77
	_, err = r3.File[0].Open()
	fmt.Println("open with method 77:", err)

	// FileInfoHeader round trip
	fh, _ := zip.FileInfoHeader(r.File[1].FileInfo())
	fmt.Println("fileinfoheader:", fh.Name, fh.Method, fh.UncompressedSize64, fh.Mode())
	// a writer after Close
	w2 := zip.NewWriter(io.Discard)
	w2.Close()
	_, err = w2.Create("late.txt")
	fmt.Println("after close:", err)
}
