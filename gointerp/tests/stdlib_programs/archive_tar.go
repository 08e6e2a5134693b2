package main

import (
	"archive/tar"
	"bytes"
	"fmt"
	"io"
	"strings"
	"time"
)

var stamp = time.Date(2022, 7, 1, 12, 30, 45, 0, time.UTC)

func write(format tar.Format, longName bool) []byte {
	var buf bytes.Buffer
	tw := tar.NewWriter(&buf)
	name := "notes/readme.txt"
	if longName {
		name = "notes/" + strings.Repeat("deep/", 25) + "readme.txt"
	}
	files := []struct {
		name, body string
	}{
		{name, "Brimvale keeps data close.\n"},
		{"data/values.csv", "a,b\n1,2\n3,4\n"},
	}
	for _, f := range files {
		hdr := &tar.Header{
			Name:    f.name,
			Mode:    0644,
			Size:    int64(len(f.body)),
			ModTime: stamp,
			Uname:   "ana",
			Gname:   "staff",
			Uid:     501,
			Gid:     20,
			Format:  format,
		}
		if format == tar.FormatPAX {
			hdr.PAXRecords = map[string]string{"comment": "made by a script"}
		}
		if err := tw.WriteHeader(hdr); err != nil {
			fmt.Println("header:", err)
			return nil
		}
		if _, err := tw.Write([]byte(f.body)); err != nil {
			fmt.Println("write:", err)
		}
	}
	dir := &tar.Header{Name: "empty/", Typeflag: tar.TypeDir, Mode: 0755, ModTime: stamp, Format: format}
	if err := tw.WriteHeader(dir); err != nil {
		fmt.Println("dir:", err)
	}
	link := &tar.Header{Name: "latest", Typeflag: tar.TypeSymlink, Linkname: "data/values.csv", ModTime: stamp, Format: format}
	if err := tw.WriteHeader(link); err != nil {
		fmt.Println("link:", err)
	}
	if err := tw.Close(); err != nil {
		fmt.Println("close:", err)
	}
	return buf.Bytes()
}

func read(label string, data []byte) {
	fmt.Printf("%s: %d bytes\n", label, len(data))
	tr := tar.NewReader(bytes.NewReader(data))
	for {
		h, err := tr.Next()
		if err == io.EOF {
			break
		}
		if err != nil {
			fmt.Println("  next:", err)
			return
		}
		body, err := io.ReadAll(tr)
		fmt.Printf("  %q type=%c mode=%o size=%d uid=%d gid=%d user=%s/%s mtime=%s link=%q format=%v\n",
			h.Name, h.Typeflag, h.Mode, h.Size, h.Uid, h.Gid, h.Uname, h.Gname,
			h.ModTime.UTC().Format(time.RFC3339), h.Linkname, h.Format)
		fmt.Printf("    body=%q err=%v pax=%v fi=%v %v\n", body, err, h.PAXRecords, h.FileInfo().Mode(), h.FileInfo().IsDir())
	}
}

func main() {
	read("ustar", write(tar.FormatUSTAR, false))
	read("pax", write(tar.FormatPAX, true))
	read("gnu", write(tar.FormatGNU, true))
	read("auto", write(tar.FormatUnknown, true))
	fmt.Println("ustar long name:", write(tar.FormatUSTAR, true) == nil)

	// Size mismatch: writing more than the header promised.
	tw := tar.NewWriter(io.Discard)
	tw.WriteHeader(&tar.Header{Name: "a", Size: 2, Mode: 0600})
	_, err := tw.Write([]byte("abc"))
	fmt.Println("too long:", err, err == tar.ErrWriteTooLong)
	err = tw.Close()
	fmt.Println("close short:", err)

	// Corrupt header checksum.
	good := write(tar.FormatUSTAR, false)
	bad := append([]byte(nil), good...)
	bad[10] ^= 0x20
	_, err = tar.NewReader(bytes.NewReader(bad)).Next()
	fmt.Println("bad checksum:", err, err == tar.ErrHeader)

	// Truncated in the middle of a body.
	tr := tar.NewReader(bytes.NewReader(good[:520]))
	h, err := tr.Next()
	fmt.Println("truncated next:", h.Name, err)
	_, err = io.ReadAll(tr)
	fmt.Println("truncated body:", err)

	// Not a tar at all, and an empty stream.
	_, err = tar.NewReader(strings.NewReader(strings.Repeat("x", 600))).Next()
	fmt.Println("garbage:", err)
	_, err = tar.NewReader(strings.NewReader("")).Next()
	fmt.Println("empty:", err)

	// FileInfoHeader from a header's own FileInfo.
	src := &tar.Header{Name: "dir/file.bin", Mode: 0600, Size: 42, ModTime: stamp, Typeflag: tar.TypeReg}
	fh, err := tar.FileInfoHeader(src.FileInfo(), "")
	fmt.Println("fileinfoheader:", fh.Name, fh.Size, fh.Mode, fh.Typeflag == tar.TypeReg, fh.ModTime.Equal(stamp), err)
	fmt.Println("formats:", tar.FormatUSTAR, tar.FormatPAX, tar.FormatGNU, tar.FormatUnknown)
}
