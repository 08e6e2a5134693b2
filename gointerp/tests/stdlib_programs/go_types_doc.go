package main

import (
	"fmt"
	"go/ast"
	"go/build/constraint"
	"go/constant"
	"go/doc"
	"go/doc/comment"
	"go/parser"
	"go/token"
	"go/types"
	"sort"
	"strings"
)

const src = `// Package shapes computes areas.
//
// Use [Area] on any [Shape].
package shapes

// Shape is anything with an area.
type Shape interface { Area() float64 }

// Square is a Shape.
type Square struct { Side float64 }

// Area of the square.
func (s Square) Area() float64 { return s.Side * s.Side }

// Sum adds numbers of any kind.
func Sum[T int | float64](xs ...T) (total T) {
	for _, x := range xs { total += x }
	return
}

// NewSquare makes one.
func NewSquare(side float64) *Square { return &Square{side} }

const Big = 1 << 100 >> 98
var total = Sum(1, 2, 3)
var _ Shape = Square{}
`

func main() {
	fset := token.NewFileSet()
	f, err := parser.ParseFile(fset, "shapes.go", src, parser.ParseComments)
	if err != nil {
		panic(err)
	}
	info := &types.Info{
		Types: map[ast.Expr]types.TypeAndValue{},
		Defs:  map[*ast.Ident]types.Object{},
		Uses:  map[*ast.Ident]types.Object{},
		Instances: map[*ast.Ident]types.Instance{},
	}
	conf := types.Config{}
	pkg, err := conf.Check("shapes", fset, []*ast.File{f}, info)
	fmt.Println(pkg.Path(), pkg.Name(), err, pkg.Complete())
	scope := pkg.Scope()
	for _, name := range scope.Names() {
		obj := scope.Lookup(name)
		fmt.Printf("%-10s %T %s\n", name, obj, obj.Type())
	}
	fmt.Println(types.ObjectString(scope.Lookup("Big"), nil), scope.Lookup("Big").(*types.Const).Val())
	sq := scope.Lookup("Square").Type()
	shape := scope.Lookup("Shape").Type().Underlying().(*types.Interface)
	fmt.Println(types.Implements(sq, shape), types.Implements(types.NewPointer(sq), shape), types.AssignableTo(sq, shape))
	ms := types.NewMethodSet(types.NewPointer(sq))
	for i := 0; i < ms.Len(); i++ {
		fmt.Println(ms.At(i))
	}
	var inst []string
	for id, in := range info.Instances {
		inst = append(inst, fmt.Sprintf("%s %s %s", id.Name, in.TypeArgs.At(0), in.Type))
	}
	sort.Strings(inst)
	fmt.Println(inst)
	tv := info.Types[f.Decls[len(f.Decls)-2].(*ast.GenDecl).Specs[0].(*ast.ValueSpec).Values[0]]
	fmt.Println(tv.Type, tv.IsValue())
	fmt.Println(types.TypeString(types.NewSlice(types.Typ[types.Int]), nil), types.Universe.Lookup("any"), types.Typ[types.UntypedFloat])

	// Type errors, all of them.
	bad := `package p
func f() int { var s string = 1; return "x" }
var _ = undefinedName
`
	bf, _ := parser.ParseFile(fset, "bad.go", bad, 0)
	var errs []string
	conf2 := types.Config{Error: func(err error) { errs = append(errs, err.Error()) }}
	_, err = conf2.Check("p", fset, []*ast.File{bf}, nil)
	fmt.Println(strings.Join(errs, "\n"))
	te := err.(types.Error)
	fmt.Println(te.Soft, fset.Position(te.Pos))
	tv2, err := types.Eval(fset, pkg, token.NoPos, "Big * 2 + 1")
	fmt.Println(tv2.Value, tv2.Type, err)
	_, err = types.Eval(fset, nil, token.NoPos, `"a" + 1`)
	fmt.Println(err)
	imp := `package q
import "strings"
var _ = strings.ToUpper("x")`
	qf, _ := parser.ParseFile(fset, "q.go", imp, 0)
	_, err = (&types.Config{}).Check("q", fset, []*ast.File{qf}, nil)
	fmt.Println(err)

	a := constant.MakeInt64(1 << 62)
	b := constant.BinaryOp(a, token.MUL, constant.MakeInt64(8))
	fmt.Println(b, b.Kind(), b.ExactString())
	v, exact := constant.Int64Val(b)
	fmt.Println(v, exact)
	q := constant.BinaryOp(constant.MakeInt64(1), token.QUO, constant.MakeInt64(3))
	fmt.Println(q, q.ExactString(), constant.ToFloat(q).Kind())
	fmt.Println(constant.Compare(constant.MakeString("a"), token.LSS, constant.MakeString("b")), constant.MakeFromLiteral("0x1p-2", token.FLOAT, 0))
	fmt.Println(constant.Shift(constant.MakeUint64(1), token.SHL, 70), constant.UnaryOp(token.XOR, constant.MakeInt64(5), 8))
	fmt.Println(constant.MakeImag(constant.MakeInt64(2)), constant.StringVal(constant.MakeString("hi")), constant.MakeUnknown(), constant.MakeBool(true))
	fmt.Println(constant.BitLen(constant.MakeInt64(255)), constant.Sign(constant.MakeFloat64(-0.5)), constant.Val(constant.MakeInt64(3)))

	p, err := doc.NewFromFiles(fset, []*ast.File{f}, "example.com/shapes")
	fmt.Println(p.Name, p.ImportPath, err)
	fmt.Print(p.Synopsis(p.Doc), "\n")
	for _, t := range p.Types {
		fmt.Printf("type %s: %q funcs=%d methods=%d\n", t.Name, t.Doc, len(t.Funcs), len(t.Methods))
	}
	for _, fn := range p.Funcs {
		fmt.Printf("func %s: %q\n", fn.Name, fn.Doc)
	}
	fmt.Printf("%s", p.Text(p.Doc))
	fmt.Printf("%s", p.Markdown(p.Doc))
	fmt.Printf("%s", p.HTML(p.Doc))
	fmt.Println(doc.IsPredeclared("int"), doc.Synopsis("First sentence. Second one."))

	var cp comment.Parser
	d := cp.Parse("Title line\n\nA paragraph with a https://go.dev link.\n\n  code block\n\n  - item one\n  - item two\n\n# Heading\n")
	var pr comment.Printer
	fmt.Printf("%s---\n%s---\n%s---\n", pr.Text(d), pr.Markdown(d), pr.HTML(d))
	fmt.Printf("%s", pr.Comment(d))
	fmt.Println(len(d.Content))

	for _, line := range []string{"//go:build linux && (amd64 || arm64) && !cgo", "// +build linux,amd64 !windows", "//go:build (", "//go:build"} {
		e, err := constraint.Parse(line)
		if err != nil {
			fmt.Println(line, "->", err)
			continue
		}
		ok := e.Eval(func(tag string) bool { return tag == "linux" || tag == "amd64" })
		fmt.Println(line, "->", e, ok)
	}
	fmt.Println(constraint.IsGoBuild("//go:build x"), constraint.IsPlusBuild("// +build x"))
	pl, err := constraint.PlusBuildLines(&constraint.AndExpr{X: &constraint.TagExpr{Tag: "a"}, Y: &constraint.NotExpr{X: &constraint.TagExpr{Tag: "b"}}})
	fmt.Println(pl, err)
}
