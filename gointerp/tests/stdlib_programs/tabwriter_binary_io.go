package main

import (
	"bytes"
	"encoding/binary"
	"fmt"
	"io"
	"os"
	"strings"
	"text/tabwriter"
	"unicode"
)

func main() {
	// text/tabwriter
	w := tabwriter.NewWriter(os.Stdout, 0, 8, 1, ' ', 0)
	fmt.Fprintln(w, "Name\tCity\tScore\t")
	fmt.Fprintln(w, "Anna\tReykjavík\t9.5\t")
	fmt.Fprintln(w, "Bo\tRome\t10\t")
	fmt.Fprintln(w, "single line resets the columns")
	fmt.Fprintln(w, "x\ty")
	w.Flush()
	w = tabwriter.NewWriter(os.Stdout, 5, 0, 2, '.', tabwriter.AlignRight|tabwriter.Debug)
	fmt.Fprintln(w, "a\tbbb\tc\t")
	fmt.Fprintln(w, "aaaa\tb\tccccc\t")
	fmt.Fprint(w, "\f")
	fmt.Fprintln(w, "after\tform feed\t")
	w.Flush()
	w = tabwriter.NewWriter(os.Stdout, 0, 4, 0, '\t', tabwriter.TabIndent)
	fmt.Fprintln(w, "\tindented\tx")
	fmt.Fprintln(w, "\t\tdeeper\ty")
	w.Flush()
	w = tabwriter.NewWriter(os.Stdout, 0, 8, 1, '-', tabwriter.FilterHTML|tabwriter.DiscardEmptyColumns|tabwriter.StripEscape)
	fmt.Fprintln(w, "<b>bold</b>\t&amp;\t\t\xffesc\taped\xff\tend")
	fmt.Fprintln(w, "plain\tx\t\ty\tend")
	w.Flush()

	// encoding/binary
	buf := make([]byte, 8)
	binary.BigEndian.PutUint32(buf, 0xdeadbeef)
	binary.LittleEndian.PutUint16(buf[4:], 0x1234)
	fmt.Printf("% x %x %x %v %v\n", buf, binary.BigEndian.Uint32(buf), binary.LittleEndian.Uint64(buf), binary.BigEndian, binary.LittleEndian)
	fmt.Printf("%x\n", binary.BigEndian.AppendUint64(binary.LittleEndian.AppendUint32(nil, 7), 1<<40+5))
	vb := make([]byte, binary.MaxVarintLen64)
	for _, x := range []int64{0, 1, -1, 63, -64, 300, -129, 1 << 40, -1 << 63} {
		n := binary.PutVarint(vb, x)
		y, m := binary.Varint(vb[:n])
		fmt.Print(n, ":", vb[:n], ":", y == x && m == n, " ")
	}
	fmt.Println()
	u := binary.AppendUvarint(nil, 1<<63)
	fmt.Println(u, len(u))
	fmt.Println(binary.Uvarint([]byte{0x80, 0x80}))
	fmt.Println(binary.Uvarint([]byte{0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x02}))
	r := bytes.NewReader([]byte{0xac, 0x02})
	fmt.Println(binary.ReadUvarint(r))
	fmt.Println(binary.ReadVarint(bytes.NewReader(nil)))

	var out bytes.Buffer
	fmt.Println(binary.Write(&out, binary.LittleEndian, int16(-2)), binary.Write(&out, binary.BigEndian, []float64{1.5, -2}),
		binary.Write(&out, binary.LittleEndian, true), binary.Write(&out, binary.BigEndian, []uint32{1, 2}))
	fmt.Printf("% x\n", out.Bytes())
	var i16 int16
	fs := make([]float64, 2)
	var flag bool
	u32 := make([]uint32, 2)
	fmt.Println(binary.Read(&out, binary.LittleEndian, &i16), binary.Read(&out, binary.BigEndian, fs),
		binary.Read(&out, binary.LittleEndian, &flag), binary.Read(&out, binary.BigEndian, u32))
	fmt.Println(i16, fs, flag, u32, binary.Read(&out, binary.BigEndian, &i16))
	fmt.Println(binary.Read(bytes.NewReader([]byte{1}), binary.BigEndian, &i16))
	fmt.Println(binary.Size(int64(0)), binary.Size([]int16{1, 2, 3}), binary.Size(&i16), binary.Size("x"))
	fmt.Println(binary.Write(&out, binary.BigEndian, "text"), binary.Write(&out, binary.BigEndian, 5))

	// io
	var tee bytes.Buffer
	all, _ := io.ReadAll(io.TeeReader(strings.NewReader("teed text"), &tee))
	fmt.Println(string(all), tee.String())
	sec := io.NewSectionReader(strings.NewReader("0123456789"), 2, 5)
	part, _ := io.ReadAll(sec)
	fmt.Println(string(part), sec.Size())
	p := make([]byte, 3)
	n, err := sec.ReadAt(p, 3)
	fmt.Println(n, err, string(p[:n]))
	pos, err := sec.Seek(-2, io.SeekEnd)
	fmt.Println(pos, err)
	rest, _ := io.ReadAll(sec)
	fmt.Println(string(rest))
	_, err = sec.Seek(-1, io.SeekStart)
	fmt.Println(err)
	pr, pw := io.Pipe()
	go func() {
		fmt.Fprint(pw, "through ")
		fmt.Fprint(pw, "the pipe")
		pw.Close()
	}()
	got, err := io.ReadAll(pr)
	fmt.Println(string(got), err)
	pr2, pw2 := io.Pipe()
	pr2.Close()
	_, err = pw2.Write([]byte("x"))
	fmt.Println(err)
	pr3, pw3 := io.Pipe()
	go pw3.CloseWithError(fmt.Errorf("producer failed"))
	_, err = io.ReadAll(pr3)
	fmt.Println(err)

	// bytes
	s := []byte("  héllo wörld  ")
	fmt.Printf("%q %q %d\n", bytes.TrimLeftFunc(s, unicode.IsSpace), bytes.TrimRightFunc(s, unicode.IsSpace),
		bytes.LastIndexFunc(s, unicode.IsLetter))
	fmt.Printf("%q\n", bytes.ToValidUTF8([]byte("a\xff\xfeb\xc0c"), []byte("?")))
	br := bytes.NewReader([]byte("abcdef"))
	b1, _ := br.ReadByte()
	fmt.Println(b1, br.UnreadByte(), br.UnreadRune())
	rr, _, _ := br.ReadRune()
	fmt.Println(rr, br.UnreadRune(), br.UnreadRune())
	at := make([]byte, 4)
	n, err = br.ReadAt(at, 4)
	fmt.Println(n, err, string(at[:n]))
	fmt.Println(br.Seek(2, io.SeekCurrent))
	fmt.Println(br.WriteTo(os.Stdout))
	fmt.Println()
	fmt.Println(br.Seek(-1, io.SeekStart))
}
