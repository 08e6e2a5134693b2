package main

import (
	"errors"
	"fmt"
	"os"
	"strings"
	"text/template"
)

type Item struct {
	Name  string
	Price float64
	Qty   int
	Tags  []string
}

func (i Item) Total() float64               { return i.Price * float64(i.Qty) }
func (i Item) Discount(pct int) float64     { return i.Total() * float64(100-pct) / 100 }
func (i *Item) Label() string               { return "#" + i.Name }
func (i Item) Check() (string, error)       { return "", errors.New("check failed for " + i.Name) }

type Order struct {
	ID       int
	Customer map[string]string
	Items    []*Item
	Notes    []string
	Paid     bool
}

func run(name, text string, data any, funcs template.FuncMap) {
	t := template.New(name)
	if funcs != nil {
		t = t.Funcs(funcs)
	}
	t, err := t.Parse(text)
	if err != nil {
		fmt.Println("parse error:", err)
		return
	}
	var b strings.Builder
	if err := t.Execute(&b, data); err != nil {
		fmt.Printf("%q\nexec error: %v\n", b.String(), err)
		return
	}
	fmt.Printf("%q\n", b.String())
}

func main() {
	order := Order{
		ID:       7,
		Customer: map[string]string{"name": "Ada", "city": "London"},
		Items: []*Item{
			{Name: "pen", Price: 1.5, Qty: 4, Tags: []string{"office"}},
			{Name: "lamp", Price: 20, Qty: 1},
			{Name: "ink", Price: 3.25, Qty: 2, Tags: []string{"office", "refill"}},
		},
		Paid: true,
	}
	funcs := template.FuncMap{
		"upper": strings.ToUpper,
		"join":  strings.Join,
		"add":   func(a, b int) int { return a + b },
		"fail":  func() (string, error) { return "", errors.New("boom") },
		"money": func(f float64) string { return fmt.Sprintf("$%.2f", f) },
	}
	const invoice = `{{define "line"}}{{.Name | upper | printf "%-5s"}} {{.Qty}} x {{money .Price}} = {{money .Total}}{{end -}}
Order {{.ID}} for {{.Customer.name}} ({{index .Customer "city"}})
{{range $i, $it := .Items -}}
{{add $i 1}}. {{template "line" $it}}{{if $it.Tags}} [{{join $it.Tags ","}}]{{end}}
{{end -}}
{{with .Notes}}notes: {{.}}{{else}}no notes{{end}}
{{if and .Paid (gt (len .Items) 2)}}paid, {{len .Items}} items{{else if .Paid}}paid{{else}}unpaid{{end}}
{{$first := index .Items 0}}{{$first.Label}} {{$first.Discount 10}} {{(index .Items 1).Name}}
{{- /* a comment */ -}}
{{block "footer" .}} default footer {{.ID}}{{end}}`
	run("invoice", invoice, order, funcs)

	run("cmp", `{{eq 1 1}} {{eq "a" "b" "a"}} {{ne 1 2}} {{lt 1 2}} {{le 2 2}} {{gt 1.5 1.0}} {{ge "b" "a"}} {{lt 1 2.0}}`, nil, nil)
	run("logic", `{{and 1 "x" 0}} {{and 1 "x"}} {{or "" 0 "y"}} {{or "" 0}} {{not 0}} {{not "a"}}`, nil, nil)
	run("builtins", `{{len "héllo"}} {{index "abc" 1}} {{slice "abcdef" 1 4}} {{print 1 2 "x" "y"}} {{println "a" 1}}{{printf "%05.1f|%q" 3.14159 "q"}} {{html "<a href='x'>&</a>"}} {{js "it's \"q\" <b>"}} {{urlquery "a b/c?d"}}`, nil, nil)
	run("vars", `{{$x := 1}}{{$y := "s"}}{{$x}}{{$y}}{{$x = 2}}{{$x}} {{range $i, $e := .}}{{$i}}:{{$e}} {{end}}{{range .}}{{.}}{{else}}empty{{end}}`, []string{"a", "b"}, nil)
	run("range-map", `{{range $k, $v := .}}{{$k}}={{$v}};{{end}} {{range .}}{{.}}{{end}}`, map[string]int{"z": 26, "a": 1, "m": 13}, nil)
	run("range-int-keys", `{{range $k, $v := .}}{{$k}}:{{$v}} {{end}}`, map[int]bool{3: true, -1: false, 10: true}, nil)
	run("range-ctl", `{{range .}}{{if eq . 3}}{{continue}}{{end}}{{if eq . 5}}{{break}}{{end}}{{.}}{{end}}`, []int{1, 2, 3, 4, 5, 6}, nil)
	run("trim", "a  {{- 1 -}}  b {{2 -}}\n\n c", nil, nil)
	run("nil", `{{if .}}yes{{else}}no{{end}} {{with $x := "v"}}{{$x}}{{end}}`, nil, nil)
	run("method-ptr", `{{.Label}} {{.Total}}`, order.Items[0], nil)
	run("pipeline", `{{"hello" | printf "%s world" | len}} {{. | printf "%v-%v" "x"}}`, 3, nil)

	// Errors as Go reports them.
	run("err-parse", `{{if}}`, nil, nil)
	run("err-unclosed", `{{range .}}`, nil, nil)
	run("err-func", `{{nosuch 1}}`, nil, nil)
	run("err-end", `{{end}}`, nil, nil)
	run("err-field", `{{.Missing}}`, order, nil)
	run("err-field-int", `{{.X.Y}}`, map[string]int{"X": 1}, nil)
	run("err-call", `x{{fail}}`, nil, funcs)
	run("err-method", `{{.Check}}`, order.Items[0], nil)
	run("err-index", `{{index . 5}}`, []int{1}, nil)
	run("err-args", `{{add 1}}`, nil, funcs)
	run("err-argtype", `{{add 1 "x"}}`, nil, funcs)
	run("err-cmp", `{{lt 1 "a"}}`, nil, nil)
	run("err-nil-ptr", `{{.Name}}`, (*Item)(nil), nil)
	run("err-undefined-tmpl", `{{template "nope"}}`, nil, nil)
	run("err-var", `{{$x}}`, nil, nil)
	run("missing-map-key", `[{{.a}}] [{{.b}}]`, map[string]string{"a": "1"}, nil)

	strict := template.Must(template.New("strict").Option("missingkey=error").Parse(`{{.a}} {{.b}}`))
	fmt.Println(strict.Execute(os.Stdout, map[string]int{"a": 1}))

	// Sets of templates.
	set := template.Must(template.New("root").Parse(`{{define "a"}}A{{.}}{{end}}{{define "b"}}B{{template "a" .}}{{end}}root`))
	fmt.Println(set.ExecuteTemplate(os.Stdout, "b", 1))
	fmt.Println(set.Lookup("a") != nil, set.Lookup("zz") == nil, len(set.Templates()), set.Name())
	fmt.Println(strings.Contains(set.DefinedTemplates(), `"b"`))
	clone := template.Must(set.Clone())
	template.Must(clone.New("a").Parse("override"))
	clone.ExecuteTemplate(os.Stdout, "b", 1)
	fmt.Println()
	set.ExecuteTemplate(os.Stdout, "b", 1)
	fmt.Println()
	d := template.Must(template.New("d").Delims("<<", ">>").Parse(`<<.>> {{.}}`))
	d.Execute(os.Stdout, "x")
	fmt.Println()
	fmt.Println(template.HTMLEscapeString(`<"'&>`), template.JSEscapeString(`'"\<>`), template.URLQueryEscaper("a&b", 1))
	truth, ok := template.IsTrue([]int{})
	fmt.Println(truth, ok)
	err := template.Must(template.New("x").Parse("{{.}}")).Execute(os.Stdout, make(chan int))
	fmt.Println(err)
}
