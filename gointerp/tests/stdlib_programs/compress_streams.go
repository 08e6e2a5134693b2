package main

import (
	"bytes"
	"compress/flate"
	"compress/gzip"
	"compress/zlib"
	"encoding/hex"
	"fmt"
	"io"
	"strings"
	"time"
)

// Streams written by Go's own compressors.
const (
	goGzip  = "1f8b081800f1536500ff6e6f7465732e74787400636166e900ca48cdc9c95748afca2cd051c0cee602040000ffff30d24519230000001f8b08000000000000ff2a4e4dcecf4b51c84dcd4d4a2de202040000ffff36184b0e0e000000"
	goZlib  = "789caacac94c5248492c4954c0c202040000ffff9eba0a82"
	goFlate = "2a4a2c5748cb492c4955c0c202040000ffff"
)

func unhex(s string) []byte {
	b, _ := hex.DecodeString(s)
	return b
}

func main() {
	text := strings.Repeat("the data library reads tables; ", 200)

	// gzip round trip with a header.
	var buf bytes.Buffer
	w := gzip.NewWriter(&buf)
	w.Name = "tables.txt"
	w.Comment = "résumé"
	w.ModTime = time.Date(2024, 5, 1, 12, 0, 0, 0, time.UTC)
	w.Extra = []byte{1, 2, 3}
	io.WriteString(w, text[:1000])
	w.Flush()
	io.WriteString(w, text[1000:])
	fmt.Println(w.Close(), buf.Len() < len(text)/5)
	r, err := gzip.NewReader(&buf)
	fmt.Println(err, r.Name, r.Comment, r.ModTime.UTC(), r.Extra, r.OS)
	got, err := io.ReadAll(r)
	fmt.Println(len(got), string(got) == text, err, r.Close())

	// Go's two-member gzip stream, whole and first member only.
	r, err = gzip.NewReader(bytes.NewReader(unhex(goGzip)))
	fmt.Println(err, r.Name, r.Comment, r.ModTime.Unix(), r.OS)
	got, err = io.ReadAll(r)
	fmt.Printf("%q %v %q\n", got, err, r.Name)
	r, _ = gzip.NewReader(bytes.NewReader(unhex(goGzip)))
	r.Multistream(false)
	got, err = io.ReadAll(r)
	fmt.Printf("%q %v\n", got, err)

	// Errors.
	_, err = gzip.NewReader(strings.NewReader("not gzip at all"))
	fmt.Println(err)
	_, err = gzip.NewReader(strings.NewReader(""))
	fmt.Println(err)
	bad := unhex(goGzip)[:59]
	bad = append(bad[:len(bad)-8:len(bad)-8], 0, 0, 0, 0, 0, 0, 0, 0)
	r, _ = gzip.NewReader(bytes.NewReader(bad))
	r.Multistream(false)
	_, err = io.ReadAll(r)
	fmt.Println(err)
	r, _ = gzip.NewReader(bytes.NewReader(unhex(goGzip)[:40]))
	_, err = io.ReadAll(r)
	fmt.Println(err)
	_, err = gzip.NewWriterLevel(io.Discard, 12)
	fmt.Println(err)
	w = gzip.NewWriter(io.Discard)
	w.Name = "日本"
	_, err = w.Write([]byte("x"))
	fmt.Println(err)

	// zlib.
	var zb bytes.Buffer
	zw, _ := zlib.NewWriterLevel(&zb, zlib.BestSpeed)
	zw.Write([]byte(text))
	zw.Close()
	zr, err := zlib.NewReader(&zb)
	got, _ = io.ReadAll(zr)
	fmt.Println(err, string(got) == text)
	zr, _ = zlib.NewReader(bytes.NewReader(unhex(goZlib)))
	got, err = io.ReadAll(zr)
	fmt.Printf("%q %v\n", got, err)
	corrupt := unhex(goZlib)
	corrupt[len(corrupt)-1] ^= 1
	zr, _ = zlib.NewReader(bytes.NewReader(corrupt))
	_, err = io.ReadAll(zr)
	fmt.Println(err)
	_, err = zlib.NewReader(strings.NewReader("xx"))
	fmt.Println(err)
	dict := []byte("the data library")
	zb.Reset()
	zw, _ = zlib.NewWriterLevelDict(&zb, zlib.DefaultCompression, dict)
	zw.Write([]byte("the data library again"))
	zw.Close()
	_, err = zlib.NewReaderDict(bytes.NewReader(zb.Bytes()), []byte("other"))
	fmt.Println(err)
	zr, err = zlib.NewReaderDict(bytes.NewReader(zb.Bytes()), dict)
	got, _ = io.ReadAll(zr)
	fmt.Printf("%v %q\n", err, got)

	// flate.
	var fb bytes.Buffer
	for _, level := range []int{flate.NoCompression, flate.BestSpeed, flate.DefaultCompression, flate.BestCompression, flate.HuffmanOnly} {
		fb.Reset()
		fw, err := flate.NewWriter(&fb, level)
		fw.Write([]byte(text))
		fw.Close()
		got, _ := io.ReadAll(flate.NewReader(&fb))
		fmt.Print(level, err, string(got) == text, " ")
	}
	fmt.Println()
	_, err = flate.NewWriter(io.Discard, 10)
	fmt.Println(err != nil)
	got, err = io.ReadAll(flate.NewReader(bytes.NewReader(unhex(goFlate))))
	fmt.Printf("%q %v\n", got, err)
	_, err = io.ReadAll(flate.NewReader(strings.NewReader("\xff\xff\xff\xff")))
	fmt.Println(err)
	_, err = io.ReadAll(flate.NewReader(bytes.NewReader(unhex(goFlate)[:5])))
	fmt.Println(err)
}
