// Parsing of statements: simple statements, blocks, if, switch, select, for and range.
#include <string>

#include "gointerp/syntax/parser_impl.h"

namespace gointerp::syntax::detail {

// Turns statements into syntax tree nodes. ParseStmt picks a parser from the current token,
// ParseStmtList repeats it up to a token that ends a block or clause, and blocks and clauses call
// that list again, so nesting is plain recursion. ParseSimpleStmt handles what begins with an
// expression, both as a statement and in the headers of if, switch and for, where MakeExpr then
// extracts the condition or tag. Headers set expr_lev_ to -1 and restore it before the body is
// read. Bad input is reported and replaced by a bad node, so parsing can go on.
Stmt* Parser::ParseSimpleStmt(SimpleMode mode, bool* is_range) {
  if (is_range != nullptr) *is_range = false;
  NodeList<Expr> x = ParseList(false);

  switch (tok_) {
    case Token::Define: case Token::Assign: case Token::AddAssign: case Token::SubAssign: case Token::MulAssign:
    case Token::QuoAssign: case Token::RemAssign: case Token::AndAssign: case Token::OrAssign:
    case Token::XorAssign: case Token::ShlAssign: case Token::ShrAssign: case Token::AndNotAssign: {
      // An assignment, possibly the start of a range clause.
      Pos pos = pos_;
      Token tok = tok_;
      Next();
      NodeList<Expr> y;
      // A range clause is recognized just in a for header and just after := or =. With any other
      // operator, such as +=, the right side is read as an ordinary expression list.
      if (mode == kRangeOk && tok_ == Token::Range && (tok == Token::Define || tok == Token::Assign)) {
        // The operand travels as a unary Range expression, alone on the right side. ParseForStmt
        // relies on this shape when it takes the statement apart.
        auto* r = New<UnaryExpr>();
        r->op_pos = pos_;
        r->op = Token::Range;
        Next();
        r->x = ParseRhs();
        y = One<Expr>(r);
        if (is_range != nullptr) *is_range = true;
      } else {
        y = ParseList(true);
      }
      auto* as = New<AssignStmt>();
      as->lhs = x;
      as->tok_pos = pos;
      as->tok = tok;
      as->rhs = y;
      // The left side was read as general expressions, so a.b := 1 gets this far. The check
      // reports it but keeps the node.
      if (tok == Token::Define) CheckAssignStmt(as);
      return as;
    }
    default:
      break;
  }

  if (x.size() > 1) {
    ErrorExpected(NodePos(x[0]), "1 expression");
    // continue with the first expression
  }

  switch (tok_) {
    case Token::Colon: {
      // labeled statement
      Pos colon = pos_;
      Next();
      // In a header the mode is not kLabelOk, so a colon after an identifier is an error there
      // too.
      if (auto* label = As<Ident>(x[0]); mode == kLabelOk && label != nullptr) {
        auto* s = New<LabeledStmt>();
        s->label = label;
        s->colon = colon;
        // Recursion lets labels stack, as in a: b: f(), where the statement of a is the labeled
        // statement b.
        s->stmt = ParseStmt();
        return s;
      }
      // The colon marks the spot: the label may be broken before it.
      Error(colon, "illegal label declaration");
      auto* b = New<BadStmt>();
      b->from = NodePos(x[0]);
      b->to = colon + 1;
      return b;
    }
    case Token::Arrow: {
      // send statement
      Pos arrow = pos_;
      Next();
      auto* s = New<SendStmt>();
      s->chan = x[0];
      s->arrow = arrow;
      s->value = ParseRhs();
      return s;
    }
    case Token::Inc: case Token::Dec: {
      auto* s = New<IncDecStmt>();
      s->x = x[0];
      s->tok_pos = pos_;
      s->tok = tok_;
      Next();
      return s;
    }
    default: {
      auto* s = New<ExprStmt>();
      s->x = x[0];
      return s;
    }
  }
}

// A short variable declaration declares identifiers only.
void Parser::CheckAssignStmt(AssignStmt* as) {
  for (Expr* x : as->lhs) {
    if (x->kind != NodeKind::Ident) ErrorExpected(NodePos(x), "identifier on left side of :=");
  }
}

// Returns null when the operand is not a call, as in go f. The callers consume their semicolon
// before they look at the result, so the next statement starts in the right place either way.
CallExpr* Parser::ParseCallExpr(std::string_view call_type) {
  Expr* x = ParseRhsOrType();  // could be a conversion: (some type)(x)
  if (auto* call = As<CallExpr>(x)) return call;
  if (x->kind != NodeKind::BadExpr) {
    // Report only a new error.
    Error(SafePos(NodeEnd(x)), "function must be invoked in " + std::string(call_type) + " statement");
  }
  return nullptr;
}

Stmt* Parser::ParseGoStmt() {
  Pos pos = Expect(Token::Go);
  CallExpr* call = ParseCallExpr("go");
  ExpectSemi();
  if (call == nullptr) {
    auto* b = New<BadStmt>();
    b->from = pos;
    // The operand is dropped and the bad node covers just the keyword: a go at position 10 gives
    // the range 10 to 12.
    b->to = pos + 2;  // len("go")
    return b;
  }
  auto* s = New<GoStmt>();
  s->go_pos = pos;
  s->call = call;
  return s;
}

Stmt* Parser::ParseDeferStmt() {
  Pos pos = Expect(Token::Defer);
  CallExpr* call = ParseCallExpr("defer");
  ExpectSemi();
  if (call == nullptr) {
    auto* b = New<BadStmt>();
    b->from = pos;
    b->to = pos + 5;  // len("defer")
    return b;
  }
  auto* s = New<DeferStmt>();
  s->defer_pos = pos;
  s->call = call;
  return s;
}

ReturnStmt* Parser::ParseReturnStmt() {
  Pos pos = pos_;
  Expect(Token::Return);
  NodeList<Expr> x;
  // A bare return is followed by a semicolon or, in a body such as { return }, by the brace.
  // Neither may be taken for the start of an expression.
  if (tok_ != Token::Semicolon && tok_ != Token::RBrace) x = ParseList(true);
  ExpectSemi();
  auto* s = New<ReturnStmt>();
  s->return_pos = pos;
  s->results = x;
  return s;
}

BranchStmt* Parser::ParseBranchStmt(Token tok) {
  Pos pos = Expect(tok);
  Ident* label = nullptr;
  // A fallthrough has no label, so an identifier after it is left to ExpectSemi. For the other
  // keywords a missing label is stored as null.
  if (tok != Token::Fallthrough && tok_ == Token::Ident) label = ParseIdent();
  ExpectSemi();
  auto* s = New<BranchStmt>();
  s->tok_pos = pos;
  s->tok = tok;
  s->label = label;
  return s;
}

// Null in gives null out, which a switch without a tag and a for without a condition rely on.
// Anything but an expression statement, such as x = 1 in if x = 1 {, is reported and becomes a bad
// expression that covers the statement.
Expr* Parser::MakeExpr(Stmt* s, std::string_view want) {
  if (s == nullptr) return nullptr;
  if (auto* es = As<ExprStmt>(s)) return CheckExpr(es->x);
  std::string found = s->kind == NodeKind::AssignStmt ? "assignment" : "simple statement";
  Error(NodePos(s), "expected " + std::string(want) + ", found " + found +
                        " (missing parentheses around composite literal?)");
  return MakeBadExpr(NodePos(s), SafePos(NodeEnd(s)));
}

// Leaves cond non-null on each path. The first statement is read as init and moves to cond if {
// follows at once: if x > 0 { has no init, while if v := f(); v > 0 { keeps v := f() as init and
// reads the condition after the semicolon.
void Parser::ParseIfHeader(Stmt*& init, Expr*& cond) {
  init = nullptr;
  cond = nullptr;
  if (tok_ == Token::LBrace) {
    Error(pos_, "missing condition in if statement");
    cond = MakeBadExpr(pos_, pos_);
    return;
  }

  // The level is negative while the header is read, so that a { after an expression can be taken
  // as the start of the body and not of a composite literal. The old value is restored at the end,
  // since an if may sit inside a function literal within another expression.
  int prev_lev = expr_lev_;
  expr_lev_ = -1;

  if (tok_ != Token::Semicolon) {
    // Accept a variable declaration but complain.
    if (tok_ == Token::Var) {
      Next();
      Error(pos_, "var declaration not allowed in 'IF' initializer");
    }
    init = ParseSimpleStmt(kBasic, nullptr);
  }

  Stmt* cond_stmt = nullptr;
  Pos semi_pos = kNoPos;
  std::string_view semi_lit;
  if (tok_ != Token::LBrace) {
    if (tok_ == Token::Semicolon) {
      semi_pos = pos_;
      semi_lit = lit_;
      Next();
    } else {
      // The header goes on with neither a semicolon nor a brace. This call reports it, and
      // semi_pos stays invalid so that a missing condition is not reported on top.
      Expect(Token::Semicolon);
    }
    if (tok_ != Token::LBrace) cond_stmt = ParseSimpleStmt(kBasic, nullptr);
  } else {
    cond_stmt = init;
    init = nullptr;
  }

  if (cond_stmt != nullptr) {
    cond = MakeExpr(cond_stmt, "boolean expression");
  } else if (IsValid(semi_pos)) {
    // A semicolon inserted at a line end has a newline as its literal. That points to a { placed
    // on the next line, whereas a written semicolon means that the condition itself is absent.
    if (semi_lit == "\n") {
      Error(semi_pos, "unexpected newline, expecting { after if clause");
    } else {
      Error(semi_pos, "missing condition in if statement");
    }
  }
  if (cond == nullptr) cond = MakeBadExpr(pos_, pos_);  // keep the tree valid
  expr_lev_ = prev_lev;
}

IfStmt* Parser::ParseIfStmt() {
  Nest nest(*this);
  Pos pos = Expect(Token::If);
  auto* s = New<IfStmt>();
  s->if_pos = pos;
  ParseIfHeader(s->init, s->cond);
  s->body = ParseBlockStmt();
  if (tok_ == Token::Else) {
    Next();
    switch (tok_) {
      case Token::If:
        // The inner if takes the semicolon that ends the whole chain, so none is expected here. A
        // final else block has to take its own.
        s->else_ = ParseIfStmt();
        break;
      case Token::LBrace:
        s->else_ = ParseBlockStmt();
        ExpectSemi();
        break;
      default: {
        ErrorExpected(pos_, "if statement or block");
        auto* b = New<BadStmt>();
        b->from = pos_;
        b->to = pos_;
        s->else_ = b;
        break;
      }
    }
  } else {
    ExpectSemi();
  }
  return s;
}

NodeList<Expr> Parser::ParseTypeList() {
  // Lists under construction share one scratch stack. The mark notes its height, nested parsers
  // push and take their own nodes above it, and Take collects the nodes pushed since the mark.
  // Each Mark therefore needs its matching Take, in nested order, or nodes would end up in an
  // outer list.
  size_t mark = Mark();
  Push(ParseType());
  while (tok_ == Token::Comma) {
    Next();
    Push(ParseType());
  }
  return Take<Expr>(mark);
}

CaseClause* Parser::ParseCaseClause(bool type_switch) {
  Pos pos = pos_;
  NodeList<Expr> list;
  if (tok_ == Token::Case) {
    Next();
    // In a type switch the entries are types, so case []int, error is read by ParseTypeList. A
    // default clause leaves the list empty.
    list = type_switch ? ParseTypeList() : ParseList(true);
  } else {
    Expect(Token::Default);
  }
  Pos colon = Expect(Token::Colon);
  auto* c = New<CaseClause>();
  c->case_pos = pos;
  c->list = list;
  c->colon = colon;
  // The body ends at the next case, default or closing brace, which stays current and drives the
  // loop in ParseSwitchStmt.
  c->body = ParseStmtList();
  return c;
}

// The guard x.(type) is held as a type assertion with a null type, while x.(int) has one and does
// not match.
static bool IsTypeSwitchAssert(Expr* x) {
  auto* a = As<TypeAssertExpr>(x);
  return a != nullptr && a->type == nullptr;
}

// Can report an error for v = x.(type), so it should be called once per statement. It still
// returns true in that case, so that the clauses are read as types and do not cause further
// errors.
bool Parser::IsTypeSwitchGuard(Stmt* s) {
  if (s == nullptr) return false;
  if (auto* es = As<ExprStmt>(s)) return IsTypeSwitchAssert(es->x);  // x.(type)
  if (auto* as = As<AssignStmt>(s)) {
    // v := x.(type)
    if (as->lhs.size() == 1 && as->rhs.size() == 1 && IsTypeSwitchAssert(as->rhs[0])) {
      if (as->tok == Token::Assign) {
        // Accept v = x.(type) but complain.
        Error(as->tok_pos, "expected ':=', found '='");
        return true;
      }
      return as->tok == Token::Define;
    }
  }
  return false;
}

// The statement read last sits in s2 and moves to s1 when a semicolon follows. So switch x := f();
// x { gives the init x := f() and the tag x, and switch x := f(); { leaves s2 null, a switch
// without a tag.
Stmt* Parser::ParseSwitchStmt() {
  Nest nest(*this);
  Pos pos = Expect(Token::Switch);
  Stmt* s1 = nullptr;
  Stmt* s2 = nullptr;
  if (tok_ != Token::LBrace) {
    int prev_lev = expr_lev_;
    expr_lev_ = -1;
    if (tok_ != Token::Semicolon) s2 = ParseSimpleStmt(kBasic, nullptr);
    if (tok_ == Token::Semicolon) {
      Next();
      s1 = s2;
      s2 = nullptr;
      if (tok_ != Token::LBrace) s2 = ParseSimpleStmt(kBasic, nullptr);
    }
    expr_lev_ = prev_lev;
  }

  // Must be known before the clauses are read, because it selects between types and expressions in
  // their case lists.
  bool type_switch = IsTypeSwitchGuard(s2);
  Pos lbrace = Expect(Token::LBrace);
  size_t mark = Mark();
  while (tok_ == Token::Case || tok_ == Token::Default) Push(ParseCaseClause(type_switch));
  NodeList<Stmt> list = Take<Stmt>(mark);
  Pos rbrace = Expect(Token::RBrace);
  ExpectSemi();
  auto* body = New<BlockStmt>();
  body->lbrace = lbrace;
  body->list = list;
  body->rbrace = rbrace;

  if (type_switch) {
    auto* ts = New<TypeSwitchStmt>();
    ts->switch_pos = pos;
    ts->init = s1;
    ts->assign = s2;
    ts->body = body;
    return ts;
  }
  auto* sw = New<SwitchStmt>();
  sw->switch_pos = pos;
  sw->init = s1;
  // A lone assignment, as in switch x := f() {, lands in s2 and is reported here, because it
  // cannot serve as a tag.
  sw->tag = MakeExpr(s2, "switch expression");
  sw->body = body;
  return sw;
}

CommClause* Parser::ParseCommClause() {
  Pos pos = pos_;
  Stmt* comm = nullptr;
  if (tok_ == Token::Case) {
    Next();
    // The left side is read before its role is known. It is the channel in ch <- v, the targets in
    // v, ok := <-ch, and the whole operation in <-ch.
    NodeList<Expr> lhs = ParseList(false);
    if (tok_ == Token::Arrow) {
      // SendStmt
      if (lhs.size() > 1) ErrorExpected(NodePos(lhs[0]), "1 expression");
      Pos arrow = pos_;
      Next();
      auto* s = New<SendStmt>();
      s->chan = lhs[0];
      s->arrow = arrow;
      s->value = ParseRhs();
      comm = s;
    } else if (tok_ == Token::Assign || tok_ == Token::Define) {
      // RecvStmt with assignment
      Token tok = tok_;
      if (lhs.size() > 2) {
        ErrorExpected(NodePos(lhs[0]), "1 or 2 expressions");
        // Extra targets are cut after the error, so a, b, c := <-ch keeps a and b and the node
        // holds at most two.
        lhs = lhs.first(2);
      }
      Pos apos = pos_;
      Next();
      Expr* rhs = ParseRhs();
      auto* as = New<AssignStmt>();
      as->lhs = lhs;
      as->tok_pos = apos;
      as->tok = tok;
      as->rhs = One<Expr>(rhs);
      if (tok == Token::Define) CheckAssignStmt(as);
      comm = as;
    } else {
      // A single receive operation.
      if (lhs.size() > 1) ErrorExpected(NodePos(lhs[0]), "1 expression");
      auto* es = New<ExprStmt>();
      es->x = lhs[0];
      comm = es;
    }
  } else {
    Expect(Token::Default);
  }
  Pos colon = Expect(Token::Colon);
  auto* c = New<CommClause>();
  c->case_pos = pos;
  c->comm = comm;
  c->colon = colon;
  c->body = ParseStmtList();
  return c;
}

// There is no header, so the brace must follow the keyword directly and expr_lev_ needs no change.
SelectStmt* Parser::ParseSelectStmt() {
  Pos pos = Expect(Token::Select);
  Pos lbrace = Expect(Token::LBrace);
  size_t mark = Mark();
  while (tok_ == Token::Case || tok_ == Token::Default) Push(ParseCommClause());
  NodeList<Stmt> list = Take<Stmt>(mark);
  Pos rbrace = Expect(Token::RBrace);
  ExpectSemi();
  auto* body = New<BlockStmt>();
  body->lbrace = lbrace;
  body->list = list;
  body->rbrace = rbrace;
  auto* s = New<SelectStmt>();
  s->select_pos = pos;
  s->body = body;
  return s;
}

// A lone statement stays in s2 as the condition, a semicolon moves it to s1, and a range clause
// leaves an assignment in s2 with is_range set. For for i := 0; i < 3; i++ { the result is s1 = i
// := 0, s2 = i < 3 and s3 = i++.
Stmt* Parser::ParseForStmt() {
  Nest nest(*this);
  Pos pos = Expect(Token::For);
  Stmt* s1 = nullptr;
  Stmt* s2 = nullptr;
  Stmt* s3 = nullptr;
  bool is_range = false;
  if (tok_ != Token::LBrace) {
    int prev_lev = expr_lev_;
    expr_lev_ = -1;
    if (tok_ != Token::Semicolon) {
      if (tok_ == Token::Range) {
        // "for range x": no variables
        auto* r = New<UnaryExpr>();
        r->op_pos = pos_;
        r->op = Token::Range;
        Next();
        r->x = ParseRhs();
        auto* as = New<AssignStmt>();
        // Without variables there is no := or =. Illegal records that, and it is copied into the
        // RangeStmt along with the empty left side's null key and value.
        as->tok = Token::Illegal;
        as->rhs = One<Expr>(r);
        s2 = as;
        is_range = true;
      } else {
        s2 = ParseSimpleStmt(kRangeOk, &is_range);
      }
    }
    if (!is_range && tok_ == Token::Semicolon) {
      Next();
      s1 = s2;
      s2 = nullptr;
      // The condition may be empty, as in for ; ; {, but the semicolon after it is still expected.
      if (tok_ != Token::Semicolon) s2 = ParseSimpleStmt(kBasic, nullptr);
      ExpectSemi();
      if (tok_ != Token::LBrace) s3 = ParseSimpleStmt(kBasic, nullptr);
    }
    expr_lev_ = prev_lev;
  }

  BlockStmt* body = ParseBlockStmt();
  ExpectSemi();

  if (is_range) {
    // This cast and the one of rhs[0] below are unchecked. They hold because is_range is set just
    // where an assignment with a single Range operand is built, here or in ParseSimpleStmt.
    auto* as = static_cast<AssignStmt*>(s2);
    Expr* key = nullptr;
    Expr* value = nullptr;
    switch (as->lhs.size()) {
      case 0:
        break;
      case 1:
        key = as->lhs[0];
        break;
      case 2:
        key = as->lhs[0];
        value = as->lhs[1];
        break;
      // The body has been consumed by now, so for a, b, c := range m { } becomes one bad statement
      // that spans the loop, and parsing resumes after it.
      default: {
        ErrorExpected(NodePos(as->lhs.back()), "at most 2 expressions");
        auto* b = New<BadStmt>();
        b->from = pos;
        b->to = SafePos(NodeEnd(body));
        return b;
      }
    }
    auto* r = static_cast<UnaryExpr*>(as->rhs[0]);
    auto* rs = New<RangeStmt>();
    rs->for_pos = pos;
    rs->key = key;
    rs->value = value;
    rs->tok_pos = as->tok_pos;
    rs->tok = as->tok;
    rs->range_pos = r->op_pos;
    rs->x = r->x;
    rs->body = body;
    return rs;
  }

  auto* f = New<ForStmt>();
  f->for_pos = pos;
  f->init = s1;
  f->cond = MakeExpr(s2, "boolean or range expression");
  f->post = s3;
  f->body = body;
  return f;
}

// The first token alone decides. Those that can begin an expression or a type share one branch,
// because x = 1, x <- 1, x++ and x: look the same until the expression has been read.
Stmt* Parser::ParseStmt() {
  Nest nest(*this);
  switch (tok_) {
    case Token::Const: case Token::Type: case Token::Var: {
      auto* s = New<DeclStmt>();
      s->decl = ParseDecl(SyncSet::kStmtStart);
      return s;
    }
    case Token::Ident: case Token::Int: case Token::Float: case Token::Imag: case Token::Char: case Token::String:
    case Token::Func: case Token::LParen:  // operands
    case Token::LBrack: case Token::Struct: case Token::Map: case Token::Chan: case Token::Interface:  // types
    case Token::Add: case Token::Sub: case Token::Mul: case Token::And: case Token::Xor: case Token::Arrow:
    case Token::Not: {  // unary operators
      Stmt* s = ParseSimpleStmt(kLabelOk, nullptr);
      // Labeled statements already consumed their statement's semicolon.
      if (s->kind != NodeKind::LabeledStmt) ExpectSemi();
      return s;
    }
    case Token::Go: return ParseGoStmt();
    case Token::Defer: return ParseDeferStmt();
    case Token::Return: return ParseReturnStmt();
    case Token::Break: case Token::Continue: case Token::Goto: case Token::Fallthrough:
      return ParseBranchStmt(tok_);
    case Token::LBrace: {
      BlockStmt* s = ParseBlockStmt();
      ExpectSemi();
      return s;
    }
    case Token::If: return ParseIfStmt();
    case Token::Switch: return ParseSwitchStmt();
    case Token::Select: return ParseSelectStmt();
    case Token::For: return ParseForStmt();
    case Token::Semicolon: {
      auto* s = New<EmptyStmt>();
      s->semicolon = pos_;
      // Tells a semicolon inserted at a line end from one that was written.
      s->implicit = lit_ == "\n";
      Next();
      return s;
    }
    // ParseStmtList stops at a brace by itself, so this is reached for a label at the end of a
    // block, as in { done: }. The brace is not consumed, because the enclosing block has to match
    // it.
    case Token::RBrace: {
      // A semicolon may be omitted before a closing "}".
      auto* s = New<EmptyStmt>();
      s->semicolon = pos_;
      s->implicit = true;
      return s;
    }
    default: {
      Pos pos = pos_;
      ErrorExpected(pos, "statement");
      // Skipping to a likely statement start keeps one stray token from causing an error for each
      // token after it.
      Advance(SyncSet::kStmtStart);
      auto* s = New<BadStmt>();
      s->from = pos;
      s->to = pos_;
      return s;
    }
  }
}

NodeList<Stmt> Parser::ParseStmtList() {
  size_t mark = Mark();
  // The stop token is left for the caller. Case and default are included so that the same loop
  // serves switch and select clauses, and the end of the file so that an unclosed block does not
  // loop forever.
  while (tok_ != Token::Case && tok_ != Token::Default && tok_ != Token::RBrace && tok_ != Token::EndOfFile) {
    Push(ParseStmt());
  }
  return Take<Stmt>(mark);
}

// Follows the same steps as ParseBlockStmt and builds the same node, so a change to one probably
// belongs in the other.
BlockStmt* Parser::ParseBody() {
  Pos lbrace = Expect(Token::LBrace);
  NodeList<Stmt> list = ParseStmtList();
  Pos rbrace = Expect2(Token::RBrace);
  auto* b = New<BlockStmt>();
  b->lbrace = lbrace;
  b->list = list;
  b->rbrace = rbrace;
  return b;
}

// Does not consume a semicolon after the brace, since what may follow depends on the caller: an if
// has to look for else first.
BlockStmt* Parser::ParseBlockStmt() {
  Pos lbrace = Expect(Token::LBrace);
  NodeList<Stmt> list = ParseStmtList();
  Pos rbrace = Expect2(Token::RBrace);
  auto* b = New<BlockStmt>();
  b->lbrace = lbrace;
  b->list = list;
  b->rbrace = rbrace;
  return b;
}

}  // namespace gointerp::syntax::detail
