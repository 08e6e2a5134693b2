// Statements: function bodies, blocks, assignments, control flow and unused variables.
#include <algorithm>
#include <map>

#include "govalue/stack_guard.h"
#include "gointerp/syntax/inspect.h"
#include "gointerp/types/checker.h"

namespace gointerp::types {

namespace {

// Sorts calls by whether they may stand alone as a statement. Conversion and Expression calls
// yield a value that has to be used, while Statement calls may drop their result.
enum class CallKind { Conversion, Expression, Statement };

// Reads the modes and objects recorded while the call was checked, so it has to run after RawExpr
// on the same call. The map is searched with call->fun as written, parentheses included, while the
// identifier is taken from the unwrapped form.
CallKind KindOfCall(Info* info, syntax::CallExpr* call) {
  syntax::Expr* fun = syntax::Unparen(call->fun);
  auto it = info->types.find(call->fun);
  if (it != info->types.end()) {
    if (it->second.mode == Mode::TypeExpr) return CallKind::Conversion;
    if (it->second.mode == Mode::Builtin) {
      auto* id = syntax::As<syntax::Ident>(fun);
      Object* obj = nullptr;
      if (id != nullptr) obj = info->ObjectOf(id);
      // A builtin may also be reached through a package selector, in which case the selected name
      // holds the object.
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
    // A user function named len resolves to an object that is not a Builtin, so a call to it stays
    // a Statement.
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

}  // namespace

// Makes a child of the current scope, records it for n and enters it. Each call needs a matching
// CloseScope on the way out, or later statements would resolve names in the wrong scope.
void Checker::OpenScope(syntax::Node* n, const char* comment) {
  Scope* s = heap.New<Scope>(env.scope, comment);
  RecordScope(n, s);
  env.scope = s;
}

// Just steps back to the parent. The closed scope stays in the tree, where Usage visits it later.
void Checker::CloseScope() { env.scope = env.scope->parent(); }

// Checks a body under a fresh environment and restores the caller's afterwards, so function
// literals can be checked in the middle of an outer function. Statements come first, because the
// label, missing return and usage checks all depend on what checking them recorded.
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
  // Go does not require parameters, results or the receiver to be used, so they are marked up
  // front.
  for (Var* v : sig->params->vars) v->used = true;
  for (Var* v : sig->results->vars) v->used = true;
  if (sig->recv != nullptr) sig->recv->used = true;
  // The context starts at 0, so a break or continue in a function literal cannot refer to a loop
  // around the literal.
  StmtList(0, body->list);
  if (env.hasLabel) Labels(body);
  // IsTerminating needs the identifiers of the body resolved to recognize panic, hence its place
  // after StmtList. The error is put at the closing brace, where control would run off the end.
  if (!sig->results->vars.empty() && !IsTerminating(body, "")) Errorf(body->rbrace, "missing return");
  Usage(scope);
  saved.hasCallOrRecv = saved.hasCallOrRecv;
  // The current file is carried across the restore, so it keeps the value it had at the end of the
  // body.
  const syntax::SourceFile* f = env.file;
  env = saved;
  env.file = f;
}

// Reports unused variables of this scope, then of the scopes nested in it. It must run after the
// whole body is checked, since the first use of a variable may be in its last statement.
void Checker::Usage(Scope* scope) {
  std::vector<Var*> unused;
  for (Object* o : scope->objects())
    if (auto* v = As<Var>(o); v != nullptr && !v->used && !v->isParam) unused.push_back(v);
  // Gives the errors in source order, whatever order the scope lists its objects in.
  std::sort(unused.begin(), unused.end(), [](Var* a, Var* b) { return a->pos().pos < b->pos().pos; });
  for (Var* v : unused) {
    auto saved = env.file;
    // The error is reported against the file that declares the variable, so env.file is switched
    // for the call and put back after it.
    if (v->pos().file != nullptr) env.file = v->pos().file;
    SoftErrorf(v->pos().pos, "declared and not used: " + v->name());
    env.file = saved;
  }
  for (Scope* c : scope->children())
    if (!c->isFunc()) Usage(c);
}

// Hands the context down to each statement, but passes the permission to fall through just to the
// last one that is not empty.
void Checker::StmtList(unsigned ctxt, std::span<syntax::Stmt* const> list) {
  bool ok = (ctxt & kFallthroughOk) != 0;
  unsigned inner = ctxt & ~unsigned(kFallthroughOk);
  // Trailing empty statements are ignored for fallthrough placement.
  size_t last = list.size();
  while (last > 0 && syntax::As<syntax::EmptyStmt>(list[last - 1]) != nullptr) last--;
  for (size_t i = 0; i < list.size(); i++) {
    unsigned c = inner;
    // For the list "f(); fallthrough; ;" with one trailing empty statement, size is 3 and last is
    // 2, so the statement at index 1 gets the flag. If all are empty, last is 0 and none gets it.
    if (ok && i + 1 == last) c |= kFallthroughOk;
    Stmt(c, list[i]);
  }
}

// Init and post statements are optional, so null is accepted and does nothing.
void Checker::SimpleStmt(syntax::Stmt* s) {
  if (s != nullptr) Stmt(0, s);
}

// Checks the call of a go or defer statement, whose result is dropped. "go int(x)" is refused as a
// conversion and "defer len(s)" for discarding its result. An invalid operand returns early,
// without a second error here.
void Checker::Suspended(const char* keyword, syntax::CallExpr* call) {
  Operand x;
  RawExpr(x, call, nullptr, false);
  if (x.Invalid()) return;
  CallKind k = KindOfCall(info, call);
  if (k == CallKind::Statement) return;
  std::string msg = k == CallKind::Conversion ? "requires function call, not conversion" : "discards result of";
  Errorf(syntax::NodePos(call), std::string(keyword) + " " + msg + " " + OpString(x));
}

// Checks one statement. The bits of ctxt say which unlabeled branch statements are legal at this
// point, and compound statements adjust them before checking their bodies.
void Checker::Stmt(unsigned ctxt, syntax::Stmt* s0) {
  govalue::checkStack();  // nesting as deep as the source's
  using K = syntax::NodeKind;
  // The fallthrough and switch bits apply to a clause's own statements and are dropped for nested
  // ones. The break and continue bits survive, so a break inside an if in a loop is still
  // accepted.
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
      // Passes ctxt rather than inner, because a label adds no nesting: a labeled fallthrough at
      // the end of a clause keeps its permission.
      Stmt(ctxt, static_cast<syntax::LabeledStmt*>(s0)->stmt);
      break;
    case K::ExprStmt: {
      auto* es = static_cast<syntax::ExprStmt*>(s0);
      Operand x;
      RawExpr(x, es->x, nullptr, false);
      std::string msg;
      // The mode picks the wording for an uncalled builtin or a bare type. Among ordinary values,
      // a call of kind Statement and a receive such as "<-ch" are accepted, and the rest are
      // reported as not used.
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
      // Direction and element type are read from the core type, so a named channel type works as
      // well.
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
      // From here "x++" is checked as "x = x + 1", and "x--" with a subtraction.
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
      // The result is passed on as an ordinary value even if it was folded from constants above.
      // Whether s->x can be assigned to is left to AssignVar.
      x.mode = Mode::Value;
      // The literal is a local object, so an entry keyed by its address would dangle once this
      // case ends.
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
      // A compound assignment takes one operand on each side, so "a, b += 1, 2" is rejected here.
      if (s->lhs.size() != 1 || s->rhs.size() != 1) {
        Errorf(s->tok_pos, "assignment operation " + std::string(syntax::TokenString(s->tok)) +
                               " requires single-valued expressions");
        return;
      }
      Token op;
      // Picks the binary operator behind the compound token: "x <<= 2" is checked as "x << 2", and
      // the result is then assigned to x.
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
      // A bare return with named results. Looking at the first name is enough, because Go results
      // are either all named or all unnamed.
      if (s->results.empty() && !res->vars.empty() && !res->vars[0]->name().empty()) {
        for (Var* obj : res->vars) {
          Object* alt = env.scope->LookupParent(obj->name());
          // If an inner declaration shadows the result, as "err := f()" in a nested block does,
          // the lookup finds that other variable and the bare return is an error.
          if (alt != nullptr && alt != obj) {
            Errorf(s->return_pos, "result parameter " + obj->name() + " not in scope at return");
          }
        }
      } else {
        // Handles returns with values and functions without named results. A count of zero on one
        // side alone is reported here; everything else, including no values for no results, goes
        // to InitVars.
        std::vector<Var*> lhs = res->vars;
        if (s->results.empty() && !lhs.empty()) {
          std::vector<Type*> want;
          for (Var* v : lhs) want.push_back(v->type());
          Errorf(s->return_pos, "not enough return values\n\thave ()\n\twant " + TypesSummary(this, want, false));
          return;
        }
        if (!s->results.empty() && lhs.empty()) {
          // The expressions must be checked before the message is built, since the list of types
          // after "have" is read back from info.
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
      // Labeled branches are not judged here. Setting hasLabel makes FuncBody run Labels once the
      // whole body has been checked, when labels further down are known too.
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
            // The final case is tested before the type switch bit, so if both are set the message
            // is about the final case.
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
      // One scope covers the init statement, the condition and both branches, so in "if v := f();
      // v > 0 { } else { }" the variable v is visible in the else branch too.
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
      // Adds the break bit alone. A continue in a switch inside a loop is still legal, because
      // inner keeps the loop's continue bit.
      SwitchStmt(inner | kBreakOk, static_cast<syntax::SwitchStmt*>(s0));
      break;
    case K::TypeSwitchStmt:
      // The extra bit lets a misplaced fallthrough be reported as belonging to a type switch.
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
      // The post statement is checked in the loop's scope before the body opens its own, so it
      // cannot see variables declared in the body.
      SimpleStmt(s->post);
      // A declaration here has already been checked like any other statement. The soft error is
      // added on top, and checking goes on into the body.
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

}  // namespace gointerp::types
