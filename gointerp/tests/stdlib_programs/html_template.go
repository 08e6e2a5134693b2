package main

import (
	"errors"
	"fmt"
	"html/template"
	"os"
	"strings"
)

type User struct {
	Name    string
	Email   string
	Website string
	Bio     template.HTML
	Age     int
	Admin   bool
	Tags    []string
}

func show(name, text string, data any) {
	t, err := template.New(name).Funcs(template.FuncMap{"lower": strings.ToLower}).Parse(text)
	if err != nil {
		fmt.Println("parse error:", err)
		return
	}
	var b strings.Builder
	if err := t.Execute(&b, data); err != nil {
		fmt.Printf("%s\nexec error: %v\n", b.String(), err)
		var e *template.Error
		if errors.As(err, &e) {
			fmt.Println("code:", e.ErrorCode)
		}
		return
	}
	fmt.Println(b.String())
}

func main() {
	u := User{Name: `O'Brien <script>alert("x")</script>`, Email: "ob@example.com", Website: "javascript:alert(1)",
		Bio: "<b>bold</b> & <i>safe</i>", Age: 41, Admin: true, Tags: []string{"a&b", `"q"`}}

	// HTML text and attribute contexts.
	show("text", `<p>{{.Name}}</p><p>{{.Bio}}</p><p>{{.Age}} {{.Admin}} {{.Tags}}</p>`, u)
	show("attrs", `<input value="{{.Name}}" title='{{.Name}}' data-x={{.Name}} class="c {{lower .Email}}">`, u)
	show("dynamic-attr-name", `<div {{.}}="v">`, "onclick")
	show("safe-attr", `<div {{.}}>`, template.HTMLAttr(`class="ok"`))
	show("rcdata", `<textarea>{{.Name}}</textarea><title>{{.Name}}</title>`, u)
	show("comment", `<!-- {{.Name}} -->x`, u)

	// URL contexts.
	show("url", `<a href="{{.Website}}">w</a><a href="https://example.com/{{.Name}}?q={{.Name}}&r={{.Email}}#{{.Age}}">x</a>`, u)
	show("url-ok", `<a href="{{.}}">ok</a> <img src="{{.}}">`, "https://example.com/path with space/ü?x=1&y=<2>")
	show("url-typed", `<a href="{{.}}">typed</a>`, template.URL("javascript:void(0)"))
	show("srcset", `<img srcset="{{.}}">`, "a.png 1x, javascript:x 2x")

	// JS contexts.
	show("js", `<script>var n = {{.Name}}; var age = {{.Age}}; var tags = {{.Tags}}; var u = {{.}};</script>`, u)
	show("js-str", `<script>var s = "{{.Name}}"; var t = '{{.Email}}';</script>`, u)
	show("js-attr", `<button onclick="greet({{.Name}}, {{.Age}})">hi</button>`, u)
	show("js-typed", `<script>{{.}}</script>`, template.JS("var ok = 1;"))
	show("js-regexp", `<script>var re = /{{.}}/;</script>`, "a.b*c/d")
	show("js-nil", `<script>var x = {{.}};</script>`, nil)

	// CSS contexts.
	show("css", `<style>p { color: {{.}}; }</style><p style="color: {{.}}">x</p>`, "red")
	show("css-bad", `<style>p { color: {{.}}; }</style>`, "expression(alert(1))")
	show("css-str", `<style>p::after { content: "{{.}}"; }</style>`, `</style><script>`)
	show("css-typed", `<p style="{{.}}">x</p>`, template.CSS("color: blue"))

	// Range, with and nested templates carry their context.
	show("range", `<ul>{{range .Tags}}<li title="{{.}}">{{.}}</li>{{else}}<li>none</li>{{end}}</ul>`, u)
	show("nested", `{{define "item"}}<b>{{.}}</b>{{end}}{{range .}}{{template "item" .}}{{end}}`, []string{"<x>", "y&z"})
	show("if-attr", `<a {{if .Admin}}class="admin"{{end}} href="/u/{{.Age}}">{{.Email}}</a>`, u)

	// Errors the escaper reports.
	show("err-unclosed-attr", `<a href="{{.}}`, "x")
	show("err-branches", `{{if .}}<a href="{{else}}<b>{{end}}`, true)
	show("err-js-template-literal", "<script>var s = `{{.}}`;</script>", "x")
	show("err-bad-attr", `<a {{.}}>`, "on")
	show("err-unquoted", `<a href={{.}}x={{.}}>`, "v")

	// Functions on their own.
	fmt.Println(template.HTMLEscapeString(`<a href="x">'&'</a>`))
	fmt.Println(template.JSEscapeString(`'"\ </script> é`))
	fmt.Println(template.HTMLEscaper("<", 1, "&"), template.JSEscaper("a'", 2), template.URLQueryEscaper("a b", "c/d"))
	t := template.Must(template.New("set").Parse(`{{define "x"}}<i>{{.}}</i>{{end}}`))
	c := template.Must(template.Must(t.Clone()).Parse(`{{define "x"}}[{{.}}]{{end}}`))
	fmt.Println(t.ExecuteTemplate(os.Stdout, "x", "<y>"))
	fmt.Println(t.Lookup("x").Name(), strings.Contains(t.DefinedTemplates(), `"x"`))
	c.ExecuteTemplate(os.Stdout, "x", "<z>")
	fmt.Println()
	fmt.Println(t.Execute(os.Stdout, nil))
	_, err := t.Clone()
	fmt.Println(err)
}
