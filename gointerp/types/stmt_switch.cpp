// Switch, type switch, select and range statements.
#include "gointerp/types/checker.h"

namespace gointerp::types {

namespace {
// Serves expression switches, type switches and selects alike, because a default has two
// encodings: a CaseClause with an empty list, or a CommClause whose comm is null. Later defaults
// are reported against the first one, so three defaults give two errors that both cite the same
// position.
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

// Checks the values of one case clause against the switch operand x. SwitchStmt passes the same
// seen list for its clauses in turn, which is how a value repeated in a later clause is caught.
void Checker::CaseValues(Operand& x, std::span<syntax::Expr* const> values, std::vector<std::pair<Constant, Type*>>& seen,
                         std::vector<Pos>& seenPos) {
  for (syntax::Expr* e : values) {
    Operand v;
    Expr(v, e);
    // The value has been through Expr by now, so its own errors are reported even when x is
    // invalid; only the comparison with x is skipped.
    if (x.Invalid() || v.Invalid()) continue;
    // The conversion comes before the comparison and the duplicate check, so both work on the
    // value as converted for x's type rather than on a bare untyped constant.
    ConvertUntyped(v, x.type);
    if (v.Invalid()) continue;
    // Comparison gets copies, so v still holds the case constant for the duplicate check and x
    // stays intact for the next value.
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
      // Int and Float constants may be compared with each other, so 1 and 1.0 in a float64 switch
      // can match, while a string is not compared with a number. The type must be identical too:
      // with an interface operand, int(1) and int64(1) are different cases.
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

// The outer scope opens before the init statement, so its variables are visible in the tag and the
// clauses. Case values are checked in that outer scope, and each clause body then gets a nested
// scope of its own.
void Checker::SwitchStmt(unsigned inner, syntax::SwitchStmt* s) {
  OpenScope(s, "switch");
  SimpleStmt(s->init);
  Operand x;
  // Lives at function level because x.expr points to it when there is no tag, and x is used until
  // the last clause has been checked.
  syntax::Ident trueIdent;
  if (s->tag != nullptr) {
    Expr(x, s->tag);
    Assignment(x, nullptr, "switch expression");
    // A type that is not comparable but has nil, such as a slice, map or func, is let through so
    // that "case nil" can be written.
    if (!x.Invalid() && !Comparable(x.type) && !HasNil(x.type)) {
      Errorf(syntax::NodePos(s->tag), "cannot switch on " + OpString(x) + " (" + TS(x.type) + " is not comparable)");
      // With x invalid, CaseValues still evaluates the case expressions but makes no comparisons,
      // so one bad tag does not cause an error per case.
      x.mode = Mode::Invalid;
    }
  } else {
    // A missing tag means switching on the constant true. The synthetic identifier sits at the
    // opening brace, which gives messages about the operand a position.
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
    // A fresh copy of the flags per clause keeps one clause's setting out of the next. With three
    // clauses, indexes 0 and 1 get kFallthroughOk and index 2 gets kFinalSwitchCase, since nothing
    // follows it to fall into.
    unsigned in = inner;
    if (i + 1 < s->body->list.size()) in |= kFallthroughOk;
    else in |= kFinalSwitchCase;
    StmtList(in, clause->body);
    CloseScope();
  }
  CloseScope();
}

// Reduces the guard to an optional variable lhs and the asserted operand, then checks the clauses.
// The scope is opened by hand, so every early return has to close it first.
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
      // The guard identifier is recorded with a null object because it stands for no single
      // variable; each clause creates its own below and records it as implicit.
      RecordDef(lhs, nullptr);
    }
    rhs = as->rhs[0];
  }
  auto* ta = syntax::As<syntax::TypeAssertExpr>(rhs);
  // A null type in the assertion is how x.(type) is represented; an ordinary x.(T) is rejected
  // here.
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
  // Stays null when x is not an interface. The clauses are then still checked for valid and
  // duplicate types, but the assertion against x is skipped.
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
    // Declared outside the expression loop because its final value picks the clause variable's
    // type. Null stands for nil, or for an empty list.
    Type* T = nullptr;
    for (syntax::Expr* e : clause->list) {
      bool isNil = false;
      // The name nil counts as nil only if it resolves to the predeclared object; a shadowed nil
      // is treated as a type name.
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
      // The variable takes the case type only for a clause with exactly one non-nil type. "case
      // int" gives int; "case int, string", "case nil" and default give the type of x.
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
    // Use in one clause is enough for the whole guard. Setting used afterwards keeps an untouched
    // variable of another clause from counting as unused by itself. A switch without clauses
    // leaves the list empty, so the guard variable is reported.
    for (Var* v : lhsVars) {
      if (v->used) used = true;
      v->used = true;
    }
    if (!used) SoftErrorf(lhs->name_pos, std::string(lhs->name) + " declared and not used");
  }
  CloseScope();
}

// Accepts a clause if it is the default, a send, or a receive that stands alone or is the single
// right-hand side of an assignment. A clause of another shape is reported and its body is not
// checked.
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
      // Parentheses are stripped first, so v := (<-ch) is accepted as a receive.
      if (auto* u = syntax::As<syntax::UnaryExpr>(syntax::Unparen(rhs)); u != nullptr && u->op == Token::Arrow) valid = true;
    }
    if (!valid) {
      Errorf(syntax::NodePos(clause->comm), "select case must be receive, send or assign recv");
      continue;
    }
    OpenScope(clause, "case");
    // Runs inside the clause scope, so a variable declared by v := <-ch is visible in this body
    // and not in other clauses.
    if (clause->comm != nullptr) Stmt(inner, clause->comm);
    StmtList(inner, clause->body);
    CloseScope();
  }
}

// Works in two stages: the core type of the range expression yields a key and a value type, then
// these are declared or assigned to the iteration variables. The expression is evaluated before
// the scope opens, so in "for x := range x" the second x is the outer one.
void Checker::RangeStmt(unsigned inner, syntax::RangeStmt* s) {
  Operand x;
  Expr(x, s->x);
  Type* key = nullptr;
  Type* val = nullptr;
  if (!x.Invalid()) {
    Type* core = CoreType(x.type);
    // A pointer to an array ranges like the array itself; other pointers fall through to the error
    // branch.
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
        // Keeps the operand's own type rather than the core type, so ranging over a defined
        // integer type gives keys of that type. The value type stays null, which makes a second
        // variable an error below.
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
    } else if (auto* fn = As<Signature>(core)) {
      // An iterator: func(yield func(K, V) bool) with zero to two yielded values.
      Signature* yield = nullptr;
      // Stays null unless the function has exactly one parameter and no results, and that
      // parameter's core type is a function.
      if (fn->params->Len() == 1 && fn->results->Len() == 0) yield = As<Signature>(CoreType(fn->params->At(0)));
      auto* yres = yield && yield->results->Len() == 1 ? As<Basic>(yield->results->At(0)->Underlying()) : nullptr;
      if (!yield || yield->variadic || yield->params->Len() > 2 || !yres || !(yres->info & kIsBoolean)) {
        ok = false;
        cause = "func must be func(yield func(...) bool): argument is not func";
        if (yield && (yield->params->Len() > 2)) cause = "func must be func(yield func(...) bool): yield func has too many parameters";
        else if (yield && !yres) cause = "func must be func(yield func(...) bool): yield func does not return bool";
      } else {
        if (yield->params->Len() > 0) key = yield->params->At(0);
        if (yield->params->Len() > 1) val = yield->params->At(1);
        if (yield->params->Len() == 0 && s->key != nullptr) {
          Errorf(syntax::NodePos(s->key), "range over " + OpString(x) + " permits no iteration variables");
        }
      }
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
      // Clearing both types lets the rest of the function continue: declared variables become
      // invalid but exist, so the body can be checked without follow-up errors about missing
      // names.
      key = val = nullptr;
    } else if (s->value != nullptr && val == nullptr) {
      Errorf(syntax::NodePos(s->value), "range over " + OpString(x) + " permits only one iteration variable");
      val = nullptr;
    }
  }
  OpenScope(s, "range");
  syntax::Expr* lhs[2] = {s->key, s->value};
  Type* rhs[2] = {key, val};
  // For a constant integer the operand itself is handed on instead of a plain value of its type,
  // so "for i := range 10" initializes i from the constant 10.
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
        // A blank identifier is recorded but does not count as new, so "for _, _ := range x" ends
        // in the no new variables error.
        if (id->name != "_") vars.push_back(obj);
      } else {
        Errorf(syntax::NodePos(lhs[i]), "cannot declare " + ExprStr(lhs[i]));
        obj = heap.New<Var>(DeclPos{env.file, syntax::NodePos(lhs[i])}, pkg, "_", nullptr);
      }
      Type* typ = rhs[i];
      if (typ == nullptr || !IsValidType(typ)) {
        obj->SetType(Typ(BasicKind::Invalid));
        // Marked used because the type is missing or was already reported, and an unused error on
        // top would be noise.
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
        // Insertion waits until both variables are initialized. In "for i, i := range x" the
        // second insert finds the first, and the error is raised here.
        if (env.scope->Insert(v) != nullptr) Errorf(v->pos().pos, v->name() + " redeclared in this block");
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
    // With no iteration variables the constant still has to be checked as a value, as there is no
    // InitVar or AssignVar call to do it.
    Operand y = x;
    Assignment(y, nullptr, "range clause");
  }
  Stmt(inner, s->body);
  CloseScope();
}

}  // namespace gointerp::types
