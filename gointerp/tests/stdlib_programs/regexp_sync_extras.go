package main

import (
	"bufio"
	"bytes"
	"fmt"
	"os"
	"regexp"
	"strconv"
	"strings"
	"sync"
)

func main() {
	re := regexp.MustCompile(`(\w+)@(\w+)\.com`)
	b := []byte("ann@x.com, bob@y.com; eve@z.org")
	fmt.Println(re.FindAllIndex(b, -1), re.FindSubmatchIndex(b), re.FindAllSubmatchIndex(b, 1))
	for _, m := range re.FindAllSubmatch(b, -1) {
		fmt.Printf("%q ", m)
	}
	fmt.Println()
	fmt.Println(re.FindAllSubmatch([]byte("none"), -1) == nil, re.FindAllIndex(nil, -1) == nil)
	c := re.Copy()
	fmt.Println(c.String() == re.String(), c != re, c.MatchString("a@b.com"))
	fmt.Println(re.MatchReader(strings.NewReader("mail: q@w.com")), re.FindReaderIndex(strings.NewReader("--q@w.com")),
		re.FindReaderSubmatchIndex(strings.NewReader("é q@w.com")))
	fmt.Println(regexp.MatchReader(`^\d+$`, strings.NewReader("12345")))
	fmt.Println(regexp.MatchReader(`(`, strings.NewReader("x")))

	var rw sync.RWMutex
	fmt.Println(rw.TryRLock(), rw.TryRLock(), rw.TryLock())
	rw.RUnlock()
	rw.RUnlock()
	fmt.Println(rw.TryLock(), rw.TryRLock())
	rw.Unlock()
	fmt.Println(rw.TryRLock())
	rw.RUnlock()

	w := bufio.NewWriterSize(os.Stdout, 64)
	buf := w.AvailableBuffer()
	buf = strconv.AppendInt(buf, 12345, 10)
	buf = append(buf, " appended\n"...)
	w.Write(buf)
	fmt.Println(w.Buffered(), w.Available(), cap(w.AvailableBuffer()))
	w.Flush()
	fmt.Println(bufio.ErrBadReadCount)

	for _, z := range []complex128{complex(1.5, -2), complex(0, 1), complex(-3.25, 0)} {
		fmt.Println(strconv.FormatComplex(z, 'f', 2, 128), strconv.FormatComplex(z, 'g', -1, 64), strconv.FormatComplex(z, 'e', 3, 128))
	}
	var bb bytes.Buffer
	fmt.Fprint(&bb, strconv.FormatComplex(complex(1e21, 1e-7), 'g', -1, 128))
	fmt.Println(bb.String())
}
