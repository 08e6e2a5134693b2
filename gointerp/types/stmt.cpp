// Statements: function bodies, blocks, assignments, control flow, switches, select, range and unused variables.
#include <algorithm>
#include <map>

#include "gointerp/syntax/inspect.h"
#include "gointerp/types/checker.h"

namespace gointerp::types {

namespace {
const char* kInvalidOp = "invalid operation: ";

bool IsValidType(Type* t) {
  auto* b = As<Basic>(t);
  return t != nullptr && !(b != nullptr && b->basic == BasicKind::Invalid);
}

enum class CallKind { Conversion, Expression, Statement };

CallKind KindOfCall(Info* info, syntax::CallExpr* call) {
  syntax::Expr* fun = syntax::Unparen(call->fun);
  auto it = info->types.find(call->fun);
  if (it != info->types.end()) {
    if (it->second.mode == Mode::TypeExpr) return CallKind::Conversion;
    if (it->second.mode == Mode::Builtin) {
      auto* id = syntax::As<syntax::Ident>(fun);
      Object* obj = nullptr;
      if (id != nullptr) obj = info->ObjectOf(id);
      if (auto* sel = syntax::As<syntax::SelectorExpr>(fun)) obj = info->ObjectOf(sel->sel);
      if (auto* b = As<Builtin>(obj)) {
        switch (b->id) {
          case BuiltinId::Append:
          case BuiltinId::Cap:
          case BuiltinId::Complex:
          case BuiltinId::Imag:
          case BuiltinId::Len:
          case BuiltinId::Make:
          case BuiltinId::Max:
          case BuiltinId::Min:
          case BuiltinId::New:
          case BuiltinId::Real: return CallKind::Expression;
          default: return CallKind::Statement;
        }
      }
    }
  }
  // Constant-valued builtin calls (len of an array) record no builtin signature.
  if (auto* id = syntax::As<syntax::Ident>(fun)) {
    if (auto* b = As<Builtin>(info->ObjectOf(id))) {
      switch (b->id) {
        case BuiltinId::Cap:
        case BuiltinId::Len:
        case BuiltinId::Complex:
        case BuiltinId::Imag:
        case BuiltinId::Real:
        case BuiltinId::Max:
        case BuiltinId::Min: return CallKind::Expression;
        default: break;
      }
    }
  }
  return CallKind::Statement;
}

bool HasBreakList(std::span<syntax::Stmt* const> list, std::string_view label, bool implicit);

bool HasBreak(syntax::Stmt* s, std::string_view label, bool implicit) {
  using K = syntax::NodeKind;
  if (s == nullptr) return false;
  switch (s->kind) {
    case K::LabeledStmt: return HasBreak(static_cast<syntax::LabeledStmt*>(s)->stmt, label, implicit);
    case K::BranchStmt: {
      auto* b = static_cast<syntax::BranchStmt*>(s);
      if (b->tok == Token::Break) {
        if (b->label == nullptr) return implicit;
        if (b->label->name == label) return true;
      }
      return false;
    }
    case K::BlockStmt: return HasBreakList(static_cast<syntax::BlockStmt*>(s)->list, label, implicit);
    case K::IfStmt: {
      auto* i = static_cast<syntax::IfStmt*>(s);
      return HasBreak(i->body, label, implicit) || (i->else_ != nullptr && HasBreak(i->else_, label, implicit));
    }
    case K::CaseClause: return HasBreakList(static_cast<syntax::CaseClause*>(s)->body, label, implicit);
    case K::CommClause: return HasBreakList(static_cast<syntax::CommClause*>(s)->body, label, implicit);
    case K::SwitchStmt: return !label.empty() && HasBreak(static_cast<syntax::SwitchStmt*>(s)->body, label, false);
    case K::TypeSwitchStmt: return !label.empty() && HasBreak(static_cast<syntax::TypeSwitchStmt*>(s)->body, label, false);
    case K::SelectStmt: return !label.empty() && HasBreak(static_cast<syntax::SelectStmt*>(s)->body, label, false);
    case K::ForStmt: return !label.empty() && HasBreak(static_cast<syntax::ForStmt*>(s)->body, label, false);
    case K::RangeStmt: return !label.empty() && HasBreak(static_cast<syntax::RangeStmt*>(s)->body, label, false);
    default: return false;
  }
}

bool HasBreakList(std::span<syntax::Stmt* const> list, std::string_view label, bool implicit) {
  for (syntax::Stmt* s : list)
    if (HasBreak(s, label, implicit)) return true;
  return false;
}
}  // namespace

void Checker::OpenScope(syntax::Node* n, const char* comment) {
  Scope* s = heap.New<Scope>(env.scope, comment);
  RecordScope(n, s);
  env.scope = s;
}

void Checker::CloseScope() { env.scope = env.scope->parent(); }

void Checker::FuncBody(DeclInfo* decl, std::string_view name, Signature* sig, syntax::BlockStmt* body, Scope* scope,
                       int funcLevel) {
  (void)name;
  Env saved = env;
  env.decl = decl;
  env.scope = scope;
  env.sig = sig;
  env.funcLevel = funcLevel;
  env.hasLabel = false;
  // env.iota stays: function literals see the iota of an enclosing constant declaration.
  env.hasCallOrRecv = false;
  for (Var* v : sig->params->vars) v->used = true;
  for (Var* v : sig->results->vars) v->used = true;
  if (sig->recv != nullptr) sig->recv->used = true;
  StmtList(0, body->list);
  if (env.hasLabel) Labels(body);
  if (!sig->results->vars.empty() && !IsTerminating(body, "")) Errorf(body->rbrace, "missing return");
  Usage(scope);
  saved.hasCallOrRecv = saved.hasCallOrRecv;
  const syntax::SourceFile* f = env.file;
  env = saved;
  env.file = f;
}

void Checker::Usage(Scope* scope) {
  std::vector<Var*> unused;
  for (Object* o : scope->objects())
    if (auto* v = As<Var>(o); v != nullptr && !v->used && !v->isParam) unused.push_back(v);
  std::sort(unused.begin(), unused.end(), [](Var* a, Var* b) { return a->pos().pos < b->pos().pos; });
  for (Var* v : unused) {
    auto saved = env.file;
    if (v->pos().file != nullptr) env.file = v->pos().file;
    SoftErrorf(v->pos().pos, "declared and not used: " + v->name());
    env.file = saved;
  }
  for (Scope* c : scope->children())
    if (!c->isFunc()) Usage(c);
}

void Checker::StmtList(unsigned ctxt, std::span<syntax::Stmt* const> list) {
  bool ok = (ctxt & kFallthroughOk) != 0;
  unsigned inner = ctxt & ~unsigned(kFallthroughOk);
  // Trailing empty statements are ignored for fallthrough placement.
  size_t last = list.size();
  while (last > 0 && syntax::As<syntax::EmptyStmt>(list[last - 1]) != nullptr) last--;
  for (size_t i = 0; i < list.size(); i++) {
    unsigned c = inner;
    if (ok && i + 1 == last) c |= kFallthroughOk;
    Stmt(c, list[i]);
  }
}

void Checker::SimpleStmt(syntax::Stmt* s) {
  if (s != nullptr) Stmt(0, s);
}

void Checker::Suspended(const char* keyword, syntax::CallExpr* call) {
  Operand x;
  RawExpr(x, call, nullptr, false);
  if (x.Invalid()) return;
  CallKind k = KindOfCall(info, call);
  if (k == CallKind::Statement) return;
  std::string msg = k == CallKind::Conversion ? "requires function call, not conversion" : "discards result of";
  Errorf(syntax::NodePos(call), std::string(keyword) + " " + msg + " " + OpString(x));
}

void Checker::Stmt(unsigned ctxt, syntax::Stmt* s0) {
  using K = syntax::NodeKind;
  unsigned inner = ctxt & ~unsigned(kFallthroughOk | kFinalSwitchCase | kInTypeSwitch);
  switch (s0->kind) {
    case K::BadStmt:
    case K::EmptyStmt:
      break;
    case K::DeclStmt: {
      auto* d = static_cast<syntax::DeclStmt*>(s0);
      if (auto* gd = syntax::As<syntax::GenDecl>(d->decl)) DeclStmt(gd);
      break;
    }
    case K::LabeledStmt:
      env.hasLabel = true;
      Stmt(ctxt, static_cast<syntax::LabeledStmt*>(s0)->stmt);
      break;
    case K::ExprStmt: {
      auto* es = static_cast<syntax::ExprStmt*>(s0);
      Operand x;
      RawExpr(x, es->x, nullptr, false);
      std::string msg;
      switch (x.mode) {
        case Mode::Invalid: return;
        case Mode::Builtin: msg = "must be called"; break;
        case Mode::TypeExpr: msg = "is not an expression"; break;
        default: {
          syntax::Expr* e = syntax::Unparen(es->x);
          if (auto* call = syntax::As<syntax::CallExpr>(e)) {
            if (KindOfCall(info, call) == CallKind::Statement) return;
          } else if (auto* u = syntax::As<syntax::UnaryExpr>(e); u != nullptr && u->op == Token::Arrow) {
            return;
          }
          msg = "is not used";
        }
      }
      Errorf(syntax::NodePos(x.expr), OpString(x) + " " + msg);
      break;
    }
    case K::SendStmt: {
      auto* s = static_cast<syntax::SendStmt*>(s0);
      Operand ch, val;
      Expr(ch, s->chan);
      Expr(val, s->value);
      if (ch.Invalid() || val.Invalid()) return;
      Type* u = CoreType(ch.type);
      if (u == nullptr) {
        Errorf(s->arrow, std::string(kInvalidOp) + "cannot send to " + OpString(ch) + ": no core type");
        return;
      }
      auto* uch = As<Chan>(u);
      if (uch == nullptr) {
        Errorf(s->arrow, std::string(kInvalidOp) + "cannot send to non-channel " + OpString(ch));
        return;
      }
      if (uch->dir == ChanDir::RecvOnly) {
        Errorf(s->arrow, std::string(kInvalidOp) + "cannot send to receive-only channel " + OpString(ch));
        return;
      }
      Assignment(val, uch->elem, "send");
      break;
    }
    case K::IncDecStmt: {
      auto* s = static_cast<syntax::IncDecStmt*>(s0);
      Token op = s->tok == Token::Inc ? Token::Add : Token::Sub;
      Operand x;
      Expr(x, s->x);
      if (x.Invalid()) return;
      if (!IsNumeric(x.type)) {
        Errorf(syntax::NodePos(s->x), std::string(kInvalidOp) + ExprStr(s->x) + std::string(syntax::TokenString(s->tok)) +
                                          " (non-numeric type " + TS(x.type) + ")");
        return;
      }
      // x op 1, with the literal at x's position.
      syntax::BasicLit one;
      one.value_pos = syntax::NodePos(s->x);
      one.lit_kind = Token::Int;
      one.value = "1";
      Operand y;
      y.mode = Mode::Constant;
      y.type = Typ(BasicKind::UntypedInt);
      y.val = Constant::Int64(1);
      y.expr = &one;
      MatchTypes(x, y);
      if (x.Invalid()) return;
      if (x.mode == Mode::Constant) {
        x.val = Constant::BinaryOp(x.val, op, y.val, false);
      }
      x.mode = Mode::Value;
      untyped.erase(&one);
      AssignVar(s->x, nullptr, x, "assignment");
      break;
    }
    case K::AssignStmt: {
      auto* s = static_cast<syntax::AssignStmt*>(s0);
      if (s->tok == Token::Assign || s->tok == Token::Define) {
        if (s->lhs.empty()) return;
        if (s->tok == Token::Define) ShortVarDecl(s->tok_pos, s->lhs, s->rhs);
        else AssignVars(s->lhs, s->rhs);
        break;
      }
      if (s->lhs.size() != 1 || s->rhs.size() != 1) {
        Errorf(s->tok_pos, "assignment operation " + std::string(syntax::TokenString(s->tok)) +
                               " requires single-valued expressions");
        return;
      }
      Token op;
      switch (s->tok) {
        case Token::AddAssign: op = Token::Add; break;
        case Token::SubAssign: op = Token::Sub; break;
        case Token::MulAssign: op = Token::Mul; break;
        case Token::QuoAssign: op = Token::Quo; break;
        case Token::RemAssign: op = Token::Rem; break;
        case Token::AndAssign: op = Token::And; break;
        case Token::OrAssign: op = Token::Or; break;
        case Token::XorAssign: op = Token::Xor; break;
        case Token::ShlAssign: op = Token::Shl; break;
        case Token::ShrAssign: op = Token::Shr; break;
        case Token::AndNotAssign: op = Token::AndNot; break;
        default: return;
      }
      Operand x;
      Binary(x, nullptr, s->lhs[0], s->rhs[0], op, s->tok_pos);
      if (x.Invalid()) return;
      AssignVar(s->lhs[0], nullptr, x, "assignment operation");
      break;
    }
    case K::GoStmt:
      Suspended("go", static_cast<syntax::GoStmt*>(s0)->call);
      break;
    case K::DeferStmt:
      Suspended("defer", static_cast<syntax::DeferStmt*>(s0)->call);
      break;
    case K::ReturnStmt: {
      auto* s = static_cast<syntax::ReturnStmt*>(s0);
      if (env.sig == nullptr) {
        Errorf(s->return_pos, "return statement outside function");
        return;
      }
      Tuple* res = env.sig->results;
      if (s->results.empty() && !res->vars.empty() && !res->vars[0]->name().empty()) {
        for (Var* obj : res->vars) {
          Object* alt = env.scope->LookupParent(obj->name());
          if (alt != nullptr && alt != obj) {
            Errorf(s->return_pos, "result parameter " + obj->name() + " not in scope at return");
          }
        }
      } else {
        std::vector<Var*> lhs = res->vars;
        if (s->results.empty() && !lhs.empty()) {
          std::vector<Type*> want;
          for (Var* v : lhs) want.push_back(v->type());
          Errorf(s->return_pos, "not enough return values\n\thave ()\n\twant " + TypesSummary(this, want, false));
          return;
        }
        if (!s->results.empty() && lhs.empty()) {
          UseExprs(s->results);
          Errorf(syntax::NodePos(s->results[0]), "too many return values\n\thave " + [&] {
            std::vector<Type*> have;
            for (syntax::Expr* e : s->results) have.push_back(info->TypeOfExpr(e));
            return TypesSummary(this, have, false);
          }() + "\n\twant ()");
          return;
        }
        InitVars(lhs, s->results, s->return_pos);
      }
      break;
    }
    case K::BranchStmt: {
      auto* s = static_cast<syntax::BranchStmt*>(s0);
      if (s->label != nullptr) {
        env.hasLabel = true;
        return;
      }
      switch (s->tok) {
        case Token::Break:
          if ((ctxt & kBreakOk) == 0) Errorf(s->tok_pos, "break is not in a loop, switch, or select");
          break;
        case Token::Continue:
          if ((ctxt & kContinueOk) == 0) Errorf(s->tok_pos, "continue is not in a loop");
          break;
        case Token::Fallthrough:
          if ((ctxt & kFallthroughOk) == 0) {
            if (ctxt & kFinalSwitchCase) Errorf(s->tok_pos, "cannot fallthrough final case in switch");
            else if (ctxt & kInTypeSwitch) Errorf(s->tok_pos, "cannot fallthrough in type switch");
            else Errorf(s->tok_pos, "fallthrough statement out of place");
          }
          break;
        default:
          break;
      }
      break;
    }
    case K::BlockStmt: {
      auto* s = static_cast<syntax::BlockStmt*>(s0);
      OpenScope(s, "block");
      StmtList(inner, s->list);
      CloseScope();
      break;
    }
    case K::IfStmt: {
      auto* s = static_cast<syntax::IfStmt*>(s0);
      OpenScope(s, "if");
      SimpleStmt(s->init);
      Operand x;
      Expr(x, s->cond);
      if (!x.Invalid() && !IsBoolean(x.type)) Errorf(syntax::NodePos(s->cond), "non-boolean condition in if statement");
      Stmt(inner, s->body);
      if (s->else_ != nullptr) Stmt(inner, s->else_);
      CloseScope();
      break;
    }
    case K::SwitchStmt:
      SwitchStmt(inner | kBreakOk, static_cast<syntax::SwitchStmt*>(s0));
      break;
    case K::TypeSwitchStmt:
      TypeSwitchStmt(inner | kBreakOk | kInTypeSwitch, static_cast<syntax::TypeSwitchStmt*>(s0));
      break;
    case K::SelectStmt:
      SelectStmt(inner | kBreakOk, static_cast<syntax::SelectStmt*>(s0));
      break;
    case K::ForStmt: {
      auto* s = static_cast<syntax::ForStmt*>(s0);
      unsigned in = inner | kBreakOk | kContinueOk;
      OpenScope(s, "for");
      SimpleStmt(s->init);
      if (s->cond != nullptr) {
        Operand x;
        Expr(x, s->cond);
        if (!x.Invalid() && !IsBoolean(x.type)) Errorf(syntax::NodePos(s->cond), "non-boolean condition in for statement");
      }
      SimpleStmt(s->post);
      if (auto* a = syntax::As<syntax::AssignStmt>(s->post); a != nullptr && a->tok == Token::Define)
        SoftErrorf(syntax::NodePos(a), "cannot declare in post statement");
      Stmt(in, s->body);
      CloseScope();
      break;
    }
    case K::RangeStmt:
      RangeStmt(inner | kBreakOk | kContinueOk, static_cast<syntax::RangeStmt*>(s0));
      break;
    default:
      Errorf(syntax::NodePos(s0), "invalid statement");
  }
}

namespace {
void MultipleDefaults(Checker* c, std::span<syntax::Stmt* const> list) {
  syntax::Stmt* first = nullptr;
  for (syntax::Stmt* s : list) {
    syntax::Stmt* d = nullptr;
    if (auto* cc = syntax::As<syntax::CaseClause>(s); cc != nullptr && cc->list.empty()) d = cc;
    if (auto* cc = syntax::As<syntax::CommClause>(s); cc != nullptr && cc->comm == nullptr) d = cc;
    if (d == nullptr) continue;
    if (first != nullptr) {
      c->Errorf(syntax::NodePos(d), "multiple defaults (first at " +
                                        c->env.file->PositionOf(syntax::NodePos(first)).String() + ")");
    } else {
      first = d;
    }
  }
}
}  // namespace

void Checker::CaseValues(Operand& x, std::span<syntax::Expr* const> values, std::vector<std::pair<Constant, Type*>>& seen,
                         std::vector<Pos>& seenPos) {
  for (syntax::Expr* e : values) {
    Operand v;
    Expr(v, e);
    if (x.Invalid() || v.Invalid()) continue;
    ConvertUntyped(v, x.type);
    if (v.Invalid()) continue;
    Operand res = v;
    Operand xx = x;
    Comparison(res, xx, Token::Eql, true);
    if (res.Invalid()) continue;
    if (v.mode != Mode::Constant || !v.val.IsKnown()) continue;
    // Like Go's compilers, only integer, float and string values are checked for duplicates.
    auto k = v.val.kind();
    if (k != Constant::Kind::Int && k != Constant::Kind::Float && k != Constant::Kind::String) continue;
    bool dup = false;
    for (size_t i = 0; i < seen.size(); i++) {
      auto& [val, t] = seen[i];
      bool comparableKinds = (val.kind() == v.val.kind()) || (val.IsNumeric() && v.val.IsNumeric());
      if (comparableKinds && Constant::Compare(val, Token::Eql, v.val) && Identical(t, v.type)) {
        Errorf(syntax::NodePos(e), "duplicate case " + OpString(v) + " in expression switch");
        dup = true;
        break;
      }
    }
    if (!dup) {
      seen.emplace_back(v.val, v.type);
      seenPos.push_back(syntax::NodePos(e));
    }
  }
}

void Checker::SwitchStmt(unsigned inner, syntax::SwitchStmt* s) {
  OpenScope(s, "switch");
  SimpleStmt(s->init);
  Operand x;
  syntax::Ident trueIdent;
  if (s->tag != nullptr) {
    Expr(x, s->tag);
    Assignment(x, nullptr, "switch expression");
    if (!x.Invalid() && !Comparable(x.type) && !HasNil(x.type)) {
      Errorf(syntax::NodePos(s->tag), "cannot switch on " + OpString(x) + " (" + TS(x.type) + " is not comparable)");
      x.mode = Mode::Invalid;
    }
  } else {
    trueIdent.name_pos = s->body->lbrace;
    trueIdent.name = "true";
    x.mode = Mode::Constant;
    x.type = Typ(BasicKind::Bool);
    x.val = Constant::Bool(true);
    x.expr = &trueIdent;
  }
  MultipleDefaults(this, s->body->list);
  std::vector<std::pair<Constant, Type*>> seen;
  std::vector<Pos> seenPos;
  for (size_t i = 0; i < s->body->list.size(); i++) {
    auto* clause = syntax::As<syntax::CaseClause>(s->body->list[i]);
    if (clause == nullptr) continue;
    CaseValues(x, clause->list, seen, seenPos);
    OpenScope(clause, "case");
    unsigned in = inner;
    if (i + 1 < s->body->list.size()) in |= kFallthroughOk;
    else in |= kFinalSwitchCase;
    StmtList(in, clause->body);
    CloseScope();
  }
  CloseScope();
}

void Checker::TypeSwitchStmt(unsigned inner, syntax::TypeSwitchStmt* s) {
  OpenScope(s, "type switch");
  SimpleStmt(s->init);
  syntax::Ident* lhs = nullptr;
  syntax::Expr* rhs = nullptr;
  if (auto* es = syntax::As<syntax::ExprStmt>(s->assign)) {
    rhs = es->x;
  } else if (auto* as = syntax::As<syntax::AssignStmt>(s->assign)) {
    if (as->lhs.size() != 1 || as->tok != Token::Define || as->rhs.size() != 1) {
      Errorf(syntax::NodePos(s), "incorrect form of type switch guard");
      CloseScope();
      return;
    }
    lhs = syntax::As<syntax::Ident>(as->lhs[0]);
    if (lhs == nullptr) {
      Errorf(syntax::NodePos(s), "incorrect form of type switch guard");
      CloseScope();
      return;
    }
    if (lhs->name == "_") {
      SoftErrorf(lhs->name_pos, "no new variable on left side of :=");
      lhs = nullptr;
    } else {
      RecordDef(lhs, nullptr);
    }
    rhs = as->rhs[0];
  }
  auto* ta = syntax::As<syntax::TypeAssertExpr>(rhs);
  if (ta == nullptr || ta->type != nullptr) {
    Errorf(syntax::NodePos(s), "incorrect form of type switch guard");
    CloseScope();
    return;
  }
  Operand x;
  Expr(x, ta->x);
  if (x.Invalid()) {
    CloseScope();
    return;
  }
  Operand* sx = nullptr;
  if (IsTypeParam(x.type)) {
    Errorf(syntax::NodePos(ta->x), "cannot use type switch on type parameter value " + OpString(x));
  } else if (IsInterface(x.type)) {
    sx = &x;
  } else {
    Errorf(syntax::NodePos(ta->x), OpString(x) + " is not an interface");
  }
  MultipleDefaults(this, s->body->list);
  std::vector<Var*> lhsVars;
  std::vector<std::pair<Type*, syntax::Expr*>> seen;
  for (syntax::Stmt* st : s->body->list) {
    auto* clause = syntax::As<syntax::CaseClause>(st);
    if (clause == nullptr) continue;
    Type* T = nullptr;
    for (syntax::Expr* e : clause->list) {
      bool isNil = false;
      if (auto* id = syntax::As<syntax::Ident>(syntax::Unparen(e)))
        isNil = id->name == "nil" && As<Nil>(env.scope->LookupParent("nil")) != nullptr;
      if (isNil) {
        T = nullptr;
        Operand dummy;
        Expr(dummy, e);
      } else {
        T = VarType(e);
        if (!IsValidType(T)) continue;
      }
      bool dup = false;
      for (auto& [t, other] : seen) {
        if ((T == nullptr && t == nullptr) || (T != nullptr && t != nullptr && Identical(T, t))) {
          Errorf(syntax::NodePos(e), "duplicate case " + (T ? TS(T) : std::string("nil")) + " in type switch");
          dup = true;
          break;
        }
      }
      if (dup) continue;
      seen.emplace_back(T, e);
      if (sx != nullptr && T != nullptr) TypeAssertion(*sx, T, e, true);
    }
    OpenScope(clause, "case");
    if (lhs != nullptr) {
      Type* vt = (clause->list.size() != 1 || T == nullptr) ? x.type : T;
      auto* obj = heap.New<Var>(DeclPos{env.file, lhs->name_pos}, pkg, std::string(lhs->name), vt);
      varLevel[obj] = env.funcLevel;
      env.scope->Insert(obj);
      RecordImplicit(clause, obj);
      lhsVars.push_back(obj);
    }
    StmtList(inner, clause->body);
    CloseScope();
  }
  if (lhs != nullptr) {
    bool used = false;
    for (Var* v : lhsVars) {
      if (v->used) used = true;
      v->used = true;
    }
    if (!used) SoftErrorf(lhs->name_pos, std::string(lhs->name) + " declared and not used");
  }
  CloseScope();
}

void Checker::SelectStmt(unsigned inner, syntax::SelectStmt* s) {
  MultipleDefaults(this, s->body->list);
  for (syntax::Stmt* st : s->body->list) {
    auto* clause = syntax::As<syntax::CommClause>(st);
    if (clause == nullptr) continue;
    bool valid = false;
    syntax::Expr* rhs = nullptr;
    if (clause->comm == nullptr || syntax::As<syntax::SendStmt>(clause->comm)) valid = true;
    else if (auto* a = syntax::As<syntax::AssignStmt>(clause->comm)) {
      if (a->rhs.size() == 1) rhs = a->rhs[0];
    } else if (auto* e = syntax::As<syntax::ExprStmt>(clause->comm)) {
      rhs = e->x;
    }
    if (rhs != nullptr) {
      if (auto* u = syntax::As<syntax::UnaryExpr>(syntax::Unparen(rhs)); u != nullptr && u->op == Token::Arrow) valid = true;
    }
    if (!valid) {
      Errorf(syntax::NodePos(clause->comm), "select case must be receive, send or assign recv");
      continue;
    }
    OpenScope(clause, "case");
    if (clause->comm != nullptr) Stmt(inner, clause->comm);
    StmtList(inner, clause->body);
    CloseScope();
  }
}

void Checker::RangeStmt(unsigned inner, syntax::RangeStmt* s) {
  Operand x;
  Expr(x, s->x);
  Type* key = nullptr;
  Type* val = nullptr;
  if (!x.Invalid()) {
    Type* core = CoreType(x.type);
    if (auto* p = As<Pointer>(core))
      if (auto* a = UnderAs<Array>(p->elem)) core = a;
    std::string cause;
    bool ok = true;
    if (core == nullptr) {
      ok = false;
      cause = "no core type";
    } else if (auto* b = As<Basic>(core)) {
      if (b->info & kIsString) {
        key = Typ(BasicKind::Int);
        val = RuneType();
      } else if (b->info & kIsInteger) {
        key = x.type;
      } else {
        ok = false;
      }
    } else if (auto* a = As<Array>(core)) {
      key = Typ(BasicKind::Int);
      val = a->elem;
    } else if (auto* sl = As<Slice>(core)) {
      key = Typ(BasicKind::Int);
      val = sl->elem;
    } else if (auto* m = As<Map>(core)) {
      key = m->key;
      val = m->elem;
    } else if (auto* ch = As<Chan>(core)) {
      if (ch->dir == ChanDir::SendOnly) {
        ok = false;
        cause = "receive from send-only channel";
      } else {
        key = ch->elem;
      }
    } else {
      ok = false;
    }
    if (!ok) {
      if (!cause.empty()) SoftErrorf(syntax::NodePos(s->x), "cannot range over " + OpString(x) + ": " + cause);
      else SoftErrorf(syntax::NodePos(s->x), "cannot range over " + OpString(x));
      key = val = nullptr;
    } else if (s->value != nullptr && val == nullptr) {
      Errorf(syntax::NodePos(s->value), "range over " + OpString(x) + " permits only one iteration variable");
      val = nullptr;
    }
  }
  OpenScope(s, "range");
  syntax::Expr* lhs[2] = {s->key, s->value};
  Type* rhs[2] = {key, val};
  bool constIntRange = x.mode == Mode::Constant && IsInteger(x.type);
  if (s->tok == Token::Define) {
    std::vector<Var*> vars;
    for (int i = 0; i < 2; i++) {
      if (lhs[i] == nullptr) continue;
      Var* obj;
      if (auto* id = syntax::As<syntax::Ident>(lhs[i])) {
        obj = heap.New<Var>(DeclPos{env.file, id->name_pos}, pkg, std::string(id->name), nullptr);
        varLevel[obj] = env.funcLevel;
        RecordDef(id, obj);
        if (id->name != "_") vars.push_back(obj);
      } else {
        Errorf(syntax::NodePos(lhs[i]), "cannot declare " + ExprStr(lhs[i]));
        obj = heap.New<Var>(DeclPos{env.file, syntax::NodePos(lhs[i])}, pkg, "_", nullptr);
      }
      Type* typ = rhs[i];
      if (typ == nullptr || !IsValidType(typ)) {
        obj->SetType(Typ(BasicKind::Invalid));
        obj->used = true;
        continue;
      }
      if (constIntRange) {
        Operand y = x;
        InitVar(obj, y, "range clause");
      } else {
        Operand y;
        y.mode = Mode::Value;
        y.expr = lhs[i];
        y.type = typ;
        InitVar(obj, y, "assignment");
      }
    }
    if (!vars.empty()) {
      for (Var* v : vars) {
        env.scope->Insert(v);
        v->SetParent(env.scope);
      }
    } else {
      Errorf(s->tok_pos, "no new variables on left side of :=");
    }
  } else if (s->key != nullptr) {
    for (int i = 0; i < 2; i++) {
      if (lhs[i] == nullptr) continue;
      Type* typ = rhs[i];
      if (typ == nullptr || !IsValidType(typ)) continue;
      if (constIntRange) {
        Operand y = x;
        AssignVar(lhs[i], nullptr, y, "range clause");
      } else {
        Operand y;
        y.mode = Mode::Value;
        y.expr = lhs[i];
        y.type = typ;
        AssignVar(lhs[i], nullptr, y, "assignment");
      }
    }
  } else if (constIntRange) {
    Operand y = x;
    Assignment(y, nullptr, "range clause");
  }
  Stmt(inner, s->body);
  CloseScope();
}

bool Checker::IsTerminating(syntax::Stmt* s, std::string_view label) {
  using K = syntax::NodeKind;
  if (s == nullptr) return false;
  auto termList = [&](std::span<syntax::Stmt* const> list, std::string_view lbl) {
    for (size_t i = list.size(); i > 0; i--)
      if (syntax::As<syntax::EmptyStmt>(list[i - 1]) == nullptr) return IsTerminating(list[i - 1], lbl);
    return false;
  };
  switch (s->kind) {
    case K::LabeledStmt: {
      auto* l = static_cast<syntax::LabeledStmt*>(s);
      return IsTerminating(l->stmt, l->label->name);
    }
    case K::ExprStmt: {
      auto* e = syntax::As<syntax::CallExpr>(syntax::Unparen(static_cast<syntax::ExprStmt*>(s)->x));
      if (e == nullptr) return false;
      auto* id = syntax::As<syntax::Ident>(syntax::Unparen(e->fun));
      if (id == nullptr) return false;
      auto* b = As<types::Builtin>(info->ObjectOf(id));
      return b != nullptr && b->id == BuiltinId::Panic;
    }
    case K::ReturnStmt: return true;
    case K::BranchStmt: {
      auto* b = static_cast<syntax::BranchStmt*>(s);
      return b->tok == Token::Goto || b->tok == Token::Fallthrough;
    }
    case K::BlockStmt: return termList(static_cast<syntax::BlockStmt*>(s)->list, "");
    case K::IfStmt: {
      auto* i = static_cast<syntax::IfStmt*>(s);
      return i->else_ != nullptr && IsTerminating(i->body, "") && IsTerminating(i->else_, "");
    }
    case K::SwitchStmt:
    case K::TypeSwitchStmt: {
      syntax::BlockStmt* body = s->kind == K::SwitchStmt ? static_cast<syntax::SwitchStmt*>(s)->body
                                                         : static_cast<syntax::TypeSwitchStmt*>(s)->body;
      bool hasDefault = false;
      for (syntax::Stmt* st : body->list) {
        auto* cc = syntax::As<syntax::CaseClause>(st);
        if (cc == nullptr) return false;
        if (cc->list.empty()) hasDefault = true;
        if (!termList(cc->body, "") || HasBreakList(cc->body, label, true)) return false;
      }
      return hasDefault;
    }
    case K::SelectStmt: {
      for (syntax::Stmt* st : static_cast<syntax::SelectStmt*>(s)->body->list) {
        auto* cc = syntax::As<syntax::CommClause>(st);
        if (cc == nullptr) return false;
        if (!termList(cc->body, "") || HasBreakList(cc->body, label, true)) return false;
      }
      return true;
    }
    case K::ForStmt: {
      auto* f = static_cast<syntax::ForStmt*>(s);
      return f->cond == nullptr && !HasBreak(f->body, label, true);
    }
    default: return false;
  }
}

// ---- labels ----

namespace {
struct LabelInfo {
  syntax::LabeledStmt* stmt;
  std::vector<const void*> blocks;  // enclosing blocks, outermost first
  bool used = false;
};

struct LabelWalker {
  Checker* c;
  std::map<std::string, LabelInfo, std::less<>> labels;
  struct PendingGoto {
    syntax::BranchStmt* stmt;
    std::vector<const void*> blocks;
  };
  std::vector<PendingGoto> gotos;

  void Collect(std::span<syntax::Stmt* const> list, std::vector<const void*>& blocks) {
    for (syntax::Stmt* s : list) CollectStmt(s, blocks);
  }

  void CollectStmt(syntax::Stmt* s, std::vector<const void*>& blocks) {
    using K = syntax::NodeKind;
    if (s == nullptr) return;
    switch (s->kind) {
      case K::LabeledStmt: {
        auto* l = static_cast<syntax::LabeledStmt*>(s);
        std::string name(l->label->name);
        if (name != "_") {
          if (labels.count(name)) {
            c->Errorf(l->label->name_pos, "label " + name + " already declared");
          } else {
            labels[name] = LabelInfo{l, blocks, false};
          }
        }
        CollectStmt(l->stmt, blocks);
        break;
      }
      case K::BlockStmt: {
        auto* b = static_cast<syntax::BlockStmt*>(s);
        blocks.push_back(b);
        Collect(b->list, blocks);
        blocks.pop_back();
        break;
      }
      case K::IfStmt: {
        auto* i = static_cast<syntax::IfStmt*>(s);
        CollectStmt(i->body, blocks);
        CollectStmt(i->else_, blocks);
        break;
      }
      case K::CaseClause: {
        auto* cc = static_cast<syntax::CaseClause*>(s);
        blocks.push_back(cc);
        Collect(cc->body, blocks);
        blocks.pop_back();
        break;
      }
      case K::CommClause: {
        auto* cc = static_cast<syntax::CommClause*>(s);
        blocks.push_back(cc);
        Collect(cc->body, blocks);
        blocks.pop_back();
        break;
      }
      case K::SwitchStmt: CollectStmt(static_cast<syntax::SwitchStmt*>(s)->body, blocks); break;
      case K::TypeSwitchStmt: CollectStmt(static_cast<syntax::TypeSwitchStmt*>(s)->body, blocks); break;
      case K::SelectStmt: CollectStmt(static_cast<syntax::SelectStmt*>(s)->body, blocks); break;
      case K::ForStmt: CollectStmt(static_cast<syntax::ForStmt*>(s)->body, blocks); break;
      case K::RangeStmt: CollectStmt(static_cast<syntax::RangeStmt*>(s)->body, blocks); break;
      case K::BranchStmt: {
        auto* b = static_cast<syntax::BranchStmt*>(s);
        if (b->label != nullptr && b->tok == Token::Goto) gotos.push_back({b, blocks});
        break;
      }
      default: break;
    }
  }

  // Checks break/continue labels against the enclosing labeled statements.
  void Branches(syntax::Stmt* s, std::vector<syntax::LabeledStmt*>& enclosing) {
    using K = syntax::NodeKind;
    if (s == nullptr) return;
    switch (s->kind) {
      case K::LabeledStmt: {
        auto* l = static_cast<syntax::LabeledStmt*>(s);
        enclosing.push_back(l);
        Branches(l->stmt, enclosing);
        enclosing.pop_back();
        break;
      }
      case K::BranchStmt: {
        auto* b = static_cast<syntax::BranchStmt*>(s);
        if (b->label == nullptr) return;
        std::string name(b->label->name);
        auto it = labels.find(name);
        if (b->tok == Token::Goto) {
          if (it == labels.end()) c->Errorf(b->label->name_pos, "label " + name + " not declared");
          else it->second.used = true;
          return;
        }
        syntax::LabeledStmt* target = nullptr;
        for (syntax::LabeledStmt* l : enclosing)
          if (l->label->name == name && name != "_") target = l;
        bool valid = false;
        if (target != nullptr) {
          auto k = target->stmt->kind;
          if (b->tok == Token::Break)
            valid = k == K::ForStmt || k == K::RangeStmt || k == K::SwitchStmt || k == K::TypeSwitchStmt || k == K::SelectStmt;
          else
            valid = k == K::ForStmt || k == K::RangeStmt;
        }
        if (!valid) {
          c->Errorf(b->label->name_pos, std::string(b->tok == Token::Break ? "invalid break label " : "invalid continue label ") + name);
        } else if (it != labels.end()) {
          it->second.used = true;
        }
        break;
      }
      case K::BlockStmt:
        for (syntax::Stmt* x : static_cast<syntax::BlockStmt*>(s)->list) Branches(x, enclosing);
        break;
      case K::IfStmt: {
        auto* i = static_cast<syntax::IfStmt*>(s);
        Branches(i->body, enclosing);
        Branches(i->else_, enclosing);
        break;
      }
      case K::CaseClause:
        for (syntax::Stmt* x : static_cast<syntax::CaseClause*>(s)->body) Branches(x, enclosing);
        break;
      case K::CommClause:
        for (syntax::Stmt* x : static_cast<syntax::CommClause*>(s)->body) Branches(x, enclosing);
        break;
      case K::SwitchStmt: Branches(static_cast<syntax::SwitchStmt*>(s)->body, enclosing); break;
      case K::TypeSwitchStmt: Branches(static_cast<syntax::TypeSwitchStmt*>(s)->body, enclosing); break;
      case K::SelectStmt: Branches(static_cast<syntax::SelectStmt*>(s)->body, enclosing); break;
      case K::ForStmt: Branches(static_cast<syntax::ForStmt*>(s)->body, enclosing); break;
      case K::RangeStmt: Branches(static_cast<syntax::RangeStmt*>(s)->body, enclosing); break;
      default: break;
    }
  }
};
}  // namespace

namespace {
// Forward gotos in one statement list that jump over a variable declaration to a label of that list.
void GotosOverDecls(Checker* c, std::span<syntax::Stmt* const> list);

void CollectGotos(syntax::Stmt* s, std::vector<syntax::BranchStmt*>& out) {
  syntax::Inspect(s, [&](syntax::Node* n) {
    if (n->kind == syntax::NodeKind::FuncLit) return false;
    if (auto* b = syntax::As<syntax::BranchStmt>(n); b != nullptr && b->tok == Token::Goto && b->label != nullptr)
      out.push_back(b);
    return true;
  });
}

void NestedLists(syntax::Stmt* s, Checker* c) {
  syntax::Inspect(s, [&](syntax::Node* n) {
    if (n == s) return true;
    if (n->kind == syntax::NodeKind::FuncLit) return false;
    if (auto* b = syntax::As<syntax::BlockStmt>(n)) {
      GotosOverDecls(c, b->list);
      return false;
    }
    if (auto* cc = syntax::As<syntax::CaseClause>(n)) {
      GotosOverDecls(c, cc->body);
      return false;
    }
    if (auto* cc = syntax::As<syntax::CommClause>(n)) {
      GotosOverDecls(c, cc->body);
      return false;
    }
    return true;
  });
}

void GotosOverDecls(Checker* c, std::span<syntax::Stmt* const> list) {
  struct Pending {
    syntax::BranchStmt* jmp;
    int declLine;  // line of a declaration jumped over, or 0
  };
  std::vector<Pending> pending;
  for (syntax::Stmt* s : list) {
    syntax::Stmt* inner = s;
    while (auto* l = syntax::As<syntax::LabeledStmt>(inner)) {
      for (Pending& p : pending)
        if (p.jmp != nullptr && p.jmp->label->name == l->label->name) {
          if (p.declLine > 0)
            c->SoftErrorf(p.jmp->label->name_pos, "goto " + std::string(l->label->name) +
                                                      " jumps over variable declaration at line " + std::to_string(p.declLine));
          p.jmp = nullptr;
        }
      inner = l->stmt;
    }
    bool isDecl = false;
    if (auto* d = syntax::As<syntax::DeclStmt>(inner))
      if (auto* g = syntax::As<syntax::GenDecl>(d->decl); g != nullptr && g->tok == Token::Var) isDecl = true;
    if (auto* a = syntax::As<syntax::AssignStmt>(inner); a != nullptr && a->tok == Token::Define) isDecl = true;
    if (isDecl) {
      int line = c->env.file->PositionOf(syntax::NodePos(inner)).line;
      for (Pending& p : pending)
        if (p.jmp != nullptr) p.declLine = line;
    }
    std::vector<syntax::BranchStmt*> gotos;
    CollectGotos(s, gotos);
    for (syntax::BranchStmt* g : gotos) pending.push_back({g, 0});
    NestedLists(inner, c);
  }
}
}  // namespace

void Checker::Labels(syntax::BlockStmt* body) {
  GotosOverDecls(this, body->list);
  LabelWalker w{this, {}, {}};
  std::vector<const void*> blocks{body};
  w.Collect(body->list, blocks);
  std::vector<syntax::LabeledStmt*> enclosing;
  for (syntax::Stmt* s : body->list) w.Branches(s, enclosing);
  for (auto& g : w.gotos) {
    auto it = w.labels.find(g.stmt->label->name);
    if (it == w.labels.end()) continue;
    // The label's block must enclose the goto.
    const auto& lb = it->second.blocks;
    bool encloses = lb.size() <= g.blocks.size() && std::equal(lb.begin(), lb.end(), g.blocks.begin());
    if (!encloses)
      Errorf(g.stmt->label->name_pos, "goto " + std::string(g.stmt->label->name) + " jumps into block");
  }
  for (auto& [name, li] : w.labels) {
    RecordDef(li.stmt->label, heap.New<Label>(DeclPos{env.file, li.stmt->label->name_pos}, pkg, name));
    if (!li.used) SoftErrorf(li.stmt->label->name_pos, "label " + name + " declared and not used");
  }
}

}  // namespace gointerp::types
