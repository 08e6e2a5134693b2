// go/parser over a generated 5,000-line file, ten times, then go/format of the tree once.
package main

import (
	"bytes"
	"fmt"
	"go/ast"
	"go/format"
	"go/parser"
	"go/token"
	"strings"
)

func source() string {
	var b strings.Builder
	b.WriteString("package gen\n\nimport \"fmt\"\n\n")
	for i := 0; i < 278; i++ {
		fmt.Fprintf(&b, `// F%[1]d adds and prints.
type T%[1]d struct {
	A, B int
	Name string
}

func (t *T%[1]d) Sum(xs []int) (total int) {
	for i, x := range xs {
		if x%%2 == 0 && i > %[1]d {
			total += x * t.A
		} else {
			total -= t.B
		}
	}
	fmt.Println(t.Name, total)
	return
}

`, i)
	}
	return b.String()
}

func main() {
	src := source()
	var nodes, funcs int
	var f *ast.File
	for i := 0; i < 10; i++ {
		fset := token.NewFileSet()
		var err error
		f, err = parser.ParseFile(fset, "gen.go", src, parser.ParseComments)
		if err != nil {
			panic(err)
		}
		nodes, funcs = 0, 0
		ast.Inspect(f, func(n ast.Node) bool {
			nodes++
			if _, ok := n.(*ast.FuncDecl); ok {
				funcs++
			}
			return true
		})
	}
	var out bytes.Buffer
	if err := format.Node(&out, token.NewFileSet(), f); err != nil {
		panic(err)
	}
	fmt.Println(strings.Count(src, "\n"), "lines;", funcs, "funcs;", nodes, "nodes;", out.Len(), "bytes formatted")
}
