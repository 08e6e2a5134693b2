package main

import (
	"errors"
	"fmt"
	"go/ast"
	"go/build"
	"go/importer"
	"go/parser"
	"go/token"
	"go/types"
	"io"
	"os"
	"path/filepath"
	"sort"
	"strings"
)

func main() {
	// A build context with nothing installed: no Go tree, an empty workspace.
	tmp, err := os.MkdirTemp("", "gobuild")
	if err != nil {
		panic(err)
	}
	defer os.RemoveAll(tmp)
	show := func(v any) string { return strings.ReplaceAll(fmt.Sprint(v), tmp, "TMP") }
	goroot := build.Default.GOROOT
	build.Default.GOROOT = filepath.Join(tmp, "goroot")
	build.Default.GOPATH = filepath.Join(tmp, "gopath")

	gc := importer.Default()
	_, err = gc.Import("strings")
	fmt.Println("gc:", err)
	u, err := gc.Import("unsafe")
	fmt.Println(u.Name(), err, importer.For("gccgo", nil) == nil, importer.For("nope", nil) == nil)
	withLookup := importer.For("gc", func(path string) (io.ReadCloser, error) { return nil, errors.New("no data for " + path) })
	_, err = withLookup.Import("fmt")
	fmt.Println(err)

	// The source importer type-checks packages from their Go files (the standard ones from the Go tree).
	build.Default.GOROOT = goroot
	fset := token.NewFileSet()
	src := importer.ForCompiler(fset, "source", nil)
	for _, path := range []string{"strings", "sort", "errors"} {
		pkg, err := src.Import(path)
		if err != nil {
			fmt.Println(path, err)
			continue
		}
		fmt.Println(pkg.Path(), pkg.Name(), pkg.Complete())
	}
	strs, _ := src.Import("strings")
	for _, name := range []string{"ToUpper", "Fields", "NewReplacer", "Compare", "ToUpperSpecial"} {
		fmt.Println(types.ObjectString(strs.Scope().Lookup(name), types.RelativeTo(strs)))
	}
	build.Default.GOROOT = filepath.Join(tmp, "goroot")
	_, err = src.Import("example.com/none")
	fmt.Println(show(err))
	build.Default.GOROOT = goroot

	// A script's own code checked against the standard packages.
	code := `package main
import ("fmt"; "strings"; "sort")
func main() {
	words := strings.Fields("b a c")
	sort.Strings(words)
	fmt.Println(strings.Join(words, ","), len(words))
	var n int = strings.Count("x", "x") + "bad"
}`
	f, _ := parser.ParseFile(fset, "main.go", code, 0)
	conf := types.Config{Importer: src}
	info := &types.Info{Uses: map[*ast.Ident]types.Object{}}
	_, err = conf.Check("main", fset, []*ast.File{f}, info)
	fmt.Println(err)
	var uses []string
	for id, obj := range info.Uses {
		if obj.Pkg() != nil && obj.Pkg().Path() != "main" {
			uses = append(uses, id.Name+" "+obj.Type().String())
		}
	}
	sort.Strings(uses)
	fmt.Println(strings.Join(uses, "\n"))

	// go/build reads a folder of Go files.
	build.Default.GOROOT = filepath.Join(tmp, "goroot")
	dir := filepath.Join(tmp, "gopath", "src", "example.com", "hello")
	os.MkdirAll(dir, 0o755)
	os.WriteFile(filepath.Join(dir, "hello.go"), []byte("// Package hello greets.\npackage hello\n\nimport \"fmt\"\n\nfunc Hi() { fmt.Println(\"hi\") }\n"), 0o644)
	os.WriteFile(filepath.Join(dir, "hello_windows.go"), []byte("package hello\n"), 0o644)
	os.WriteFile(filepath.Join(dir, "tagged.go"), []byte("//go:build ignore\n\npackage main\n"), 0o644)
	os.WriteFile(filepath.Join(dir, "hello_test.go"), []byte("package hello\n\nimport \"testing\"\n"), 0o644)
	p, err := build.ImportDir(dir, 0)
	fmt.Println(p.Name, p.Doc, p.GoFiles, p.IgnoredGoFiles, p.TestGoFiles, p.Imports, p.TestImports, err)
	p, err = build.Import("example.com/hello", "", 0)
	fmt.Println(p.ImportPath, show(p.Dir), p.Goroot, show(p.Root), err)
	_, err = build.Import("example.com/missing", "", 0)
	fmt.Println(show(err))
	_, err = build.ImportDir(tmp, 0)
	var noGo *build.NoGoError
	fmt.Println(errors.As(err, &noGo), show(err))
	fmt.Println(build.IsLocalImport("./x"), build.IsLocalImport("x"), build.Default.GOOS, build.Default.GOARCH, build.Default.Compiler)
	tags := build.Default.ReleaseTags
	fmt.Println(tags[0], len(tags) >= 19)
	ctx := build.Default
	ctx.BuildTags = []string{"ignore"}
	m, err := ctx.MatchFile(dir, "tagged.go")
	fmt.Println(m, err)
	m, err = build.Default.MatchFile(dir, "hello_windows.go")
	fmt.Println(m, err)
	fmt.Println(build.ToolDir != "", build.FindOnly, build.AllowBinary)
}
