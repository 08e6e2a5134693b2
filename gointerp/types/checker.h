// The checker's internal state and the operations its files share (not part of the public API).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "gointerp/syntax/ast.h"
#include "gointerp/types/check.h"

namespace gointerp::types {

using syntax::Pos;
using syntax::Token;

// An evaluated expression.
struct Operand {
  Mode mode = Mode::Invalid;
  syntax::Expr* expr = nullptr;  // the expression, or null
  Type* type = nullptr;
  Constant val;                  // for Mode::Constant
  BuiltinId builtin{};           // for Mode::Builtin

  bool Invalid() const { return mode == Mode::Invalid; }
  bool IsNil() const;
};

// What a package-level object's declaration consists of.
struct DeclInfo {
  Scope* fileScope = nullptr;
  const syntax::SourceFile* file = nullptr;
  std::vector<Var*> lhs;             // variables declared together by one n:1 initializer
  syntax::Expr* vtype = nullptr;     // declared type, or null
  syntax::Expr* init = nullptr;      // initializer, or null
  bool inherited = false;            // constant initializer repeated from an earlier line of the declaration
  int64_t iota = 0;                  // constant's iota
  syntax::TypeSpec* tdecl = nullptr;
  syntax::FuncDecl* fdecl = nullptr;
  std::set<Object*> deps;            // package-level objects the declaration refers to
};

// Context of the statements and expressions being checked.
struct Env {
  DeclInfo* decl = nullptr;          // package-level declaration being checked (for dependencies)
  Scope* scope = nullptr;            // innermost scope
  const syntax::SourceFile* file = nullptr;
  Constant iota;                     // set inside constant declarations
  Signature* sig = nullptr;          // enclosing function's signature
  int funcLevel = 0;                 // nesting depth of function literals (0: package level)
  bool hasLabel = false;             // the function has labeled statements
  bool hasCallOrRecv = false;        // an expression contains a call or receive (constant folding of len)
  bool inDefer = false;
  Pos errpos = syntax::kNoPos;       // errors while evaluating an inherited constant initializer go here
};

// Statement context flags.
enum StmtCtx : unsigned {
  kBreakOk = 1u << 0,
  kContinueOk = 1u << 1,
  kFallthroughOk = 1u << 2,
  kFinalSwitchCase = 1u << 3,
  kInTypeSwitch = 1u << 4,
};

class Checker {
 public:
  Checker(const Config& conf, std::shared_ptr<Package> pkg, Info* info);

  void CheckFiles(std::span<const syntax::SyntaxTree* const> files);
  std::vector<Error> TakeErrors();

  // ---- errors (check.cpp) ----
  void Errorf(Pos pos, std::string msg);
  void SoftErrorf(Pos pos, std::string msg);
  void ErrorAt(const syntax::SourceFile* file, Pos pos, std::string msg, bool soft);
  std::string TS(Type* t);                    // type relative to this package
  std::string OpString(const Operand& x);     // operand as Go's messages show it
  std::string ObjString(Object* obj);
  static std::string ExprStr(const syntax::Expr* e);

  // ---- recording (check.cpp) ----
  void RecordTypeAndValue(syntax::Expr* e, Mode mode, Type* type, const Constant& val);
  void RecordDef(syntax::Ident* id, Object* obj);
  void RecordUse(syntax::Ident* id, Object* obj);
  void RecordImplicit(syntax::Node* n, Object* obj);
  void RecordSelection(syntax::SelectorExpr* e, Selection sel);
  void RecordScope(syntax::Node* n, Scope* s);
  void RecordInstance(syntax::Expr* e, std::vector<Type*> targs, Type* t);
  void RememberUntyped(syntax::Expr* e, bool isLhs, Mode mode, Basic* type, const Constant& val);

  // ---- declarations (resolver.cpp, decl.cpp) ----
  void CollectObjects();
  void PackageObjects();
  void CheckFileScopeConflicts();
  void AssociateMethods();
  std::vector<Func*> pendingMethods;  // methods collected before their base types are known

  // REPL: what a fragment changed in the package, undone when the fragment has errors.
  struct ScopeUndo {
    Scope* scope;
    std::string name;
    Object* prev;  // the object the name had before, or null
  };
  std::vector<ScopeUndo> scopeUndo;
  std::vector<std::pair<Named*, std::vector<Func*>>> methodUndo;
  void NoteScopeChange(Scope* scope, const std::string& name);
  void Rollback();

  // Instantiations inside the package, for instantiation cycles (f[T] instantiating f[*T]).
  struct InstEdge {
    TypeParam* from;  // type parameter mentioned by the type argument
    TypeParam* to;    // the instantiated generic's type parameter
    int weight;       // 0 when the argument is `from` itself, 1 when it is built from it
    Pos pos;
    const syntax::SourceFile* file;
    Type* targ;
  };
  std::vector<InstEdge> instEdges;
  void RecordInstantiation(Pos pos, std::span<TypeParam* const> tparams, std::span<Type* const> targs);
  void CheckInstantiationCycles();
  void ObjDecl(Object* obj);
  void ConstDecl(Const* obj, syntax::Expr* typ, syntax::Expr* init, bool inherited);
  void VarDecl(Var* obj, std::vector<Var*>& lhs, syntax::Expr* typ, syntax::Expr* init);
  void TypeDecl(TypeName* obj, syntax::TypeSpec* spec);
  void FuncDecl(Func* obj, DeclInfo* d);
  void CollectMethods(TypeName* obj);
  void DeclStmt(syntax::GenDecl* d);
  void Declare(Scope* scope, syntax::Ident* id, Object* obj);
  void InitOrder();
  void UnusedImports();
  void ProcessDelayed();
  void Later(std::function<void()> f) { delayed_.push_back(std::move(f)); }
  void AddDeclDep(Object* to);

  // ---- types (typexpr.cpp) ----
  Type* TypExpr(syntax::Expr* e);
  Type* VarType(syntax::Expr* e);
  void ValidVarType(syntax::Expr* e, Type* t);  // constraint interfaces are not value types
  Type* DefinedType(syntax::Expr* e, Named* def);
  Type* GenericType(syntax::Expr* e, bool* isGeneric);
  Type* TypInternal(syntax::Expr* e, Named* def);
  void Ident(Operand& x, syntax::Ident* e, Named* def, bool wantType);
  Signature* FuncType(Var* recv, syntax::FieldList* recvList, syntax::FuncType* ftype, Scope* scope);
  void CollectParams(syntax::FieldList* list, bool variadicOk, std::vector<Var*>* out, bool* variadic,
                     std::vector<std::pair<syntax::Ident*, Var*>>* names);
  Struct* StructType(syntax::StructType* e);
  Interface* InterfaceType(syntax::InterfaceType* e, Named* def);
  Type* UnionType(syntax::Expr* e);
  std::vector<TypeParam*> CollectTypeParams(syntax::FieldList* list, Scope* scope);
  int64_t ArrayLength(syntax::Expr* e);
  Type* InstantiatedType(syntax::Expr* x, std::span<syntax::Expr* const> args, Named* def);
  Named* InstantiateNamed(Named* orig, std::vector<Type*> targs, Pos pos);
  Signature* InstantiateSignature(Signature* sig, std::vector<Type*> targs, Pos pos, bool verify);
  bool VerifyTypeArgs(std::span<TypeParam* const> tparams, std::span<Type* const> targs, Pos pos, std::string* cause,
                      int* failed);
  void ValidType(Named* t, Pos pos);

  // ---- expressions (expr.cpp, binary.cpp) ----
  void RawExpr(Operand& x, syntax::Expr* e, Type* hint, bool allowGeneric);
  void ExprInternal(Operand& x, syntax::Expr* e, Type* hint);
  void Expr(Operand& x, syntax::Expr* e, Type* hint = nullptr);
  void ExprWithHint(Operand& x, syntax::Expr* e, Type* hint);
  void ExprOrType(Operand& x, syntax::Expr* e, bool allowGeneric);
  void GenericExpr(Operand& x, syntax::Expr* e);
  // Values of e (several for a multi-value call); true when e is a comma-ok form given two results.
  bool MultiExpr(std::vector<Operand>& out, syntax::Expr* e, bool allowCommaOk);
  void SingleValue(Operand& x);
  void Exclude(Operand& x, unsigned modes);
  void Unary(Operand& x, syntax::UnaryExpr* e);
  void Binary(Operand& x, syntax::Expr* e, syntax::Expr* lhs, syntax::Expr* rhs, Token op, Pos opPos);
  void Shift(Operand& x, Operand& y, syntax::Expr* e, Token op);
  void Comparison(Operand& x, Operand& y, Token op, bool switchCase);
  void MatchTypes(Operand& x, Operand& y);
  void Overflow(Operand& x, Pos opPos);
  bool RepresentableConst(const Constant& v, Basic* t, Constant* rounded);
  void Representable(Operand& x, Basic* t);
  // Returns the error text ("" on success) of representing x as t.
  std::string Representation(Operand& x, Basic* t, int* code);
  void ConvertUntyped(Operand& x, Type* target);
  Type* ImplicitTypeAndValue(Operand& x, Type* target, Constant* val, std::string* err);
  // Gives x the type and value an implicit conversion found, and records them on its expression.
  void ApplyImplicit(Operand& x, Type* nt, const Constant& val);
  void UpdateExprType(syntax::Expr* e, Type* t, bool final);
  void UpdateExprVal(syntax::Expr* e, const Constant& val);
  void CompositeLit(Operand& x, syntax::CompositeLit* e, Type* hint);
  void FuncLit(Operand& x, syntax::FuncLit* e);
  void IndexExpr(Operand& x, syntax::IndexExpr* e, bool* isFuncInst);
  void SliceExpr(Operand& x, syntax::SliceExpr* e);
  int64_t Index(syntax::Expr* index, int64_t max, bool allowNegative);
  bool IsValidIndex(Operand& x, const char* what, bool allowNegative);
  void TypeAssertion(Operand& x, Type* T, syntax::Expr* e, bool typeSwitch);
  void StarExpr(Operand& x, syntax::StarExpr* e);
  void KeyedElts(Type* elem, std::span<syntax::Expr* const> elts, int64_t length, int64_t* maxIndex);

  // ---- assignments and conversions (assign.cpp, conversion.cpp) ----
  void Assignment(Operand& x, Type* T, std::string_view context);
  bool AssignableTo(Operand& x, Type* T, std::string* cause);
  bool Implements(Type* V, Type* T, bool constraint, std::string* cause);
  Func* MissingMethod(Type* V, Type* T, bool statik, std::string* cause);
  void Conversion(Operand& x, Type* T);
  bool ConvertibleTo(Operand& x, Type* T, std::string* cause);
  Type* AssignVar(syntax::Expr* lhs, Var* v, Operand& x, std::string_view context);
  void AssignError(std::span<syntax::Expr* const> rhs, int l, int r);
  void InitVars(std::vector<Var*>& lhs, std::span<syntax::Expr* const> orig, Pos returnPos);
  void AssignVars(std::span<syntax::Expr* const> lhs, std::span<syntax::Expr* const> rhs);
  void ShortVarDecl(Pos pos, std::span<syntax::Expr* const> lhs, std::span<syntax::Expr* const> rhs);
  Type* LhsVar(syntax::Expr* lhs);
  void InitConst(Const* lhs, Operand& x);
  void InitVar(Var* lhs, Operand& x, std::string_view context);
  void UseExprs(std::span<syntax::Expr* const> es);
  void UseLHS(std::span<syntax::Expr* const> es);

  // ---- calls (call.cpp, builtins.cpp, infer.cpp) ----
  void CallExpr(Operand& x, syntax::CallExpr* e);
  void Arguments(syntax::CallExpr* call, Signature* sig, std::vector<Type*>& targs, std::vector<Operand>& args,
                 Signature** instantiated);
  void Builtin(Operand& x, syntax::CallExpr* call, BuiltinId id);
  void Selector(Operand& x, syntax::SelectorExpr* e, Named* def, bool wantType);
  void FuncInst(Operand& x, syntax::Expr* e, std::span<syntax::Expr* const> targs, bool infer);
  bool Infer(Pos pos, std::span<TypeParam* const> tparams, std::vector<Type*>& targs, Tuple* params,
             std::vector<Operand>& args, bool reportErrors);
  Type* Subst(Type* t, std::span<TypeParam* const> tparams, std::span<Type* const> targs);
  // Instantiates a generic function value from the function type it is used as (false: reported).
  bool ReverseInfer(Operand& x, Type* target);
  Type* CoreType(Type* t);
  Type* CoreString(Type* t);

  // ---- statements (stmt.cpp) ----
  void FuncBody(DeclInfo* decl, std::string_view name, Signature* sig, syntax::BlockStmt* body, Scope* scope,
                int funcLevel);
  void StmtList(unsigned ctxt, std::span<syntax::Stmt* const> list);
  void Stmt(unsigned ctxt, syntax::Stmt* s);
  void SimpleStmt(syntax::Stmt* s);
  void OpenScope(syntax::Node* n, const char* comment);
  void CloseScope();
  void Usage(Scope* scope);
  void Labels(syntax::BlockStmt* body);
  bool IsTerminating(syntax::Stmt* s, std::string_view label);
  void RangeStmt(unsigned ctxt, syntax::RangeStmt* s);
  void SwitchStmt(unsigned ctxt, syntax::SwitchStmt* s);
  void TypeSwitchStmt(unsigned ctxt, syntax::TypeSwitchStmt* s);
  void SelectStmt(unsigned ctxt, syntax::SelectStmt* s);
  void CaseValues(Operand& x, std::span<syntax::Expr* const> values, std::vector<std::pair<Constant, Type*>>& seen,
                  std::vector<Pos>& seenPos);
  void Suspended(const char* keyword, syntax::CallExpr* call);

  // ---- lookup (lookup.cpp) ----
  struct LookupResult {
    Object* obj = nullptr;
    std::vector<int> index;
    bool indirect = false;
    bool ambiguous = false;   // several candidates at the same depth
    bool needPtr = false;     // pointer-receiver method on a non-addressable value
  };
  static LookupResult Lookup(Type* T, bool addressable, Package* pkg, std::string_view name);

  // ---- state ----
  const Config& conf;
  std::shared_ptr<Package> pkgRef;
  Package* pkg;
  Heap& heap;
  Info* info;
  Info ownInfo;
  Env env;

  struct FileEntry {
    const syntax::SyntaxTree* tree;
    Scope* scope;
  };
  std::vector<FileEntry> files;
  std::unordered_map<Object*, std::unique_ptr<DeclInfo>> objMap;
  std::vector<Object*> objList;                 // package-level objects in source order
  std::map<Object*, int> color;                 // 1 grey (in progress), 2 black (done); absent: white
  std::vector<Object*> objPath;                 // objects being declared, for cycle reports
  std::unordered_map<Var*, int> varLevel;       // function nesting level of local variables
  std::vector<std::pair<Object*, Named*>> methodRecv;  // methods waiting for their receiver base type
  std::unordered_map<TypeName*, std::vector<Func*>> methodsOf;  // methods declared on a type name
  std::vector<PkgName*> imports;
  std::set<std::string> dotImportsUsed;
  std::vector<std::function<void()>> delayed_;
  std::unordered_map<Object*, std::vector<Object*>> objDeps;  // for init order

  struct Untyped {
    bool isLhs;
    Mode mode;
    Basic* type;
    Constant val;
  };
  std::unordered_map<syntax::Expr*, Untyped> untyped;
  std::vector<Error> errors;
  uint32_t nextOrder = 1;
  int firstErrLine = -1;
  std::set<std::pair<std::string, int>> errLines;  // one error per line, as Go's compiler reports
  std::unordered_map<syntax::Expr*, Type*> typeCache;
  syntax::Expr* inferFun = nullptr;  // callee named in inference errors
  // Named types whose right-hand side is a named type still being declared: resolved once it is.
  struct PendingUnder {
    Named* named;
    Type* rhs;
    Pos pos;
    const syntax::SourceFile* file;
  };
  std::vector<PendingUnder> pendingUnder;
  void ResolvePendingUnder(bool final);
};

bool IsExportedName(std::string_view name);
// The term list of an interface's type set as Go prints it ("int | ~string").
std::string TermsString(const TypeSet& ts, Checker* c);
// "(int, string)" as Go's arity messages list types (untyped numbers as "number").
std::string TypesSummary(Checker* c, const std::vector<Type*>& list, bool variadic);
// Go's function text without "func": "M(x int) string".
std::string FuncString(Checker* c, Func* f);
// Message prefixes of operand errors.
inline constexpr const char* kInvalidOp = "invalid operation: ";
inline constexpr const char* kInvalidArg = "invalid argument: ";
// Whether t is a type and not the invalid one that stands for an earlier error.
inline bool IsValidType(Type* t) {
  auto* b = As<Basic>(t);
  return t != nullptr && !(b != nullptr && b->basic == BasicKind::Invalid);
}
// The Basic underlying t, or null.
inline Basic* UnderBasic(Type* t) { return t ? As<Basic>(t->Underlying()) : nullptr; }
// Whether t has a name (basic, named or type parameter).
inline bool HasName(Type* t) {
  return t != nullptr && (t->kind() == TypeKind::Basic || t->kind() == TypeKind::Named || t->kind() == TypeKind::TypeParam);
}
// Pointer's element when t's underlying type is a pointer (not through type parameters).
Type* Deref(Type* t, bool* isPtr);
// Calls f(vs, src, inherited, iota) for each ValueSpec vs of the const declaration gd. src is the
// ValueSpec whose type and values vs takes: vs itself, or the last one that had them, which vs then
// repeats (inherited).
template <class F>
void ForEachConstSpec(syntax::GenDecl* gd, F&& f) {
  syntax::ValueSpec* last = nullptr;
  int64_t iota = 0;
  for (syntax::Spec* sp : gd->specs) {
    auto* s = syntax::As<syntax::ValueSpec>(sp);
    if (s == nullptr) continue;
    bool inherited = false;
    if (s->type != nullptr || !s->values.empty()) last = s;
    else inherited = last != nullptr;
    f(s, last != nullptr ? last : s, inherited, iota);
    iota++;
  }
}

}  // namespace gointerp::types
