// encoding/csv reads a *bufio.Reader it is handed a line at a time, so its owner reads on
// after the records; other readers are read as a 4 KB buffer would read them.
package main

import (
	"bufio"
	"encoding/csv"
	"fmt"
	"io"
	"strings"
)

// sizes logs the length of each read it is asked for.
type sizes struct {
	r   io.Reader
	log []int
}

func (s *sizes) Read(p []byte) (int, error) {
	s.log = append(s.log, len(p))
	return s.r.Read(p)
}

func readN(r *csv.Reader, n int) {
	for i := 0; i < n; i++ {
		rec, err := r.Read()
		if err != nil {
			fmt.Printf("  err %v\n", err)
			return
		}
		line, col := r.FieldPos(len(rec) - 1)
		fmt.Printf("  %q at %d:%d offset %d\n", rec, line, col, r.InputOffset())
	}
}

func rest(br *bufio.Reader) {
	b, err := io.ReadAll(br)
	fmt.Printf("  rest %q %v\n", b, err)
}

func main() {
	fmt.Println("header, then records, then a trailer:")
	br := bufio.NewReader(strings.NewReader("# exported 2024\na,b\n1,2\n3,\"x\ny\"\n--\ntotal 2\n"))
	head, _ := br.ReadString('\n')
	fmt.Printf("  head %q\n", head)
	readN(csv.NewReader(br), 3)
	rest(br)

	fmt.Println("a byte put back after a record:")
	br = bufio.NewReader(strings.NewReader("a,b\r\nc,d\r\n"))
	readN(csv.NewReader(br), 1)
	fmt.Println("  unread:", br.UnreadByte())
	rest(br)

	fmt.Println("comments and empty lines are taken only up to the record:")
	br = bufio.NewReader(strings.NewReader("\n#c\n\nx;y\nleft\n"))
	r := csv.NewReader(br)
	r.Comma, r.Comment = ';', '#'
	readN(r, 1)
	rest(br)

	fmt.Println("the last record without a newline:")
	br = bufio.NewReader(strings.NewReader("p,q\nr,s"))
	readN(csv.NewReader(br), 3)
	rest(br)

	fmt.Println("a small bufio.Reader is wrapped:")
	br = bufio.NewReaderSize(strings.NewReader(strings.Repeat("1,2\n", 2000)), 16)
	readN(csv.NewReader(br), 1)
	b, _ := io.ReadAll(br)
	fmt.Println("  rest", len(b))

	fmt.Println("reads a plain reader sees:")
	long := strings.Repeat("z", 9000)
	for _, text := range []string{
		strings.Repeat("id,name\n", 1500),
		"a,b\n" + long + "\n" + strings.Repeat("c,d\n", 1200),
		"\"" + long + "\n" + long + "\",x\n" + strings.Repeat("e,f\n", 100),
	} {
		s := &sizes{r: strings.NewReader(text)}
		records, err := csv.NewReader(s).ReadAll()
		fmt.Println(" ", len(records), err, s.log)
	}
	s := &sizes{r: strings.NewReader(strings.Repeat("g,h\n", 3000))}
	r = csv.NewReader(s)
	readN(r, 1)
	fmt.Println("  after one record", s.log)

	fmt.Println("bufio wrappers:")
	br = bufio.NewReader(strings.NewReader("abcdef"))
	fmt.Println(" ", bufio.NewReader(br) == br, bufio.NewReaderSize(br, 8192) == br)
	bw := bufio.NewWriter(io.Discard)
	fmt.Println(" ", bufio.NewWriter(bw) == bw, bufio.NewWriterSize(bw, 8192) == bw)
	n, err := br.Discard(2)
	fmt.Println("  discard", n, err, br.UnreadByte())
	n, err = br.Discard(10)
	fmt.Println("  discard", n, err)
	n, err = br.Discard(-1)
	fmt.Println("  discard", n, err)
}
