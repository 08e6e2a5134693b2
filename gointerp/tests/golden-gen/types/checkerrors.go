// Command checkerrors type-checks each program of a case file with Go's go/types
// and prints the errors it reports, sorted by position, one "line:col: msg" per
// line under a "== name" header. Only the first line of multi-line messages is kept.
package main

import (
	"fmt"
	"go/ast"
	"go/importer"
	"go/parser"
	"go/token"
	"go/types"
	"os"
	"sort"
	"strings"
)

type section struct{ name, src string }

func split(data string) []section {
	var out []section
	for _, line := range strings.SplitAfter(data, "\n") {
		t := strings.TrimSpace(line)
		if strings.HasPrefix(t, "-- ") && strings.HasSuffix(t, " --") {
			out = append(out, section{name: strings.TrimSuffix(strings.TrimPrefix(t, "-- "), " --")})
			continue
		}
		if len(out) > 0 {
			out[len(out)-1].src += line
		}
	}
	return out
}

type posErr struct {
	line, col int
	msg       string
}

func main() {
	data, err := os.ReadFile(os.Args[1])
	if err != nil {
		panic(err)
	}
	for _, s := range split(string(data)) {
		fmt.Printf("== %s\n", s.name)
		fset := token.NewFileSet()
		f, err := parser.ParseFile(fset, s.name, s.src, parser.AllErrors)
		if err != nil {
			fmt.Printf("parse error: %v\n", err)
			continue
		}
		var errs []posErr
		conf := types.Config{
			Importer: importer.ForCompiler(fset, "source", nil),
			Error: func(err error) {
				e := err.(types.Error)
				p := fset.Position(e.Pos)
				errs = append(errs, posErr{p.Line, p.Column, strings.SplitN(e.Msg, "\n", 2)[0]})
			},
		}
		conf.Check("main", fset, []*ast.File{f}, nil)
		sort.SliceStable(errs, func(i, j int) bool {
			if errs[i].line != errs[j].line {
				return errs[i].line < errs[j].line
			}
			return errs[i].col < errs[j].col
		})
		for _, e := range errs {
			fmt.Printf("%d:%d: %s\n", e.line, e.col, e.msg)
		}
	}
}
