// Internal state of the recursive-descent parser, shared by the parser_*.cpp files.
#pragma once

#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "gointerp/syntax/arena.h"
#include "gointerp/syntax/ast.h"
#include "gointerp/syntax/errors.h"
#include "gointerp/syntax/parser.h"
#include "gointerp/syntax/scanner.h"

namespace gointerp::syntax::detail {

// Thrown to abandon a parse with too many errors or too deep nesting.
struct Bailout {};

// Sets of tokens at which error recovery resumes.
enum class SyncSet { kStmtStart, kDeclStart, kExprEnd };

// Parse functions look at the current token in tok_, pos_ and lit_, consume it through Next or the
// Expect family, and return nodes built in the arena. Most syntax errors are recorded and parsing
// goes on, with bad nodes filling the gaps. The class is the scanner's error sink, so scan errors
// and line directives arrive through the two private overrides.
class Parser final : private ScanErrorSink {
 public:
  // The file, arena and error list are kept by reference and must outlive the parser; the nodes
  // live in the arena and can outlive it.
  Parser(SourceFile& file, Arena& arena, unsigned mode, ErrorList& errors);

  File* ParseFileBody();
  Expr* ParseExprBody();
  // Ids are handed out from 0 upwards, so the next free id is also an exclusive bound on those in
  // use.
  uint32_t expr_count() const { return next_expr_id_; }
  void AddBailoutError(Pos pos, std::string msg);

 private:
  // ---- tokens, comments and errors (parser.cpp) ----
  void ScanError(size_t offset, std::string_view msg) override;
  void LineDirective(size_t next_offset, size_t text_offset, std::string_view filename, int line, int column,
                     bool has_column) override;
  void Next0();
  void Next();
  Comment* ConsumeComment(int& endline);
  CommentGroup* ConsumeCommentGroup(int n, int& endline);
  void Error(Pos pos, std::string_view msg);
  void ErrorExpected(Pos pos, std::string_view what);
  Pos Expect(Token tok);
  Pos Expect2(Token tok);
  Pos ExpectClosing(Token tok, std::string_view context);
  void ExpectSemi();
  bool AtComma(std::string_view context, Token follow);
  void Advance(SyncSet to);
  Pos SafePos(Pos pos) const;
  // Line of p as Go reports it; tokens arrive in order, so the last line is cached.
  int Line(Pos p) {
    // The cache is consulted only for valid positions in files without line directives; other
    // lookups go straight to the file.
    if (!IsValid(p) || file_.HasLineDirectives()) return file_.Line(p);
    size_t off = OffsetOf(p);
    // The span is half-open: with start 10 and end 20, offset 19 is a hit and offset 20 loads the
    // next span.
    if (off < line_cache_.start || off >= line_cache_.end) line_cache_ = file_.LineSpanAt(off);
    return line_cache_.line;
  }
  void IncNestLev();
  void DecNestLev() { nest_lev_--; }
  // Counts one level of nesting for the lifetime of a parse function.
  struct Nest {
    explicit Nest(Parser& p) : parser(p) { p.IncNestLev(); }
    ~Nest() { parser.DecNestLev(); }
    Nest(const Nest&) = delete;
    Nest& operator=(const Nest&) = delete;
    Parser& parser;
  };

  // Nodes belong to the arena and are not deleted one by one. Only types derived from Expr use up
  // an id, in order of creation; an expression later replaced by a bad one keeps its id, which
  // leaves gaps in the finished tree.
  template <class T>
  T* New() {
    T* n = arena_.New<T>();
    if constexpr (std::is_base_of_v<Expr, T>) n->id = next_expr_id_++;
    return n;
  }
  // Mark, Push and Take build lists of unknown length on one shared stack. Lists must be taken in
  // reverse order of their marks, as an inner list lies above the outer one's entries.
  size_t Mark() const { return scratch_.size(); }
  void Push(Node* n) { scratch_.push_back(n); }
  // Moves the entries above mark into an arena array and drops them from the stack. With mark 5
  // and a stack of 8, entries 5 to 7 are copied and the size returns to 5.
  template <class T>
  NodeList<T> Take(size_t mark) {
    size_t n = scratch_.size() - mark;
    if (n == 0) return {};
    auto** out = static_cast<T**>(arena_.Allocate(sizeof(T*) * n, alignof(T*)));
    // The cast is unchecked, so T must match what was pushed since the mark.
    for (size_t i = 0; i < n; i++) out[i] = static_cast<T*>(scratch_[mark + i]);
    scratch_.resize(mark);
    return {out, n};
  }
  // Copies the pointers into the arena, so the caller's vector can be a local that goes away.
  template <class T>
  NodeList<T> ListOf(const std::vector<T*>& v) {
    if (v.empty()) return {};
    auto** out = static_cast<T**>(arena_.Allocate(sizeof(T*) * v.size(), alignof(T*)));
    for (size_t i = 0; i < v.size(); i++) out[i] = v[i];
    return {out, v.size()};
  }
  template <class T>
  NodeList<T> One(T* x) {
    auto** out = static_cast<T**>(arena_.Allocate(sizeof(T*), alignof(T*)));
    out[0] = x;
    return {out, 1};
  }
  Ident* MakeIdent(Pos pos, std::string_view name);
  BadExpr* MakeBadExpr(Pos from, Pos to);

  // ---- types (parser_types.cpp) ----
  Ident* ParseIdent();
  NodeList<Ident> ParseIdentList();
  Expr* ParseType();
  Expr* ParseQualifiedIdent(Ident* ident);
  Expr* ParseTypeName(Ident* ident);
  ArrayType* ParseArrayType(Pos lbrack, Expr* len);
  void ParseArrayFieldOrTypeInstance(Ident* x, Ident*& name_out, Expr*& type_out);
  Field* ParseFieldDecl();
  StructType* ParseStructType();
  StarExpr* ParsePointerType();
  Ellipsis* ParseDotsType();
  struct ParamField {
    Ident* name = nullptr;
    Expr* type = nullptr;
  };
  ParamField ParseParamDecl(Ident* name, bool type_sets_ok);
  // name0 and typ0 hold the start of a first parameter that the caller has already consumed, as
  // ParseGenericType does; typ0 may be null when only the name was read.
  NodeList<Field> ParseParameterList(Ident* name0, Expr* typ0, Token closing);
  void ParseParameters(bool accept_tparams, FieldList*& tparams, FieldList*& params);
  FieldList* ParseResult();
  FuncType* ParseFuncType();
  Field* ParseMethodSpec();
  Expr* EmbeddedElem(Expr* x);
  Expr* EmbeddedTerm();
  InterfaceType* ParseInterfaceType();
  MapType* ParseMapType();
  ChanType* ParseChanType();
  Expr* ParseTypeInstance(Expr* typ);
  Expr* TryIdentOrType();
  Expr* PackIndexExpr(Expr* x, Pos lbrack, const std::vector<Expr*>& exprs, Pos rbrack);

  // ---- expressions (parser_expr.cpp) ----
  NodeList<Expr> ParseExprList();
  NodeList<Expr> ParseList(bool in_rhs);
  Expr* ParseFuncTypeOrLit();
  Expr* ParseOperand();
  Expr* ParseSelector(Expr* x);
  Expr* ParseTypeAssertion(Expr* x);
  Expr* ParseIndexOrSliceOrInstance(Expr* x);
  CallExpr* ParseCallOrConversion(Expr* fun);
  Expr* ParseValue();
  Expr* ParseElement();
  Expr* ParseLiteralValue(Expr* type);
  Expr* CheckExpr(Expr* x);
  Expr* CheckExprOrType(Expr* x);
  Expr* ParsePrimaryExpr(Expr* x);
  Expr* ParseUnaryExpr();
  Expr* ParseBinaryExpr(Expr* x, int prec1);
  Expr* ParseExpr();
  Expr* ParseRhs();
  Expr* ParseRhsOrType();

  // ---- statements (parser_stmt.cpp) ----
  enum SimpleMode { kBasic, kLabelOk, kRangeOk };
  Stmt* ParseSimpleStmt(SimpleMode mode, bool* is_range);
  void CheckAssignStmt(AssignStmt* as);
  CallExpr* ParseCallExpr(std::string_view call_type);
  Stmt* ParseGoStmt();
  Stmt* ParseDeferStmt();
  ReturnStmt* ParseReturnStmt();
  BranchStmt* ParseBranchStmt(Token tok);
  Expr* MakeExpr(Stmt* s, std::string_view want);
  void ParseIfHeader(Stmt*& init, Expr*& cond);
  IfStmt* ParseIfStmt();
  NodeList<Expr> ParseTypeList();
  CaseClause* ParseCaseClause(bool type_switch);
  bool IsTypeSwitchGuard(Stmt* s);
  Stmt* ParseSwitchStmt();
  CommClause* ParseCommClause();
  SelectStmt* ParseSelectStmt();
  Stmt* ParseForStmt();
  Stmt* ParseStmt();
  NodeList<Stmt> ParseStmtList();
  BlockStmt* ParseBody();
  BlockStmt* ParseBlockStmt();

  // ---- declarations (parser_decl.cpp) ----
  enum class SpecKind { kImport, kValue, kType };
  // iota counts the specs of a parenthesized group from 0 and is 0 for a lone spec. ParseValueSpec
  // uses it so that in const ( a = 1; b ) only b may omit its value.
  Spec* ParseSpec(SpecKind kind, CommentGroup* doc, Token keyword, int iota);
  Spec* ParseImportSpec(CommentGroup* doc);
  Spec* ParseValueSpec(CommentGroup* doc, Token keyword, int iota);
  Spec* ParseTypeSpec(CommentGroup* doc);
  Ident* ExtractName(Expr* x, bool force, Expr*& type_out);
  void ParseGenericType(TypeSpec* spec, Pos open_pos, Ident* name0, Expr* typ0);
  GenDecl* ParseGenDecl(Token keyword, SpecKind kind);
  FuncDecl* ParseFuncDecl();
  Decl* ParseDecl(SyncSet sync);

  SourceFile& file_;
  Arena& arena_;
  unsigned mode_;
  ErrorList& errors_;
  uintptr_t stack_limit_;  // recursion below this stack address is refused
  SourceFile::LineSpan line_cache_{0, 1, 0};  // empty until the first lookup
  Scanner scanner_;

  // Comments.
  std::vector<CommentGroup*> comments_;
  // Later tokens can replace it, so declaration parsers copy it before consuming their keyword.
  CommentGroup* lead_comment_ = nullptr;  // last lead comment
  // Read it only after ExpectSemi, as the comment follows the end of the spec.
  CommentGroup* line_comment_ = nullptr;  // last line comment

  // Current token.
  Pos pos_ = kNoPos;
  Token tok_ = Token::Illegal;
  std::string_view lit_;

  // Error recovery.
  Pos sync_pos_ = kNoPos;
  int sync_cnt_ = 0;

  // Non-syntactic parser control.
  int expr_lev_ = 0;   // < 0: in control clause, >= 0: in expression
  // While set, ParseBinaryExpr reads "=" as "==". Functions that set it save the old value and put
  // it back.
  bool in_rhs_ = false;
  int nest_lev_ = 0;

  // Filled by ParseImportSpec in source order, including specs whose path was reported as invalid.
  std::vector<ImportSpec*> imports_;
  // Working stack for lists still being built; finished nodes must not point into it, since
  // pushing can move its storage.
  std::vector<Node*> scratch_;
  uint32_t next_expr_id_ = 0;
};

}  // namespace gointerp::syntax::detail
