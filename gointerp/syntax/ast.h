// Syntax tree of Go source: sealed node families (Expr, Stmt, Spec, Decl) with byte positions.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "gointerp/syntax/position.h"
#include "gointerp/syntax/token.h"

namespace gointerp::syntax {

// Every node kind, grouped by family so that family tests are range compares.
enum class NodeKind : uint8_t {
  // Expressions and types.
  BadExpr, Ident, Ellipsis, BasicLit, FuncLit, CompositeLit, ParenExpr, SelectorExpr, IndexExpr,
  IndexListExpr, SliceExpr, TypeAssertExpr, CallExpr, StarExpr, UnaryExpr, BinaryExpr, KeyValueExpr,
  ArrayType, StructType, FuncType, InterfaceType, MapType, ChanType,
  // Statements.
  BadStmt, DeclStmt, EmptyStmt, LabeledStmt, ExprStmt, SendStmt, IncDecStmt, AssignStmt, GoStmt,
  DeferStmt, ReturnStmt, BranchStmt, BlockStmt, IfStmt, CaseClause, SwitchStmt, TypeSwitchStmt,
  CommClause, SelectStmt, ForStmt, RangeStmt,
  // Import, value and type clauses inside general declarations.
  ImportSpec, ValueSpec, TypeSpec,
  // Declarations.
  BadDecl, GenDecl, FuncDecl,
  // Other nodes.
  Comment, CommentGroup, Field, FieldList, File,
};

inline constexpr NodeKind kFirstExpr = NodeKind::BadExpr;
inline constexpr NodeKind kLastExpr = NodeKind::ChanType;
inline constexpr NodeKind kFirstStmt = NodeKind::BadStmt;
inline constexpr NodeKind kLastStmt = NodeKind::RangeStmt;
inline constexpr NodeKind kFirstSpec = NodeKind::ImportSpec;
inline constexpr NodeKind kLastSpec = NodeKind::TypeSpec;
inline constexpr NodeKind kFirstDecl = NodeKind::BadDecl;
inline constexpr NodeKind kLastDecl = NodeKind::FuncDecl;

// The kind's name as Go's node type is named: "Ident", "CallExpr"...
std::string_view NodeKindName(NodeKind kind);

// A list of child nodes, stored in the tree's arena.
template <class T>
using NodeList = std::span<T*>;

struct Node {
  NodeKind kind;  // which concrete node this is; never changes

 protected:
  explicit constexpr Node(NodeKind k) : kind(k) {}
};

struct Expr : Node {
  uint32_t id = 0;  // unique number below the tree's expr_count(), for side tables (types, values)

 protected:
  explicit constexpr Expr(NodeKind k) : Node(k) {}
};

struct Stmt : Node {
 protected:
  explicit constexpr Stmt(NodeKind k) : Node(k) {}
};

struct Spec : Node {
 protected:
  explicit constexpr Spec(NodeKind k) : Node(k) {}
};

struct Decl : Node {
 protected:
  explicit constexpr Decl(NodeKind k) : Node(k) {}
};

#define GOINTERP_NODE(Name, Base) \
  static constexpr NodeKind kKind = NodeKind::Name; \
  constexpr Name() : Base(kKind) {}

// ---- Comments ----

struct Comment : Node {
  GOINTERP_NODE(Comment, Node)
  Pos slash = kNoPos;     // position of the "/" starting the comment
  std::string_view text;  // comment text including "//" or "/* */", carriage returns removed
};

// A run of comments with no blank line or token between them.
struct CommentGroup : Node {
  GOINTERP_NODE(CommentGroup, Node)
  NodeList<Comment> list;  // at least one comment
};

// ---- Fields ----

// A struct field, a method or embedded element of an interface, or a parameter/result/type parameter.
struct Field : Node {
  GOINTERP_NODE(Field, Node)
  CommentGroup* doc = nullptr;      // comment lines before the field, or null
  NodeList<struct Ident> names;     // field, method or parameter names; empty for embedded or unnamed
  Expr* type = nullptr;             // field, method or parameter type; may be a constraint union
  struct BasicLit* tag = nullptr;   // struct field tag, or null
  CommentGroup* comment = nullptr;  // trailing comment on the same line, or null
};

// A parenthesized, braced or bracketed list of fields.
struct FieldList : Node {
  GOINTERP_NODE(FieldList, Node)
  Pos opening = kNoPos;     // position of "(", "{" or "[", if any
  NodeList<Field> list;     // the fields
  Pos closing = kNoPos;     // position of ")", "}" or "]", if any

  // Number of names, counting an unnamed field as one.
  int NumFields() const;
};

// ---- Expressions ----

// Placeholder for an expression with syntax errors.
struct BadExpr : Expr {
  GOINTERP_NODE(BadExpr, Expr)
  Pos from = kNoPos;  // start of the bad text
  Pos to = kNoPos;    // end of the bad text
};

struct Ident : Expr {
  GOINTERP_NODE(Ident, Expr)
  Pos name_pos = kNoPos;  // identifier position
  std::string_view name;  // identifier text
};

// "..." in a parameter list or an array length [...]T.
struct Ellipsis : Expr {
  GOINTERP_NODE(Ellipsis, Expr)
  Pos ellipsis = kNoPos;  // position of "..."
  Expr* elt = nullptr;    // element type of a variadic parameter, or null
};

struct BasicLit : Expr {
  GOINTERP_NODE(BasicLit, Expr)
  Pos value_pos = kNoPos;      // literal position
  Token lit_kind = Token::Int; // Int, Float, Imag, Char or String
  std::string_view value;      // literal text as written: 42, 0x7f, 3.14, 1e-9, 2.4i, 'a', '\x7f', "foo", `\m\n\o`
};

struct FuncLit : Expr {
  GOINTERP_NODE(FuncLit, Expr)
  struct FuncType* type = nullptr;   // function type
  struct BlockStmt* body = nullptr;  // function body
};

struct CompositeLit : Expr {
  GOINTERP_NODE(CompositeLit, Expr)
  Expr* type = nullptr;      // literal type, or null for an elided type inside another literal
  Pos lbrace = kNoPos;       // position of "{"
  NodeList<Expr> elts;       // elements, possibly KeyValueExpr
  Pos rbrace = kNoPos;       // position of "}"
  bool incomplete = false;   // true when source elements are missing (always false from the parser)
};

struct ParenExpr : Expr {
  GOINTERP_NODE(ParenExpr, Expr)
  Pos lparen = kNoPos;  // position of "("
  Expr* x = nullptr;    // parenthesized expression
  Pos rparen = kNoPos;  // position of ")"
};

// x.sel
struct SelectorExpr : Expr {
  GOINTERP_NODE(SelectorExpr, Expr)
  Expr* x = nullptr;    // expression before the period
  Ident* sel = nullptr; // field or method selector
};

// x[index]; also an instantiation with one type argument.
struct IndexExpr : Expr {
  GOINTERP_NODE(IndexExpr, Expr)
  Expr* x = nullptr;      // indexed or instantiated expression
  Pos lbrack = kNoPos;    // position of "["
  Expr* index = nullptr;  // index expression or type argument
  Pos rbrack = kNoPos;    // position of "]"
};

// x[i1, i2, ...]: an instantiation with several type arguments.
struct IndexListExpr : Expr {
  GOINTERP_NODE(IndexListExpr, Expr)
  Expr* x = nullptr;        // instantiated expression
  Pos lbrack = kNoPos;      // position of "["
  NodeList<Expr> indices;   // type arguments (at least two)
  Pos rbrack = kNoPos;      // position of "]"
};

// x[low:high] or x[low:high:max]
struct SliceExpr : Expr {
  GOINTERP_NODE(SliceExpr, Expr)
  Expr* x = nullptr;     // sliced expression
  Pos lbrack = kNoPos;   // position of "["
  Expr* low = nullptr;   // start of the range, or null
  Expr* high = nullptr;  // end of the range, or null
  Expr* max = nullptr;   // capacity, or null
  bool slice3 = false;   // true for the three-index form
  Pos rbrack = kNoPos;   // position of "]"
};

// x.(type) or x.(T)
struct TypeAssertExpr : Expr {
  GOINTERP_NODE(TypeAssertExpr, Expr)
  Expr* x = nullptr;     // asserted expression
  Pos lparen = kNoPos;   // position of "("
  Expr* type = nullptr;  // asserted type; null for x.(type) in a type switch
  Pos rparen = kNoPos;   // position of ")"
};

// fun(args...) including conversions.
struct CallExpr : Expr {
  GOINTERP_NODE(CallExpr, Expr)
  Expr* fun = nullptr;      // function or type
  Pos lparen = kNoPos;      // position of "("
  NodeList<Expr> args;      // arguments
  Pos ellipsis = kNoPos;    // position of "..." after the last argument, if any
  Pos rparen = kNoPos;      // position of ")"
};

// *x: a dereference or a pointer type.
struct StarExpr : Expr {
  GOINTERP_NODE(StarExpr, Expr)
  Pos star = kNoPos;  // position of "*"
  Expr* x = nullptr;  // operand
};

// op x, including "~T" in constraints and "range x" inside the parser.
struct UnaryExpr : Expr {
  GOINTERP_NODE(UnaryExpr, Expr)
  Pos op_pos = kNoPos;     // position of the operator
  Token op = Token::Add;   // operator
  Expr* x = nullptr;       // operand
};

// x op y, including "A | B" unions in constraints.
struct BinaryExpr : Expr {
  GOINTERP_NODE(BinaryExpr, Expr)
  Expr* x = nullptr;       // left operand
  Pos op_pos = kNoPos;     // position of the operator
  Token op = Token::Add;   // operator
  Expr* y = nullptr;       // right operand
};

// key: value in a composite literal.
struct KeyValueExpr : Expr {
  GOINTERP_NODE(KeyValueExpr, Expr)
  Expr* key = nullptr;   // key
  Pos colon = kNoPos;    // position of ":"
  Expr* value = nullptr; // value
};

// [len]elt or []elt
struct ArrayType : Expr {
  GOINTERP_NODE(ArrayType, Expr)
  Pos lbrack = kNoPos;   // position of "["
  Expr* len = nullptr;   // length, Ellipsis for [...]T, or null for a slice type
  Expr* elt = nullptr;   // element type
};

struct StructType : Expr {
  GOINTERP_NODE(StructType, Expr)
  Pos struct_pos = kNoPos;      // position of "struct"
  FieldList* fields = nullptr;  // fields in braces
  bool incomplete = false;      // true when fields are missing (always false from the parser)
};

// func[T any](params) results, also the signature of function declarations and methods.
struct FuncType : Expr {
  GOINTERP_NODE(FuncType, Expr)
  Pos func_pos = kNoPos;             // position of "func", or kNoPos for interface methods
  FieldList* type_params = nullptr;  // type parameters, or null
  FieldList* params = nullptr;       // parameters; never null
  FieldList* results = nullptr;      // results, or null
};

struct InterfaceType : Expr {
  GOINTERP_NODE(InterfaceType, Expr)
  Pos interface_pos = kNoPos;    // position of "interface"
  FieldList* methods = nullptr;  // methods and embedded elements in braces
  bool incomplete = false;       // true when methods are missing (always false from the parser)
};

struct MapType : Expr {
  GOINTERP_NODE(MapType, Expr)
  Pos map_pos = kNoPos;   // position of "map"
  Expr* key = nullptr;    // key type
  Expr* value = nullptr;  // element type
};

enum ChanDir : uint8_t { kChanSend = 1, kChanRecv = 2 };

struct ChanType : Expr {
  GOINTERP_NODE(ChanType, Expr)
  Pos begin = kNoPos;                   // position of "chan", or of "<-" for <-chan
  Pos arrow = kNoPos;                   // position of "<-", if any
  uint8_t dir = kChanSend | kChanRecv;  // ChanDir bits
  Expr* value = nullptr;                // element type
};

// ---- Statements ----

struct BadStmt : Stmt {
  GOINTERP_NODE(BadStmt, Stmt)
  Pos from = kNoPos;  // start of the bad text
  Pos to = kNoPos;    // end of the bad text
};

// A const, type or var declaration inside a function.
struct DeclStmt : Stmt {
  GOINTERP_NODE(DeclStmt, Stmt)
  Decl* decl = nullptr;  // GenDecl, or BadDecl after a syntax error
};

struct EmptyStmt : Stmt {
  GOINTERP_NODE(EmptyStmt, Stmt)
  Pos semicolon = kNoPos;  // position of the semicolon it stands for
  bool implicit = false;   // true when the semicolon was a newline or was omitted
};

struct LabeledStmt : Stmt {
  GOINTERP_NODE(LabeledStmt, Stmt)
  Ident* label = nullptr;  // the label
  Pos colon = kNoPos;      // position of ":"
  Stmt* stmt = nullptr;    // the labeled statement
};

struct ExprStmt : Stmt {
  GOINTERP_NODE(ExprStmt, Stmt)
  Expr* x = nullptr;  // the expression
};

// ch <- value
struct SendStmt : Stmt {
  GOINTERP_NODE(SendStmt, Stmt)
  Expr* chan = nullptr;   // channel
  Pos arrow = kNoPos;     // position of "<-"
  Expr* value = nullptr;  // sent value
};

struct IncDecStmt : Stmt {
  GOINTERP_NODE(IncDecStmt, Stmt)
  Expr* x = nullptr;       // operand
  Pos tok_pos = kNoPos;    // position of the operator
  Token tok = Token::Inc;  // Inc or Dec
};

// lhs op rhs with op one of =, :=, +=, -=...
struct AssignStmt : Stmt {
  GOINTERP_NODE(AssignStmt, Stmt)
  NodeList<Expr> lhs;         // left-hand operands
  Pos tok_pos = kNoPos;       // position of the operator
  Token tok = Token::Assign;  // assignment operator
  NodeList<Expr> rhs;         // right-hand operands
};

struct GoStmt : Stmt {
  GOINTERP_NODE(GoStmt, Stmt)
  Pos go_pos = kNoPos;              // position of "go"
  struct CallExpr* call = nullptr;  // the call
};

struct DeferStmt : Stmt {
  GOINTERP_NODE(DeferStmt, Stmt)
  Pos defer_pos = kNoPos;           // position of "defer"
  struct CallExpr* call = nullptr;  // the call
};

struct ReturnStmt : Stmt {
  GOINTERP_NODE(ReturnStmt, Stmt)
  Pos return_pos = kNoPos;  // position of "return"
  NodeList<Expr> results;   // result expressions
};

// break, continue, goto or fallthrough.
struct BranchStmt : Stmt {
  GOINTERP_NODE(BranchStmt, Stmt)
  Pos tok_pos = kNoPos;      // position of the keyword
  Token tok = Token::Break;  // the keyword
  Ident* label = nullptr;    // label, or null
};

struct BlockStmt : Stmt {
  GOINTERP_NODE(BlockStmt, Stmt)
  Pos lbrace = kNoPos;    // position of "{"
  NodeList<Stmt> list;    // statements
  Pos rbrace = kNoPos;    // position of "}", or kNoPos when it is missing
};

struct IfStmt : Stmt {
  GOINTERP_NODE(IfStmt, Stmt)
  Pos if_pos = kNoPos;        // position of "if"
  Stmt* init = nullptr;       // initialization statement, or null
  Expr* cond = nullptr;       // condition
  BlockStmt* body = nullptr;  // then branch
  Stmt* else_ = nullptr;      // else branch (BlockStmt or IfStmt), or null
};

// A case or default clause of an expression or type switch.
struct CaseClause : Stmt {
  GOINTERP_NODE(CaseClause, Stmt)
  Pos case_pos = kNoPos;  // position of "case" or "default"
  NodeList<Expr> list;    // expressions or types; empty for default
  Pos colon = kNoPos;     // position of ":"
  NodeList<Stmt> body;    // statements
};

struct SwitchStmt : Stmt {
  GOINTERP_NODE(SwitchStmt, Stmt)
  Pos switch_pos = kNoPos;    // position of "switch"
  Stmt* init = nullptr;       // initialization statement, or null
  Expr* tag = nullptr;        // tag expression, or null
  BlockStmt* body = nullptr;  // CaseClauses only
};

struct TypeSwitchStmt : Stmt {
  GOINTERP_NODE(TypeSwitchStmt, Stmt)
  Pos switch_pos = kNoPos;    // position of "switch"
  Stmt* init = nullptr;       // initialization statement, or null
  Stmt* assign = nullptr;     // x := y.(type) or y.(type)
  BlockStmt* body = nullptr;  // CaseClauses only
};

// A case or default clause of a select statement.
struct CommClause : Stmt {
  GOINTERP_NODE(CommClause, Stmt)
  Pos case_pos = kNoPos;  // position of "case" or "default"
  Stmt* comm = nullptr;   // send or receive statement; null for default
  Pos colon = kNoPos;     // position of ":"
  NodeList<Stmt> body;    // statements
};

struct SelectStmt : Stmt {
  GOINTERP_NODE(SelectStmt, Stmt)
  Pos select_pos = kNoPos;    // position of "select"
  BlockStmt* body = nullptr;  // CommClauses only
};

struct ForStmt : Stmt {
  GOINTERP_NODE(ForStmt, Stmt)
  Pos for_pos = kNoPos;       // position of "for"
  Stmt* init = nullptr;       // initialization statement, or null
  Expr* cond = nullptr;       // condition, or null
  Stmt* post = nullptr;       // post iteration statement, or null
  BlockStmt* body = nullptr;  // loop body
};

struct RangeStmt : Stmt {
  GOINTERP_NODE(RangeStmt, Stmt)
  Pos for_pos = kNoPos;         // position of "for"
  Expr* key = nullptr;          // key, or null
  Expr* value = nullptr;        // value, or null
  Pos tok_pos = kNoPos;         // position of the assignment operator, if any
  Token tok = Token::Illegal;   // Assign, Define, or Illegal when there are no variables
  Pos range_pos = kNoPos;       // position of "range"
  Expr* x = nullptr;            // value to range over
  BlockStmt* body = nullptr;    // loop body
};

// ---- Import, value and type clauses ----

struct ImportSpec : Spec {
  GOINTERP_NODE(ImportSpec, Spec)
  CommentGroup* doc = nullptr;      // comment lines before this spec node, or null
  Ident* name = nullptr;            // local package name (including "."), or null
  BasicLit* path = nullptr;         // import path literal
  CommentGroup* comment = nullptr;  // trailing comment, or null
  Pos end_pos = kNoPos;             // end of this spec node, overriding path's end when valid
};

// One line of a const or var declaration.
struct ValueSpec : Spec {
  GOINTERP_NODE(ValueSpec, Spec)
  CommentGroup* doc = nullptr;      // comment lines before this spec node, or null
  NodeList<Ident> names;            // declared names (at least one)
  Expr* type = nullptr;             // value type, or null
  NodeList<Expr> values;            // initial values
  CommentGroup* comment = nullptr;  // trailing comment, or null
};

struct TypeSpec : Spec {
  GOINTERP_NODE(TypeSpec, Spec)
  CommentGroup* doc = nullptr;        // comment lines before this spec node, or null
  Ident* name = nullptr;              // type name
  FieldList* type_params = nullptr;   // type parameters, or null
  Pos assign = kNoPos;                // position of "=" for an alias, if any
  Expr* type = nullptr;               // the type
  CommentGroup* comment = nullptr;    // trailing comment, or null
};

// ---- Declarations ----

struct BadDecl : Decl {
  GOINTERP_NODE(BadDecl, Decl)
  Pos from = kNoPos;  // start of the bad text
  Pos to = kNoPos;    // end of the bad text
};

// import, const, type or var declaration, with or without parentheses.
struct GenDecl : Decl {
  GOINTERP_NODE(GenDecl, Decl)
  CommentGroup* doc = nullptr;  // comment lines before the declaration, or null
  Pos tok_pos = kNoPos;         // position of the keyword
  Token tok = Token::Var;       // Import, Const, Type or Var
  Pos lparen = kNoPos;          // position of "(", if any
  NodeList<Spec> specs;         // ImportSpec, ValueSpec or TypeSpec, matching tok
  Pos rparen = kNoPos;          // position of ")", if any
};

// A function or method declaration.
struct FuncDecl : Decl {
  GOINTERP_NODE(FuncDecl, Decl)
  CommentGroup* doc = nullptr;  // comment lines before the declaration, or null
  FieldList* recv = nullptr;    // receiver of a method, or null for a function
  Ident* name = nullptr;        // function or method name
  FuncType* type = nullptr;     // signature: type parameters, parameters, results; func_pos is "func"
  BlockStmt* body = nullptr;    // body, or null for an external declaration
};

// ---- Files ----

struct File : Node {
  GOINTERP_NODE(File, Node)
  CommentGroup* doc = nullptr;          // comment lines before "package", or null
  Pos package_pos = kNoPos;             // position of "package"
  Ident* name = nullptr;                // package name
  NodeList<Decl> decls;                 // top-level declarations
  NodeList<ImportSpec> imports;         // every import of the file, in source order
  NodeList<CommentGroup> comments;      // every comment group, when comments are parsed
};

#undef GOINTERP_NODE

// ---- Kind tests and checked casts ----

inline bool IsExpr(const Node* n) { return n != nullptr && n->kind >= kFirstExpr && n->kind <= kLastExpr; }
inline bool IsStmt(const Node* n) { return n != nullptr && n->kind >= kFirstStmt && n->kind <= kLastStmt; }
inline bool IsSpec(const Node* n) { return n != nullptr && n->kind >= kFirstSpec && n->kind <= kLastSpec; }
inline bool IsDecl(const Node* n) { return n != nullptr && n->kind >= kFirstDecl && n->kind <= kLastDecl; }

// The node as T when it is one, else null.
template <class T>
T* As(Node* n) {
  return n != nullptr && n->kind == T::kKind ? static_cast<T*>(n) : nullptr;
}
template <class T>
const T* As(const Node* n) {
  return n != nullptr && n->kind == T::kKind ? static_cast<const T*>(n) : nullptr;
}

// Position of the node's first byte, as go/ast defines it.
Pos NodePos(const Node* n);
// Position just after the node's last byte, as go/ast defines it.
Pos NodeEnd(const Node* n);

// The expression with any enclosing parentheses removed.
Expr* Unparen(Expr* e);

}  // namespace gointerp::syntax
