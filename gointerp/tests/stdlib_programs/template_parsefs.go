package main

import (
	htmltemplate "html/template"
	"fmt"
	"os"
	"path/filepath"
	"strings"
	"text/template"
)

func main() {
	dir, _ := os.MkdirTemp("", "parsefs")
	defer os.RemoveAll(dir)
	os.MkdirAll(filepath.Join(dir, "views"), 0o755)
	os.WriteFile(filepath.Join(dir, "views", "page.tmpl"), []byte(`{{define "page"}}<p>{{.}}</p>{{template "footer"}}{{end}}`), 0o644)
	os.WriteFile(filepath.Join(dir, "views", "footer.tmpl"), []byte(`{{define "footer"}}<hr>{{end}}`), 0o644)
	fsys := os.DirFS(dir)

	t, err := template.ParseFS(fsys, "views/*.tmpl")
	fmt.Println(err, t.Name())
	var b strings.Builder
	fmt.Println(t.ExecuteTemplate(&b, "page", "<b>hi</b>"), b.String())

	h, err := htmltemplate.New("root").ParseFS(fsys, "views/page.tmpl", "views/footer.tmpl")
	fmt.Println(err, h.Name())
	b.Reset()
	fmt.Println(h.ExecuteTemplate(&b, "page", "<b>hi</b>"), b.String())

	_, err = template.ParseFS(fsys, "nothing/*.tmpl")
	fmt.Println(err)
	_, err = htmltemplate.ParseFS(fsys, "[")
	fmt.Println(err)
}
