// Test support for the type checker: fake standard packages, case files and ERROR annotations.
#include "gointerp/tests/types_support.h"

#include <fstream>
#include <sstream>

#include "gointerp/syntax/arena.h"
#include "gointerp/syntax/scanner.h"
#include "govalue/strconv.h"

namespace gointerp::types::testing {

namespace {

// Builds small Go packages by hand, splits case files into named sections, reads expected errors
// out of a source's comments, and runs the type checker on a source. The Make functions put their
// signatures and composite types on the heap of the package they return, and TestImporter builds
// such a package on the first import of its path. CheckSource parses a source and checks it with a
// shared TestImporter unless the caller passes an importer. ErrorAnnotations scans a source
// separately, so its positions do not depend on the checker.
Type* StringT() { return Typ(BasicKind::String); }
Type* IntT() { return Typ(BasicKind::Int); }
Type* ErrorT() { return UniverseLookup("error")->type(); }
Type* AnyT() { return UniverseLookup("any")->type(); }

// A signature with named parameters: {{"name", type}...}.
Signature* Sig(Package* p, std::vector<std::pair<std::string, Type*>> params,
               std::vector<std::pair<std::string, Type*>> results, bool variadic = false) {
  // Results are made as parameters too. For a variadic function the caller already gives the last
  // parameter its slice type, such as []any, and the flag only marks it.
  std::vector<Var*> ps, rs;
  for (auto& [n, t] : params) ps.push_back(p->NewParam(n, t));
  for (auto& [n, t] : results) rs.push_back(p->NewParam(n, t));
  return p->heap().New<Signature>(nullptr, p->heap().New<Tuple>(ps), p->heap().New<Tuple>(rs), variadic);
}

std::shared_ptr<Package> MakeFmt() {
  auto p = std::make_shared<Package>("fmt", "fmt");
  Type* anys = p->heap().New<Slice>(AnyT());
  p->NewFunc("Println", Sig(p.get(), {{"a", anys}}, {{"n", IntT()}, {"err", ErrorT()}}, true));
  p->NewFunc("Printf", Sig(p.get(), {{"format", StringT()}, {"a", anys}}, {{"n", IntT()}, {"err", ErrorT()}}, true));
  p->NewFunc("Sprintf", Sig(p.get(), {{"format", StringT()}, {"a", anys}}, {{"", StringT()}}, true));
  p->NewFunc("Sprint", Sig(p.get(), {{"a", anys}}, {{"", StringT()}}, true));
  p->NewFunc("Sprintln", Sig(p.get(), {{"a", anys}}, {{"", StringT()}}, true));
  p->NewFunc("Print", Sig(p.get(), {{"a", anys}}, {{"n", IntT()}, {"err", ErrorT()}}, true));
  p->NewFunc("Errorf", Sig(p.get(), {{"format", StringT()}, {"a", anys}}, {{"", ErrorT()}}, true));
  // type Stringer interface { String() string }
  Named* stringer = p->NewNamed("Stringer", nullptr);
  // Stringer and its method refer to each other, so the named type is created first without an
  // underlying type, the method then records it as its receiver, and the interface holding the
  // method is filled in last.
  auto* m = p->heap().New<Func>(DeclPos{}, p.get(), "String", Sig(p.get(), {}, {{"", StringT()}}));
  m->ifaceRecv = stringer;
  stringer->underlying = p->heap().New<Interface>(std::vector<Func*>{m}, std::vector<Type*>{});
  return p;
}

std::shared_ptr<Package> MakeStrings() {
  auto p = std::make_shared<Package>("strings", "strings");
  p->NewFunc("ToUpper", Sig(p.get(), {{"s", StringT()}}, {{"", StringT()}}));
  p->NewFunc("Contains", Sig(p.get(), {{"s", StringT()}, {"substr", StringT()}}, {{"", Typ(BasicKind::Bool)}}));
  p->NewFunc("Repeat", Sig(p.get(), {{"s", StringT()}, {"count", IntT()}}, {{"", StringT()}}));
  p->NewFunc("Index", Sig(p.get(), {{"s", StringT()}, {"substr", StringT()}}, {{"", IntT()}}));
  // type Builder struct { buf []byte }
  auto* buf = p->heap().New<Var>(DeclPos{}, p.get(), "buf", p->heap().New<Slice>(ByteType()));
  buf->isField = true;
  Named* builder = p->NewNamed("Builder", p->heap().New<Struct>(std::vector<Var*>{buf}, std::vector<std::string>{""}));
  p->AddMethod(builder, "WriteString", Sig(p.get(), {{"s", StringT()}}, {{"", IntT()}, {"", ErrorT()}}), true);
  p->AddMethod(builder, "String", Sig(p.get(), {}, {{"", StringT()}}), true);
  return p;
}

std::shared_ptr<Package> MakeErrors() {
  auto p = std::make_shared<Package>("errors", "errors");
  p->NewFunc("New", Sig(p.get(), {{"text", StringT()}}, {{"", ErrorT()}}));
  return p;
}

std::shared_ptr<Package> MakeMath() {
  auto p = std::make_shared<Package>("math", "math");
  Type* f64 = Typ(BasicKind::Float64);
  Type* f32 = Typ(BasicKind::Float32);
  for (const char* name : {"Sqrt", "Floor", "Abs", "Trunc", "Ceil"}) p->NewFunc(name, Sig(p.get(), {{"x", f64}}, {{"", f64}}));
  p->NewFunc("Pow", Sig(p.get(), {{"x", f64}, {"y", f64}}, {{"", f64}}));
  p->NewFunc("Copysign", Sig(p.get(), {{"f", f64}, {"sign", f64}}, {{"", f64}}));
  p->NewFunc("NaN", Sig(p.get(), {}, {{"", f64}}));
  p->NewFunc("Inf", Sig(p.get(), {{"sign", IntT()}}, {{"", f64}}));
  p->NewFunc("IsNaN", Sig(p.get(), {{"f", f64}}, {{"is", Typ(BasicKind::Bool)}}));
  p->NewFunc("IsInf", Sig(p.get(), {{"f", f64}, {"sign", IntT()}}, {{"", Typ(BasicKind::Bool)}}));
  p->NewFunc("Signbit", Sig(p.get(), {{"x", f64}}, {{"", Typ(BasicKind::Bool)}}));
  p->NewFunc("Float64bits", Sig(p.get(), {{"f", f64}}, {{"", Typ(BasicKind::Uint64)}}));
  p->NewFunc("Float64frombits", Sig(p.get(), {{"b", Typ(BasicKind::Uint64)}}, {{"", f64}}));
  p->NewFunc("Float32bits", Sig(p.get(), {{"f", f32}}, {{"", Typ(BasicKind::Uint32)}}));
  p->NewFunc("Float32frombits", Sig(p.get(), {{"b", Typ(BasicKind::Uint32)}}, {{"", f32}}));
  // Given as source text because a C++ double would cut it to about 17 significant digits before
  // the constant was made.
  p->NewConst("Pi", Typ(BasicKind::UntypedFloat),
              Constant::FromLiteral(syntax::Token::Float, "3.14159265358979323846264338327950288419716939937510582097494459"));
  p->NewConst("MaxInt64", Typ(BasicKind::UntypedInt), Constant::Int64(INT64_MAX));
  p->NewConst("MaxUint8", Typ(BasicKind::UntypedInt), Constant::Int64(255));
  p->NewConst("MinInt64", Typ(BasicKind::UntypedInt), Constant::Int64(INT64_MIN));
  // UINT64_MAX does not fit in an int64_t, where it would become -1, so it takes the unsigned
  // constructor.
  p->NewConst("MaxUint64", Typ(BasicKind::UntypedInt), Constant::Uint64(UINT64_MAX));
  p->NewConst("MaxUint", Typ(BasicKind::UntypedInt), Constant::Uint64(UINT64_MAX));
  return p;
}

}  // namespace

std::shared_ptr<Package> TestImporter::Import(std::string_view path) {
  // Importing a path again must give the same package: building fmt twice would create two
  // separate Stringer types.
  for (auto& p : cache_)
    if (p->path() == path) return p;
  std::shared_ptr<Package> p;
  if (path == "fmt") p = MakeFmt();
  else if (path == "strings") p = MakeStrings();
  else if (path == "errors") p = MakeErrors();
  else if (path == "math") p = MakeMath();
  // An unknown path leaves p null, which is returned but not cached.
  if (p) cache_.push_back(p);
  return p;
}

// Binary mode keeps the line endings as stored. A file that cannot be opened gives an empty
// string, from which ReadCases makes no cases.
std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

std::vector<Case> ReadCases(const std::string& path) {
  std::vector<Case> out;
  std::istringstream in(ReadFile(path));
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    lineNo++;
    // The two markers take 6 characters, so a longer line has a name of at least one: "-- a --"
    // has 7 and yields "a". Without the length test "-- --" would match both markers through its
    // shared space, and the length passed to substr would underflow.
    if (line.size() > 6 && line.rfind("-- ", 0) == 0 && line.compare(line.size() - 3, 3, " --") == 0) {
      out.push_back(Case{line.substr(3, line.size() - 6), "", lineNo + 1});
      continue;
    }
    // getline strips the newline, so it is put back to keep line numbers right. Text before the
    // first header belongs to no case and is dropped.
    if (!out.empty()) out.back().src += line + "\n";
  }
  return out;
}

namespace {
struct NoErrors : syntax::ScanErrorSink {
  void ScanError(size_t, std::string_view) override {}
};
}  // namespace

std::vector<Expected> ErrorAnnotations(std::string_view src) {
  std::vector<Expected> out;
  syntax::SourceFile file("", std::string(src));
  syntax::Arena arena;
  NoErrors sink;
  syntax::Scanner sc(file.text(), &sink, syntax::Scanner::kScanComments, &arena);
  syntax::Pos prev = syntax::kNoPos;
  for (;;) {
    syntax::TokenItem t = sc.Scan();
    if (t.tok == syntax::Token::EndOfFile) break;
    if (t.tok == syntax::Token::Comment) {
      std::string_view text = t.lit;
      // An annotation ahead of the first token has nothing to point at and is ignored.
      if (text.rfind("/* ERROR ", 0) == 0 && prev != syntax::kNoPos) {
        // Skips the 9 characters of the opening marker; QuotedPrefix then takes the string literal
        // and leaves the comment's end behind.
        std::string_view body = text.substr(9);
        auto q = govalue::strconv::QuotedPrefix(body);
        if (q) {
          auto msg = govalue::strconv::Unquote(*q);
          syntax::Position p = file.PositionOf(prev);
          out.push_back(Expected{p.line, p.column, msg.value_or("")});
        }
      }
      // Comments leave prev alone, so several annotations in a row all refer to the same token.
      continue;
    }
    // A semicolon inserted at a line end is not written in the source. Were it to become prev, an
    // annotation after it would point there instead of at the last real token.
    if (t.tok == syntax::Token::Semicolon && t.lit == "\n") continue;
    prev = t.pos;
  }
  return out;
}

Checked CheckSource(std::string_view name, std::string_view src, Importer* importer) {
  // Lives across calls, so sources checked without an importer of their own share the same fmt,
  // strings, errors and math packages.
  static TestImporter defaultImporter;
  Checked c;
  c.tree = std::make_unique<syntax::SyntaxTree>(syntax::ParseFile(name, src, syntax::kParseComments));
  const syntax::SyntaxTree* files[] = {c.tree.get()};
  Config conf;
  conf.importer = importer != nullptr ? importer : &defaultImporter;
  c.result = Check("main", files, conf, c.info.get());
  return c;
}

}  // namespace gointerp::types::testing
