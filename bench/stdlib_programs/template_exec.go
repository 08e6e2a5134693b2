// text/template: executing a report template with ranges, conditions, functions and methods.
package main

import (
	"fmt"
	"strings"
	"text/template"
)

type Line struct {
	Name  string
	Qty   int
	Price float64
}

func (l Line) Total() float64 { return float64(l.Qty) * l.Price }

const report = `{{range $i, $l := .}}{{if gt $l.Qty 5}}{{$i}} {{upper $l.Name}}: {{$l.Qty}} x {{printf "%.2f" $l.Price}} = {{printf "%.2f" $l.Total}}
{{else}}{{$i}} {{$l.Name}} small
{{end}}{{end}}`

func main() {
	lines := make([]Line, 200)
	for i := range lines {
		lines[i] = Line{Name: fmt.Sprintf("item%d", i), Qty: i % 10, Price: float64(i) / 4}
	}
	t := template.Must(template.New("r").Funcs(template.FuncMap{"upper": strings.ToUpper}).Parse(report))
	size := 0
	for round := 0; round < 100; round++ {
		var b strings.Builder
		if err := t.Execute(&b, lines); err != nil {
			panic(err)
		}
		size += b.Len()
	}
	fmt.Println(size)
}
