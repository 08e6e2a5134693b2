package main

import (
	"bytes"
	"encoding/base64"
	"encoding/hex"
	"fmt"
	"io"
	"os"
	"strings"
)

func main() {
	// hex
	fmt.Println(hex.EncodeToString([]byte("Hello, Go!")))
	for _, s := range []string{"48656c6c6f", "4865ZZ", "486", "48G", "", "DEADbeef"} {
		b, err := hex.DecodeString(s)
		fmt.Printf("%q %q %v\n", s, b, err)
	}
	fmt.Print(hex.Dump([]byte("The quick brown fox jumps over the lazy dog.\x00\x01\xff")))
	d := hex.Dumper(os.Stdout)
	d.Write([]byte("abc"))
	d.Write([]byte("defghijklmnopq"))
	d.Close()
	var sb strings.Builder
	enc := hex.NewEncoder(&sb)
	enc.Write([]byte{1, 2, 254})
	fmt.Println(sb.String(), hex.EncodedLen(5), hex.DecodedLen(7))
	dec, _ := io.ReadAll(hex.NewDecoder(strings.NewReader("6869 21")))
	fmt.Printf("%q\n", dec)
	_, err := io.ReadAll(hex.NewDecoder(strings.NewReader("686")))
	fmt.Println(err)
	dst := make([]byte, 4)
	n, err := hex.Decode(dst, []byte("0a0bxx"))
	fmt.Println(n, dst[:n], err)

	// base64
	msg := []byte("Man is distinguished, not only by his reason?>")
	for _, e := range []*base64.Encoding{base64.StdEncoding, base64.URLEncoding, base64.RawStdEncoding, base64.RawURLEncoding} {
		s := e.EncodeToString(msg)
		back, err := e.DecodeString(s)
		fmt.Println(s, e.EncodedLen(len(msg)), e.DecodedLen(len(s)), string(back) == string(msg), err)
	}
	for _, s := range []string{"aGVsbG8=", "aGVsbG8", "aGVsbA==", "aGVsbA=", "aGV\nsbG8=", "aGVsbG8=x", "a", "!!!!", "aGVsbA==aGVsbA==", ""} {
		b, err := base64.StdEncoding.DecodeString(s)
		fmt.Printf("%q %q %v\n", s, b, err)
	}
	b, err := base64.RawStdEncoding.DecodeString("aGVsbG8")
	fmt.Printf("%q %v\n", b, err)
	b, err = base64.StdEncoding.Strict().DecodeString("aGVsbG9=")
	fmt.Printf("%q %v\n", b, err)
	b, err = base64.StdEncoding.DecodeString("aGVsbG9=")
	fmt.Printf("%q %v\n", b, err)
	custom := base64.NewEncoding("ZYXWVUTSRQPONMLKJIHGFEDCBAzyxwvutsrqponmlkjihgfedcba9876543210-_").WithPadding('*')
	fmt.Println(custom.EncodeToString([]byte("hi")))

	var buf bytes.Buffer
	w := base64.NewEncoder(base64.StdEncoding, &buf)
	w.Write([]byte("stream"))
	w.Write([]byte("ing data"))
	w.Close()
	fmt.Println(buf.String())
	r := base64.NewDecoder(base64.StdEncoding, strings.NewReader(buf.String()))
	all, err := io.ReadAll(r)
	fmt.Printf("%q %v\n", all, err)
	_, err = io.ReadAll(base64.NewDecoder(base64.StdEncoding, strings.NewReader("aGVs$G8=")))
	fmt.Println(err)
	defer func() { fmt.Println("recovered:", recover()) }()
	base64.NewEncoding("abc")
}
