// Type checker facts: expression types and constant values, selections, init order, REPL continuation.
#include <gtest/gtest.h>

#include "gointerp/syntax/inspect.h"
#include "gointerp/tests/types_support.h"
#include "govalue/type.h"

namespace gointerp::types {
namespace {

using testing::CheckSource;
using testing::Checked;

// The recorded facts of the (first) expression whose source text is `text`.
struct Found {
  const TypeAndValue* tv = nullptr;
  syntax::Expr* expr = nullptr;
};

Found FindExpr(Checked& c, std::string_view text) {
  Found f;
  syntax::Inspect(c.tree->file(), [&](syntax::Node* n) {
    if (f.expr != nullptr) return false;
    if (syntax::IsExpr(n) && c.tree->TextOf(n) == text) {
      auto* e = static_cast<syntax::Expr*>(n);
      if (const TypeAndValue* tv = c.info->TypeOf(e)) {
        f.tv = tv;
        f.expr = e;
        return false;
      }
    }
    return true;
  });
  return f;
}

struct ExprCase {
  const char* decls;  // package-level declarations
  const char* expr;   // expression checked as `var _ = expr` (or the text of a sub-expression)
  const char* type;   // expected type
  const char* value;  // expected constant value (ExactString), or "" for non-constants
};

// Types and values of expressions, including untyped constants after their final conversion.
TEST(TypesInfo, ExpressionTypesAndValues) {
  const ExprCase cases[] = {
      {"", "1 + 2", "int", "3"},
      {"", "1 << 62", "int", "4611686018427387904"},
      {"", "'a' + 1", "rune", "98"},
      {"", "1.5 * 2", "float64", "3"},
      {"", "7 / 2", "int", "3"},
      {"", "7 / 2.0", "float64", "7/2"},
      {"", "-7 % 3", "int", "-1"},
      {"", "^0", "int", "-1"},
      {"const c uint8 = 1", "^c", "uint8", "254"},
      {"", "\"ab\" + \"c\"", "string", "\"abc\""},
      {"", "len(\"héllo\")", "int", "6"},
      {"var a [5]int", "len(a)", "int", "5"},
      {"var s []int", "len(s)", "int", ""},
      {"", "1 < 2", "bool", "true"},
      {"", "complex(1, 2) * 1i", "complex128", "(-2 + 1i)"},
      {"", "real(3 + 4i)", "float64", "3"},
      {"", "0x1p-2", "float64", "1/4"},
      {"", "1_000_000", "int", "1000000"},
      {"", "0b101 | 0o10", "int", "13"},
      {"const big = 1 << 100", "big >> 98", "int", "4"},
      {"", "min(3, 1.5, 2)", "float64", "3/2"},
      {"", "max(\"b\", \"a\")", "string", "\"b\""},
      {"var f float32", "f * 2", "float32", ""},
      {"var x int; var p = &x", "*p", "int", ""},
      {"type T struct{ a []string }; var t T", "t.a[0]", "string", ""},
      {"var m map[string][]int", "m[\"k\"]", "[]int", ""},
      {"var s string", "s[1:]", "string", ""},
      {"var b []byte", "string(b)", "string", ""},
      {"", "string(rune(65))", "string", "\"A\""},
      {"", "float32(0.1)", "float32", "13421773/134217728"},
      {"func f() (int, error) { return 0, nil }", "f", "func() (int, error)", ""},
      {"type G[T any] struct{ v T }", "G[int]{}.v", "int", ""},
      {"func Id[T any](x T) T { return x }", "Id(2.5)", "float64", ""},
      {"func Id[T any](x T) T { return x }", "Id[string]", "func(x string) string", ""},
      {"var ch chan int", "<-ch", "int", ""},
      {"var i interface{}", "i.(string)", "string", ""},
      {"", "new(int)", "*int", ""},
      {"", "[...]string{\"a\", \"b\"}", "[2]string", ""},
      {"", "append([]int{}, 1)", "[]int", ""},
  };
  for (const ExprCase& tc : cases) {
    std::string src = std::string("package main\n") + tc.decls + "\nvar _ = " + tc.expr + "\nfunc main() {}\n";
    auto c = CheckSource("expr.go", src);
    ASSERT_TRUE(c.result.ok()) << tc.expr << ": " << c.result.ErrorText();
    Found f = FindExpr(c, tc.expr);
    ASSERT_NE(f.tv, nullptr) << "no facts for " << tc.expr;
    EXPECT_EQ(TypeString(f.tv->type), tc.type) << tc.expr;
    if (*tc.value != '\0') {
      EXPECT_EQ(f.tv->mode, Mode::Constant) << tc.expr;
      EXPECT_EQ(f.tv->value.ExactString(), tc.value) << tc.expr;
    } else {
      EXPECT_NE(f.tv->mode, Mode::Constant) << tc.expr;
    }
  }
}

// Untyped operands get the type they end up with: the shifted operand of a non-constant shift
// takes the type of the context, comparisons make operands their default types.
TEST(TypesInfo, UntypedOperandsTakeTheirFinalType) {
  auto c = CheckSource("u.go", R"(package main
var s uint = 3
var i int8 = 1 << s
var n int64 = 1 << s + 2
var b = 1.0 == 1
func main() {}
)");
  ASSERT_TRUE(c.result.ok()) << c.result.ErrorText();
  struct {
    const char* expr;
    const char* type;
  } want[] = {{"1 << s", "int8"}, {"1 << s + 2", "int64"}, {"1.0 == 1", "bool"}};
  for (auto& w : want) {
    Found f = FindExpr(c, w.expr);
    ASSERT_NE(f.tv, nullptr) << w.expr;
    EXPECT_EQ(TypeString(f.tv->type), w.type) << w.expr;
  }
  // A non-constant shift of an untyped constant that must become a float is an error:
  auto bad = CheckSource("u.go", "package main\nvar s uint\nvar f float64 = 1 << s\nfunc main() {}\n");
  ASSERT_EQ(bad.result.errors.size(), 1u);
  EXPECT_EQ(bad.result.errors[0].msg, "invalid operation: shifted operand 1 (type float64) must be integer");
}

// A generic function used as a value of a function type is instantiated from that type: as an
// argument (inferred together with a generic callee's type arguments) and in assignments.
TEST(TypesInfo, GenericFunctionValuesInstantiatedFromTheirTarget) {
  auto c = CheckSource("gf.go", R"(package main
type Ordered interface{ ~int | ~float64 | ~string }
func Compare[T Ordered](x, y T) int { return 0 }
func Double[T ~int | ~float64](x T) T { return x * 2 }
func SortFunc[S ~[]E, E any](x S, cmp func(a, b E) int) {}
func Apply(xs []float64, f func(float64) float64) {}
func Map[T, U any](s []T, f func(T) U) []U { return nil }
func main() {
	SortFunc([]string{"b"}, Compare)
	Apply(nil, Double)
	var ys []int = Map([]int{1}, Double)
	_ = ys
	var f func(int) int = Double
	_ = f
}
)");
  ASSERT_TRUE(c.result.ok()) << c.result.ErrorText();
  std::vector<std::string> instances;
  for (auto& [id, inst] : c.info->instances)
    if (id->name == "Compare" || id->name == "Double") instances.push_back(std::string(id->name) + " " + TypeString(inst.type));
  std::sort(instances.begin(), instances.end());
  EXPECT_EQ(instances, (std::vector<std::string>{"Compare func(x string, y string) int", "Double func(x float64) float64",
                                                 "Double func(x int) int", "Double func(x int) int"}));
  auto bad = CheckSource("gf.go", "package main\nfunc Id[T any](x T) T { return x }\nvar f func(int) string = Id\n");
  ASSERT_EQ(bad.result.errors.size(), 1u);
  EXPECT_EQ(bad.result.errors[0].msg, "cannot use generic function Id without instantiation");
}

// An interface with an unexported method can only be implemented inside its own package, and the
// embedding of an imported type promotes its exported methods only.
TEST(TypesInfo, UnexportedMethodsAcrossPackages) {
  struct Importer : types::Importer {
    std::shared_ptr<Package> Import(std::string_view path) override {
      if (path != "example.com/shapes") return nullptr;
      auto p = std::make_shared<Package>("example.com/shapes", "shapes");
      auto* str = Typ(BasicKind::String);
      Named* sealed = p->NewNamed("Sealed", nullptr);
      auto* seal = p->heap().New<Func>(DeclPos{}, p.get(), "seal", p->NewSignature({}, {}));
      auto* name = p->heap().New<Func>(DeclPos{}, p.get(), "Name", p->NewSignature({}, {str}));
      seal->ifaceRecv = name->ifaceRecv = sealed;
      sealed->underlying = p->heap().New<Interface>(std::vector<Func*>{seal, name}, std::vector<Type*>{});
      Named* base = p->NewNamed("Base", p->heap().New<Struct>(std::vector<Var*>{}, std::vector<std::string>{}));
      p->AddMethod(base, "seal", p->NewSignature({}, {}), false);
      p->AddMethod(base, "Name", p->NewSignature({}, {str}), false);
      return p;
    }
  } importer;
  auto c = CheckSource("u.go", R"(package main
import "example.com/shapes"
type Mine struct{}
func (Mine) seal() {}
func (Mine) Name() string { return "mine" }
type Wrapped struct{ shapes.Base }
var _ shapes.Sealed = Mine{}
var _ shapes.Sealed = Wrapped{}
var _ = Wrapped{}.Name()
var _ = Wrapped{}.seal
func main() {}
)", &importer);
  std::vector<std::string> got;
  for (const Error& e : c.result.errors) got.push_back(e.String());
  EXPECT_EQ(got, (std::vector<std::string>{
                     "u.go:7:23: cannot use Mine{} (value of type Mine) as shapes.Sealed value in variable declaration: "
                     "Mine does not implement shapes.Sealed (unexported method seal)",
                     "u.go:10:19: Wrapped{}.seal undefined (type Wrapped has no field or method seal)",
                 }));
}

// Selections through embedding record the index path and whether a pointer was followed.
TEST(TypesInfo, SelectionsThroughEmbedding) {
  auto c = CheckSource("sel.go", R"(package main
type Inner struct{ X int }
func (i *Inner) Set(v int) { i.X = v }
type Mid struct{ *Inner }
type Outer struct {
	Name string
	Mid
}
func main() {
	var o Outer
	o.X = 1
	o.Set(2)
	f := (*Outer).Set
	_ = f
	_ = o.Name
}
)");
  ASSERT_TRUE(c.result.ok()) << c.result.ErrorText();
  struct {
    const char* expr;
    SelectionKind kind;
    std::vector<int> index;
    bool indirect;
  } want[] = {
      {"o.X", SelectionKind::FieldVal, {1, 0, 0}, true},
      {"o.Set", SelectionKind::MethodVal, {1, 0, 0}, true},
      {"(*Outer).Set", SelectionKind::MethodExpr, {1, 0, 0}, true},
      {"o.Name", SelectionKind::FieldVal, {0}, false},
  };
  for (auto& w : want) {
    Found f = FindExpr(c, w.expr);
    ASSERT_NE(f.expr, nullptr) << w.expr;
    auto* sel = syntax::As<syntax::SelectorExpr>(f.expr);
    ASSERT_NE(sel, nullptr) << w.expr;
    const Selection* s = c.info->SelectionOf(sel);
    ASSERT_NE(s, nullptr) << w.expr;
    EXPECT_EQ(s->kind, w.kind) << w.expr;
    EXPECT_EQ(s->index, w.index) << w.expr;
    EXPECT_EQ(s->indirect, w.indirect) << w.expr;
  }
}

// Package variables initialize in dependency order, earliest declaration first among the ready ones.
TEST(TypesInfo, InitOrderFollowsDependencies) {
  auto c = CheckSource("init.go", R"(package main
var a = c + b
var b = f()
var c = 1
var d, e = pair()
func f() int { return d }
func pair() (int, int) { return 1, 2 }
func main() {}
)");
  ASSERT_TRUE(c.result.ok()) << c.result.ErrorText();
  std::vector<std::string> order;
  for (const Initializer& in : c.info->initOrder) {
    std::string names;
    for (Var* v : in.lhs) names += (names.empty() ? "" : ",") + v->name();
    order.push_back(names);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"c", "d,e", "b", "a"}));
}

// Variables used by function literals are marked captured; & marks a variable's address as taken.
TEST(TypesInfo, CapturedAndAddressTakenVariables) {
  auto c = CheckSource("cap.go", R"(package main
func main() {
	counter := 0
	inc := func() { counter++ }
	inc()
	local := 1
	p := &local
	plain := 2
	_, _ = p, plain
	var arr [3]int
	s := arr[:]
	_ = s
}
)");
  ASSERT_TRUE(c.result.ok()) << c.result.ErrorText();
  std::map<std::string, Var*> vars;
  for (auto& [id, obj] : c.info->defs)
    if (auto* v = As<Var>(obj)) vars[v->name()] = v;
  EXPECT_TRUE(vars.at("counter")->captured);
  EXPECT_FALSE(vars.at("inc")->captured);
  EXPECT_TRUE(vars.at("local")->addressTaken);
  EXPECT_FALSE(vars.at("plain")->addressTaken);
  EXPECT_FALSE(vars.at("plain")->captured);
  EXPECT_TRUE(vars.at("arr")->addressTaken);
}

// A REPL fragment continues the package: imports persist, re-declaration replaces, and the
// earlier declarations stay usable.
TEST(TypesInfo, ReplFragmentsExtendThePackage) {
  testing::TestImporter importer;
  Config conf;
  conf.importer = &importer;
  conf.repl = true;
  auto t1 = syntax::ParseFile("cell1", "package main\nimport \"strings\"\nvar x = 1\nfunc double(n int) int { return 2 * n }\n");
  const syntax::SyntaxTree* f1[] = {&t1};
  Info info1;
  CheckResult r1 = Check("main", f1, conf, &info1);
  ASSERT_TRUE(r1.ok()) << r1.ErrorText();  // the import is not "unused": later cells may use it
  auto t2 = syntax::ParseFile("cell2", "package main\nvar x = strings.ToUpper(\"a\")\nvar y = double(21)\n");
  const syntax::SyntaxTree* f2[] = {&t2};
  Info info2;
  CheckResult r2 = Check("main", f2, conf, &info2, r1.package);
  ASSERT_TRUE(r2.ok()) << r2.ErrorText();
  Object* x = r2.package->scope()->Lookup("x");
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(TypeString(x->type()), "string");
  EXPECT_EQ(TypeString(r2.package->scope()->Lookup("y")->type()), "int");
  // Methods may be added to (and replaced on) a type declared by an earlier fragment.
  auto t4 = syntax::ParseFile("cell4", "package main\ntype Counter struct{ n int }\n");
  auto t5 = syntax::ParseFile("cell5", "package main\nfunc (c *Counter) Inc() { c.n++ }\nvar c Counter\nfunc use() { c.Inc() }\n");
  auto t6 = syntax::ParseFile("cell6", "package main\nfunc (c *Counter) Inc() int { c.n += 2; return c.n }\nvar v = c.Inc()\n");
  std::shared_ptr<Package> pkg = r2.package;
  for (auto* t : {&t4, &t5, &t6}) {
    const syntax::SyntaxTree* f[] = {t};
    CheckResult r = Check("main", f, conf, nullptr, pkg);
    ASSERT_TRUE(r.ok()) << r.ErrorText();
  }
  auto* counter = As<Named>(pkg->scope()->Lookup("Counter")->type());
  ASSERT_EQ(counter->methods.size(), 1u);
  EXPECT_EQ(TypeString(counter->methods[0]->type()), "func() int");
  EXPECT_EQ(TypeString(pkg->scope()->Lookup("v")->type()), "int");
  // A fragment with errors leaves the package as it was.
  auto t7 = syntax::ParseFile("cell7", "package main\nvar y = \"replaced\"\nvar w = 1\nfunc bad() int { return \"s\" }\n");
  const syntax::SyntaxTree* f7[] = {&t7};
  CheckResult r7 = Check("main", f7, conf, nullptr, pkg);
  ASSERT_FALSE(r7.ok());
  EXPECT_EQ(TypeString(pkg->scope()->Lookup("y")->type()), "int");
  EXPECT_EQ(pkg->scope()->Lookup("w"), nullptr);
  EXPECT_EQ(pkg->scope()->Lookup("bad"), nullptr);
  // Within one fragment a duplicate is still an error.
  auto t3 = syntax::ParseFile("cell3", "package main\nvar z = 1\nvar z = 2\n");
  const syntax::SyntaxTree* f3[] = {&t3};
  CheckResult r3 = Check("main", f3, conf, nullptr, r1.package);
  ASSERT_EQ(r3.errors.size(), 1u);
  EXPECT_EQ(r3.errors[0].String(), "cell3:3:5: z redeclared in this block");
}

// Checker types map to the runtime's interned descriptors; named types get one descriptor each.
TEST(TypesInfo, RuntimeTypes) {
  auto c = CheckSource("rt.go", R"(package main
type Point struct {
	X, Y int
	tag  string
}
type List[T any] struct {
	Next *List[T]
	Val  T
}
var p Point
var l List[string]
var m map[string][]*Point
var e error
var f func(int, ...string) (bool, error)
func main() {}
)");
  ASSERT_TRUE(c.result.ok()) << c.result.ErrorText();
  Scope* s = c.result.package->scope();
  const govalue::Type* pt = RuntimeType(s->Lookup("p")->type());
  ASSERT_NE(pt, nullptr);
  EXPECT_EQ(pt->string(), "main.Point");
  EXPECT_EQ(pt->kind(), govalue::Kind::Struct);
  ASSERT_EQ(pt->fields().size(), 3u);
  EXPECT_EQ(pt->fields()[2].pkgPath, "main");
  EXPECT_EQ(RuntimeType(s->Lookup("p")->type()), pt);  // created once
  const govalue::Type* lt = RuntimeType(s->Lookup("l")->type());
  EXPECT_EQ(lt->string(), "main.List[string]");
  EXPECT_EQ(lt->fields()[0].type->elem(), lt);  // recursive through the pointer
  EXPECT_EQ(RuntimeType(s->Lookup("m")->type()), govalue::mapOf(govalue::types::String(),
                                                                 govalue::sliceOf(govalue::pointerTo(pt))));
  EXPECT_EQ(RuntimeType(s->Lookup("e")->type()), govalue::types::Error());
  const govalue::Type* ft = RuntimeType(s->Lookup("f")->type());
  EXPECT_TRUE(ft->isVariadic());
  EXPECT_EQ(ft->string(), "func(int, ...string) (bool, error)");
}

}  // namespace
}  // namespace gointerp::types
