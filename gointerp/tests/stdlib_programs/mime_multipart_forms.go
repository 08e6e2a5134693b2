package main

import (
	"bytes"
	"fmt"
	"io"
	"mime"
	"mime/multipart"
	"net/textproto"
	"strings"
)

func main() {
	var buf bytes.Buffer
	w := multipart.NewWriter(&buf)
	w.SetBoundary("BOUNDARY123")
	w.WriteField("name", "Ava")
	fw, _ := w.CreateFormFile("upload", "data.csv")
	io.WriteString(fw, "a,b\n1,2\n")
	h := textproto.MIMEHeader{}
	h.Set("Content-Type", "application/json")
	pw, _ := w.CreatePart(h)
	io.WriteString(pw, `{"x":1}`)
	w.Close()
	fmt.Println(w.FormDataContentType())
	fmt.Print(strings.ReplaceAll(buf.String(), "\r\n", "|\n"))

	_, params, _ := mime.ParseMediaType(w.FormDataContentType())
	r := multipart.NewReader(bytes.NewReader(buf.Bytes()), params["boundary"])
	for {
		p, err := r.NextPart()
		if err == io.EOF {
			break
		}
		if err != nil {
			fmt.Println("error:", err)
			break
		}
		data, _ := io.ReadAll(p)
		fmt.Printf("%q %q %q %q\n", p.FormName(), p.FileName(), p.Header.Get("Content-Type"), data)
	}
	r = multipart.NewReader(bytes.NewReader(buf.Bytes()), "BOUNDARY123")
	form, err := r.ReadForm(1 << 20)
	fmt.Println(err, form.Value["name"], len(form.File["upload"]), form.File["upload"][0].Filename, form.File["upload"][0].Size)
	f, _ := form.File["upload"][0].Open()
	content, _ := io.ReadAll(f)
	fmt.Printf("%q\n", content)
	form.RemoveAll()
	_, err = multipart.NewReader(strings.NewReader("garbage"), "X").NextPart()
	fmt.Println(err)
}
