package main

import (
	"bytes"
	"fmt"
	"go/ast"
	"go/format"
	"go/parser"
	"go/printer"
	"go/scanner"
	"go/token"
	"os"
	"strings"
)

const src = `// Package demo shows the tools.
package demo

import ("fmt"; "strings")

// Greeting is what we say.
const Greeting = "hello"

type Pair[K comparable, V any] struct { Key K; Val V // the value
}

// Join glues words.
func Join(words []string, sep string) string {
	if len(words)==0 { return "" }
	return strings.Join(words,sep)
}

func (p *Pair[K, V]) String() string { return fmt.Sprint(p.Key, "=", p.Val) }

var x, y = 1+2*3, []int{1,2,3}
`

func main() {
	fset := token.NewFileSet()
	f, err := parser.ParseFile(fset, "demo.go", src, parser.ParseComments)
	if err != nil {
		panic(err)
	}
	fmt.Println("package", f.Name.Name, "doc:", strings.TrimSpace(f.Doc.Text()))
	for _, imp := range f.Imports {
		fmt.Println("import", imp.Path.Value, fset.Position(imp.Pos()))
	}
	for _, d := range f.Decls {
		switch d := d.(type) {
		case *ast.FuncDecl:
			recv := ""
			if d.Recv != nil {
				recv = "method "
			}
			fmt.Printf("%sfunc %s at %s, %d params, doc %q\n", recv, d.Name, fset.Position(d.Pos()), d.Type.Params.NumFields(), d.Doc.Text())
		case *ast.GenDecl:
			fmt.Println(d.Tok, len(d.Specs), "spec(s) at line", fset.Position(d.Pos()).Line)
		}
	}
	counts := map[string]int{}
	ast.Inspect(f, func(n ast.Node) bool {
		switch n := n.(type) {
		case *ast.CallExpr:
			counts["call"]++
		case *ast.BinaryExpr:
			counts["binary "+n.Op.String()]++
		case *ast.Ident:
			counts["ident"]++
		}
		return true
	})
	fmt.Println(counts)
	fmt.Println(ast.IsExported("Join"), ast.IsExported("join"), f.Scope.Lookup("Join").Kind, len(f.Unresolved))

	var buf bytes.Buffer
	if err := format.Node(&buf, fset, f); err != nil {
		panic(err)
	}
	fmt.Print(buf.String())
	out, err := format.Source([]byte("package p\nfunc f( ){x:=1;_=x}"))
	fmt.Printf("%s%v\n", out, err)
	_, err = format.Source([]byte("package p\nfunc f( {"))
	fmt.Println(err)

	expr, err := parser.ParseExpr("a + b*c - f(x)[i]")
	fmt.Printf("%T %v\n", expr, err)
	buf.Reset()
	printer.Fprint(&buf, token.NewFileSet(), expr)
	fmt.Println(buf.String())
	ast.Fprint(os.Stdout, nil, expr.(*ast.BinaryExpr).X, ast.NotNilFilter)
	cfg := printer.Config{Mode: printer.UseSpaces | printer.TabIndent, Tabwidth: 4}
	buf.Reset()
	cfg.Fprint(&buf, fset, f.Decls[3])
	fmt.Println(buf.String())

	_, err = parser.ParseFile(fset, "bad.go", "package p\nfunc f() {\n\tx := \n}\nvar = 3\n", parser.AllErrors)
	if list, ok := err.(scanner.ErrorList); ok {
		for _, e := range list {
			fmt.Println(e.Pos, e.Msg)
		}
		fmt.Println(list.Len(), "errors;", err)
	}
	_, err = parser.ParseExpr("a +")
	fmt.Println(err)
	ff, err := parser.ParseFile(fset, "imports.go", src, parser.ImportsOnly)
	fmt.Println(len(ff.Decls), err)

	var s scanner.Scanner
	scanSrc := []byte("x := 0x1F + 'a' // c\n\"s\" 1e+ `")
	file := fset.AddFile("scan.go", fset.Base(), len(scanSrc))
	s.Init(file, scanSrc, func(pos token.Position, msg string) { fmt.Println("scan error:", pos, msg) }, scanner.ScanComments)
	for {
		pos, tok, lit := s.Scan()
		if tok == token.EOF {
			break
		}
		fmt.Printf("%s %s %q | ", fset.Position(pos), tok, lit)
	}
	fmt.Println()
	fmt.Println(token.ADD.Precedence(), token.LAND.Precedence(), token.Lookup("func"), token.Lookup("foo"), token.IsKeyword("chan"), token.IsIdentifier("_x1"), token.DEFINE)
	tf := fset.File(f.Pos())
	fmt.Println(tf.Name(), tf.LineCount(), tf.Size(), tf.Line(f.Name.Pos()), tf.Position(tf.LineStart(5)))
	cm := ast.NewCommentMap(fset, f, f.Comments)
	fmt.Println(len(cm), len(f.Comments))
	ast.FilterFile(f, func(name string) bool { return name != "Join" })
	fmt.Println(len(f.Decls))
	pkgs, err := parser.ParseDir(fset, "/nonexistent-dir", nil, 0)
	fmt.Println(len(pkgs), err)
}
