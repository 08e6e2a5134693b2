package main

import (
	"archive/tar"
	"bytes"
	"fmt"
	"io"
	"time"
)

func main() {
	var buf bytes.Buffer
	tw := tar.NewWriter(&buf)
	files := []struct{ Name, Body string }{{"readme.txt", "This archive contains some text files."}, {"gopher.txt", "Gopher names:\nGeorge\nGeoffrey\nGonzo"}, {"dir/todo.txt", "Get animal handling license."}}
	for _, f := range files {
		hdr := &tar.Header{Name: f.Name, Mode: 0600, Size: int64(len(f.Body)), ModTime: time.Date(2024, 3, 4, 5, 6, 7, 0, time.UTC), Uname: "gopher"}
		if err := tw.WriteHeader(hdr); err != nil {
			fmt.Println(err)
		}
		tw.Write([]byte(f.Body))
	}
	fmt.Println(tw.Close(), buf.Len())
	tr := tar.NewReader(&buf)
	for {
		hdr, err := tr.Next()
		if err == io.EOF {
			break
		}
		if err != nil {
			fmt.Println(err)
			break
		}
		b, _ := io.ReadAll(tr)
		fmt.Printf("%s %d %o %v %s %c %q\n", hdr.Name, hdr.Size, hdr.Mode, hdr.ModTime.UTC(), hdr.Uname, hdr.Typeflag, b)
	}
	tw = tar.NewWriter(io.Discard)
	tw.WriteHeader(&tar.Header{Name: "x", Size: 3})
	_, err := tw.Write([]byte("toolong"))
	fmt.Println(err)
	_, err = tar.NewReader(bytes.NewReader(make([]byte, 100))).Next()
	fmt.Println(err)
	fmt.Println(tar.FormatPAX, tar.FormatGNU, tar.TypeReg, tar.TypeDir)
}
