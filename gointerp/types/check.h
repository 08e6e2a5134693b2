// Type checking entry point: configuration, importer, errors and the recorded facts (Info).
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gointerp/syntax/ast.h"
#include "gointerp/syntax/parser.h"
#include "gointerp/types/constant.h"
#include "gointerp/types/fact_map.h"
#include "gointerp/types/object.h"
#include "gointerp/types/type.h"

namespace gointerp::types {

// What an expression denotes.
enum class Mode : uint8_t {
  Invalid,   // erroneous
  NoValue,   // a call without results
  Builtin,   // a built-in function name
  TypeExpr,  // a type
  Constant,  // a constant value
  Variable,  // an addressable value
  MapIndex,  // m[k]: assignable, not addressable
  Value,     // a computed value
  CommaOk,   // a value that may be used with ", ok" (receive, assertion, map index)
};

struct TypeAndValue {
  Mode mode = Mode::Invalid;
  // The final type: untyped operands get the type they were converted to; nil, and untyped
  // operands of constant expressions, keep their untyped type (as go/types records them).
  // Comma-ok forms (v, ok := m[k]) have a (T, bool) tuple; built-in callees their signature.
  Type* type = nullptr;
  Constant value;        // for Mode::Constant

  bool IsVoid() const { return mode == Mode::NoValue; }
  bool IsType() const { return mode == Mode::TypeExpr; }
  bool IsBuiltin() const { return mode == Mode::Builtin; }
  bool IsValue() const { return mode >= Mode::Constant && mode != Mode::TypeExpr; }
  bool IsNil() const;
  bool Addressable() const { return mode == Mode::Variable; }
  bool Assignable() const { return mode == Mode::Variable || mode == Mode::MapIndex; }
  bool HasOk() const { return mode == Mode::CommaOk || mode == Mode::MapIndex; }
};

// A generic function or type used with type arguments (given or inferred).
struct Instance {
  std::vector<Type*> typeArgs;
  Type* type = nullptr;  // the instantiated signature or named type
};

enum class SelectionKind : uint8_t {
  FieldVal,    // x.f is a struct field selector
  MethodVal,   // x.m is a method value (bound receiver)
  MethodExpr,  // T.m is a method expression
};

struct Selection {
  SelectionKind kind = SelectionKind::FieldVal;
  Type* recv = nullptr;    // type of x in x.f
  Object* obj = nullptr;   // Var (field) or Func (method)
  std::vector<int> index;  // path of field indices; the last is the field or method index
  bool indirect = false;   // a pointer was followed on the way (through embedded pointers or *x)
  Type* type = nullptr;    // type of x.f (for MethodExpr: the function with receiver first)
};

// A package-level variable initialization, in execution order.
struct Initializer {
  std::vector<Var*> lhs;           // one or more variables (several for a multi-value call)
  syntax::Expr* rhs = nullptr;     // the initial value
};

// Facts recorded while checking, keyed by syntax node (hash lookups).
struct Info {
  FactMap<const syntax::Expr*, TypeAndValue> types;
  FactMap<const syntax::Ident*, Instance> instances;
  FactMap<const syntax::Ident*, Object*> defs;  // declared names (null for the blank/package name)
  FactMap<const syntax::Ident*, Object*> uses;  // referring names
  // Implicitly declared objects: import without name (ImportSpec), type switch
  // case variables (CaseClause), anonymous parameters (Field).
  FactMap<const syntax::Node*, Object*> implicits;
  FactMap<const syntax::SelectorExpr*, Selection> selections;
  // Scopes of File, FuncType, BlockStmt, IfStmt, SwitchStmt, TypeSwitchStmt, CaseClause,
  // CommClause, ForStmt, RangeStmt and FuncLit... (keyed like go/types).
  FactMap<const syntax::Node*, Scope*> scopes;
  std::vector<Initializer> initOrder;

  // Lookups; null when not recorded.
  const TypeAndValue* TypeOf(const syntax::Expr* e) const;
  Type* TypeOfExpr(const syntax::Expr* e) const;
  Object* ObjectOf(const syntax::Ident* id) const;  // defs, then uses
  const Selection* SelectionOf(const syntax::SelectorExpr* e) const;
};

struct Error {
  syntax::Position pos;
  std::string msg;
  bool soft = false;  // unused variables/imports and similar: the code is still well-formed
  // "file:line:col: msg"
  std::string String() const;
};

// Resolves import paths to packages whose scopes describe their members as typed objects.
class Importer {
 public:
  virtual ~Importer() = default;
  // The package for `path`, or null when there is none (reported as an error naming the path).
  virtual std::shared_ptr<Package> Import(std::string_view path) = 0;
  // Why Import returned null for `path`, shown in parentheses after "could not import PATH".
  virtual std::string ImportError(std::string_view path) {
    (void)path;
    return "package not found";
  }
};

struct Config {
  Importer* importer = nullptr;
  // Check only signatures and package-level declarations, not function bodies.
  bool ignoreFuncBodies = false;
  // REPL fragment: imports persist in the package's replFileScope, re-declaration replaces,
  // unused imports are not reported.
  bool repl = false;
  // Called for every error as it is found (in addition to the returned list).
  std::function<void(const Error&)> onError;
};

struct CheckResult {
  std::shared_ptr<Package> package;
  std::vector<Error> errors;  // sorted by position
  bool ok() const { return errors.empty(); }
  // The first error followed by " (and N more errors)", or "".
  std::string ErrorText() const;
};

// Checks the files of one package. `path` is the package path ("main").
// With `extend` set, the files continue that package (its scope gains or replaces objects);
// in REPL mode a continuation with errors changes nothing in the package.
// Facts are recorded into `info` when it is not null.
CheckResult Check(std::string_view path, std::span<const syntax::SyntaxTree* const> files, const Config& conf,
                  Info* info = nullptr, std::shared_ptr<Package> extend = nullptr);

// Substitutes type arguments for type parameters in t (for compiling generic bodies).
Type* Subst(Heap& heap, Type* t, std::span<TypeParam* const> tparams, std::span<Type* const> targs);

// Looks up a field or method named `name` (with package for unexported names) in T.
// Returns the object, fills the index path and whether a pointer indirection was on the path.
// addressable: whether pointer-receiver methods may be selected on a value of T.
Object* LookupFieldOrMethod(Type* T, bool addressable, Package* pkg, std::string_view name,
                            std::vector<int>* index, bool* indirect);

}  // namespace gointerp::types
