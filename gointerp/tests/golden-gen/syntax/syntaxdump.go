// Command syntaxdump writes the golden syntax-tree dumps and error lists that the
// C++ parser tests compare against. Run with GO111MODULE=off; see README.
//
//	syntaxdump tree ROOT LIST      full node dumps of the files named in LIST (relative to ROOT)
//	syntaxdump hashes ROOT         one hash line per .go file under ROOT (testdata skipped);
//	                               the hashed text is the dump plus the errors in both modes
//	syntaxdump file ROOT REL       the text that "hashes" hashes, for one file
//	syntaxdump cases FILE          dumps and errors for each "-- name --" case in FILE
package main

import (
	"bufio"
	"fmt"
	"go/ast"
	"go/parser"
	"go/scanner"
	"go/token"
	"hash/fnv"
	"io/fs"
	"os"
	"path/filepath"
	"sort"
	"strings"
)

func off(p token.Pos) int {
	if !p.IsValid() {
		return -1
	}
	return int(p) - 1
}

func kind(n ast.Node) string {
	return strings.TrimPrefix(fmt.Sprintf("%T", n), "*ast.")
}

func extra(n ast.Node) string {
	switch x := n.(type) {
	case *ast.Ident:
		return " " + x.Name
	case *ast.BasicLit:
		return fmt.Sprintf(" %s %d", x.Kind, len(x.Value))
	case *ast.UnaryExpr:
		return " " + x.Op.String()
	case *ast.BinaryExpr:
		return " " + x.Op.String()
	case *ast.AssignStmt:
		return " " + x.Tok.String()
	case *ast.IncDecStmt:
		return " " + x.Tok.String()
	case *ast.BranchStmt:
		return " " + x.Tok.String()
	case *ast.GenDecl:
		return " " + x.Tok.String()
	case *ast.RangeStmt:
		return " " + x.Tok.String()
	case *ast.ChanType:
		return fmt.Sprintf(" %d", x.Dir)
	case *ast.SliceExpr:
		return fmt.Sprintf(" %v", x.Slice3)
	case *ast.EmptyStmt:
		return fmt.Sprintf(" %v", x.Implicit)
	case *ast.Comment:
		return fmt.Sprintf(" %d", len(x.Text))
	}
	return ""
}

func dump(w *strings.Builder, root ast.Node, f *ast.File) {
	ast.Inspect(root, func(n ast.Node) bool {
		if n == nil {
			return false
		}
		fmt.Fprintf(w, "%s %d %d%s\n", kind(n), off(n.Pos()), off(n.End()), extra(n))
		return true
	})
	if f != nil {
		for _, g := range f.Comments {
			fmt.Fprintf(w, "# %d %d %d\n", off(g.Pos()), off(g.End()), len(g.List))
		}
		for _, s := range f.Imports {
			fmt.Fprintf(w, "import %d\n", off(s.Pos()))
		}
	}
}

func dumpFile(name string, src []byte) string {
	var w strings.Builder
	fset := token.NewFileSet()
	f, err := parser.ParseFile(fset, name, src, parser.ParseComments)
	dump(&w, f, f)
	if err != nil {
		if list, ok := err.(scanner.ErrorList); ok {
			for _, e := range list {
				fmt.Fprintf(&w, "E %s\n", e)
			}
		} else {
			fmt.Fprintf(&w, "E %s\n", err)
		}
	}
	return w.String()
}

func goFiles(root string) []string {
	var files []string
	filepath.WalkDir(root, func(path string, d fs.DirEntry, err error) error {
		if err != nil {
			return nil
		}
		if d.IsDir() && d.Name() == "testdata" {
			return filepath.SkipDir
		}
		if !d.IsDir() && strings.HasSuffix(path, ".go") {
			rel, _ := filepath.Rel(root, path)
			files = append(files, rel)
		}
		return nil
	})
	sort.Strings(files)
	return files
}

func errorLines(w *strings.Builder, prefix string, err error) {
	if err == nil {
		return
	}
	if list, ok := err.(scanner.ErrorList); ok {
		for _, e := range list {
			fmt.Fprintf(w, "%s %s\n", prefix, e)
		}
		return
	}
	fmt.Fprintf(w, "%s %s\n", prefix, err)
}

func main() {
	out := bufio.NewWriter(os.Stdout)
	defer out.Flush()
	switch os.Args[1] {
	case "tree":
		root := os.Args[2]
		list, _ := os.ReadFile(os.Args[3])
		for _, rel := range strings.Fields(string(list)) {
			src, err := os.ReadFile(filepath.Join(root, rel))
			if err != nil {
				panic(err)
			}
			fmt.Fprintf(out, "== %s\n%s", rel, dumpFile(rel, src))
		}
	case "hashes":
		root := os.Args[2]
		for _, rel := range goFiles(root) {
			d := hashedText(root, rel)
			h := fnv.New64a()
			h.Write([]byte(d))
			fmt.Fprintf(out, "%016x %d %s\n", h.Sum64(), strings.Count(d, "\n"), rel)
		}
	case "file":
		fmt.Fprint(out, hashedText(os.Args[2], os.Args[3]))
	case "cases":
		data, _ := os.ReadFile(os.Args[2])
		for _, c := range splitCases(string(data)) {
			var w strings.Builder
			if strings.HasPrefix(c.name, "expr") {
				fset := token.NewFileSet()
				x, err := parser.ParseExprFrom(fset, "", []byte(c.body), 0)
				if x != nil {
					dump(&w, x, nil)
				}
				errorLines(&w, "E", err)
			} else {
				w.WriteString(dumpFile("case.go", []byte(c.body)))
				fset := token.NewFileSet()
				_, err := parser.ParseFile(fset, "case.go", []byte(c.body), parser.AllErrors)
				errorLines(&w, "A", err)
			}
			fmt.Fprintf(out, "-- %s --\n%s", c.name, w.String())
		}
	}
}

// hashedText is the dump of one file followed by its errors with every error reported.
func hashedText(root, rel string) string {
	src, _ := os.ReadFile(filepath.Join(root, rel))
	var w strings.Builder
	w.WriteString(dumpFile(rel, src))
	_, err := parser.ParseFile(token.NewFileSet(), rel, src, parser.AllErrors)
	errorLines(&w, "A", err)
	return w.String()
}

type testCase struct{ name, body string }

// splitCases cuts a file into cases at lines of the form "-- name --".
func splitCases(data string) []testCase {
	var cases []testCase
	lines := strings.SplitAfter(data, "\n")
	for _, line := range lines {
		t := strings.TrimRight(line, "\n")
		if strings.HasPrefix(t, "-- ") && strings.HasSuffix(t, " --") && len(t) > 6 {
			cases = append(cases, testCase{name: t[3 : len(t)-3]})
			continue
		}
		if len(cases) > 0 {
			cases[len(cases)-1].body += line
		}
	}
	return cases
}
