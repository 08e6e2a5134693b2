// Expressions: dispatch over node kinds, operand modes, unary operators, assertions and function literals.
#include "govalue/stack_guard.h"
#include "gointerp/types/checker.h"

namespace gointerp::types {

namespace {

// Marks the variable at the root of an addressable expression as having its address taken.
void MarkAddressTaken(Info* info, syntax::Expr* e) {
  // Relies on the selections, types and uses recorded while the operand was checked, so Unary
  // calls this only after Expr has run on the same expression. For &a.b[2], where b is an array
  // field of a struct variable a, the walk goes from the index to the selector to a, and a is
  // marked.
  for (;;) {
    e = syntax::Unparen(e);
    if (auto* s = syntax::As<syntax::SelectorExpr>(e)) {
      auto it = info->selections.find(s);
      // A selection that passes through a pointer ends the walk: the address then lies in the
      // pointee, not in the variable that holds the pointer.
      if (it != info->selections.end() && it->second.indirect) return;
      if (it != info->selections.end() && As<Pointer>(it->second.recv) != nullptr) return;
      e = s->x;
      continue;
    }
    if (auto* ix = syntax::As<syntax::IndexExpr>(e)) {
      auto tv = info->types.find(ix->x);
      // An array's elements live inside the variable itself, so the walk goes on to the array
      // operand. Indexing a slice or a pointer reaches other storage and ends the walk with
      // nothing marked.
      if (tv != info->types.end() && As<Array>(tv->second.type ? tv->second.type->Underlying() : nullptr) != nullptr) {
        e = ix->x;
        continue;
      }
      return;
    }
    break;
  }
  if (auto* id = syntax::As<syntax::Ident>(e)) {
    auto it = info->uses.find(id);
    if (it != info->uses.end())
      if (auto* v = As<Var>(it->second)) v->addressTaken = true;
  }
}
}  // namespace

// Common path under the Expr variants: ExprInternal works out the operand, then uninstantiated
// generics are resolved or rejected, then the outcome is recorded for x.expr. Recording comes last
// because both generic steps can still change x or make it invalid. allowGeneric is for callers
// that accept a bare generic function or type, such as the operand of an index expression.
void Checker::RawExpr(Operand& x, syntax::Expr* e, Type* hint, bool allowGeneric) {
  govalue::checkStack();  // nesting as deep as the source's
  ExprInternal(x, e, hint);
  // A generic function used where a function type is expected gets its type arguments from that
  // type. This has to run before the check below, which would otherwise reject the function as not
  // instantiated.
  if (!allowGeneric && x.mode == Mode::Value && hint != nullptr && UnderAs<Signature>(hint) != nullptr) {
    if (auto* s = As<Signature>(x.type); s != nullptr && !s->typeParams.empty()) {
      ReverseInfer(x, hint);
      if (x.Invalid()) return;
    }
  }
  if (!allowGeneric && x.mode != Mode::Invalid && x.mode != Mode::NoValue) {
    const char* what = nullptr;
    if (auto* n = As<Named>(x.type); n != nullptr && n->IsGeneric()) what = "type";
    if (auto* s = As<Signature>(x.type); s != nullptr && !s->typeParams.empty()) what = "function";
    if (what != nullptr) {
      Errorf(syntax::NodePos(x.expr), std::string("cannot use generic ") + what + " " + ExprStr(x.expr) +
                                          " without instantiation");
      x.mode = Mode::Invalid;
      x.type = Typ(BasicKind::Invalid);
    }
  }
  // Record.
  Type* typ = x.type;
  if (x.mode == Mode::Invalid) typ = Typ(BasicKind::Invalid);
  if (x.mode == Mode::NoValue) typ = nullptr;
  // Invalid operands leave no record, so a lookup of such a node in the recorded types may find
  // nothing.
  if (x.mode == Mode::Invalid) return;
  // An untyped result is kept apart from the finished records, since its context may still give it
  // a type: the 1 in x + 1 takes the type of x.
  if (typ != nullptr && IsUntyped(typ)) {
    RememberUntyped(x.expr, false, x.mode, static_cast<Basic*>(typ), x.val);
  } else {
    RecordTypeAndValue(x.expr, x.mode, typ, x.val);
  }
}

// Dispatches on the node kind and leaves mode, type and value in x. Cases that break get x.expr =
// e at the end; cases that return early either set it themselves or keep the value from the reset
// below.
void Checker::ExprInternal(Operand& x, syntax::Expr* e, Type* hint) {
  // Starting out invalid means that a case can report an error and return without touching x
  // again.
  x.mode = Mode::Invalid;
  x.type = Typ(BasicKind::Invalid);
  x.expr = e;
  x.val = Constant();
  switch (e->kind) {
    case syntax::NodeKind::BadExpr:
      return;
    case syntax::NodeKind::Ident:
      Ident(x, static_cast<syntax::Ident*>(e), nullptr, false);
      break;
    case syntax::NodeKind::Ellipsis:
      Errorf(syntax::NodePos(e), "invalid use of ...");
      return;
    case syntax::NodeKind::BasicLit: {
      auto* lit = static_cast<syntax::BasicLit*>(e);
      Constant v = Constant::FromLiteral(lit->lit_kind, lit->value);
      // The literal's text could not be turned into a value, so x stays invalid and no type is
      // chosen for it.
      if (!v.IsKnown()) {
        Errorf(lit->value_pos, "malformed constant: " + std::string(lit->value));
        return;
      }
      BasicKind k = BasicKind::UntypedInt;
      switch (lit->lit_kind) {
        case Token::Float: k = BasicKind::UntypedFloat; break;
        case Token::Imag: k = BasicKind::UntypedComplex; break;
        case Token::Char: k = BasicKind::UntypedRune; break;
        case Token::String: k = BasicKind::UntypedString; break;
        default: break;
      }
      // Integer literals may need at most 512 bits. A longer one is reported with its first 20
      // characters, but x still becomes a constant, so the enclosing expression goes on being
      // checked.
      if (v.IsNumeric() && v.BitLen() > 512 && (lit->lit_kind == Token::Int)) {
        Errorf(lit->value_pos, "excessively large constant: " + std::string(lit->value.substr(0, 20)));
      }
      x.mode = Mode::Constant;
      x.type = Typ(k);
      x.val = v;
      break;
    }
    case syntax::NodeKind::FuncLit:
      FuncLit(x, static_cast<syntax::FuncLit*>(e));
      break;
    case syntax::NodeKind::CompositeLit:
      CompositeLit(x, static_cast<syntax::CompositeLit*>(e), hint);
      break;
    case syntax::NodeKind::ParenExpr: {
      // The inner expression may be generic here because the RawExpr call for the parentheses
      // applies its own allowGeneric afterwards. The hint is not passed on, so a composite literal
      // inside parentheses must name its type. Both nodes get a record: the inner one in this
      // call, the outer one through x.expr = e.
      RawExpr(x, static_cast<syntax::ParenExpr*>(e)->x, nullptr, true);
      x.expr = e;
      return;
    }
    case syntax::NodeKind::SelectorExpr:
      Selector(x, static_cast<syntax::SelectorExpr*>(e), nullptr, false);
      break;
    case syntax::NodeKind::IndexExpr: {
      bool isFuncInst = false;
      auto* ix = static_cast<syntax::IndexExpr*>(e);
      IndexExpr(x, ix, &isFuncInst);
      // IndexExpr leaves x as the generic function when the brackets hold a type argument, as in
      // F[int], and instantiation happens here. For several arguments, as in F[int, string], the
      // IndexListExpr case does the same.
      if (isFuncInst) {
        syntax::Expr* targs[] = {ix->index};
        FuncInst(x, e, targs, true);
      }
      break;
    }
    case syntax::NodeKind::IndexListExpr: {
      auto* il = static_cast<syntax::IndexListExpr*>(e);
      Operand f;
      ExprOrType(f, il->x, true);
      if (f.mode == Mode::Invalid) return;
      // With a generic type in front, the whole node is a type such as Pair[int, string], so it is
      // evaluated again as a type expression.
      if (f.mode == Mode::TypeExpr) {
        x.mode = Mode::TypeExpr;
        x.type = TypExpr(e);
        break;
      }
      x = f;
      x.expr = e;
      FuncInst(x, e, il->indices, true);
      break;
    }
    case syntax::NodeKind::SliceExpr:
      SliceExpr(x, static_cast<syntax::SliceExpr*>(e));
      break;
    case syntax::NodeKind::TypeAssertExpr: {
      auto* ta = static_cast<syntax::TypeAssertExpr*>(e);
      Expr(x, ta->x);
      if (x.Invalid()) return;
      if (ta->type == nullptr) {
        Errorf(ta->lparen, "use of .(type) outside type switch");
        x.mode = Mode::Invalid;
        return;
      }
      // Tested before IsInterface so that a type parameter gets its own message.
      if (IsTypeParam(x.type)) {
        Errorf(syntax::NodePos(ta->x), std::string(kInvalidOp) + "cannot use type assertion on type parameter value " + OpString(x));
        x.mode = Mode::Invalid;
        return;
      }
      if (!IsInterface(x.type)) {
        Errorf(syntax::NodePos(ta->x), std::string(kInvalidOp) + OpString(x) + " is not an interface");
        x.mode = Mode::Invalid;
        return;
      }
      Type* T = VarType(ta->type);
      if (!IsValidType(T)) {
        x.mode = Mode::Invalid;
        return;
      }
      // Must run while x.type is still the interface type, which the method check and its message
      // use. An impossible assertion is reported, but x still takes type T, so the surrounding
      // code is checked against the type the source asked for.
      TypeAssertion(x, T, e, false);
      x.mode = Mode::CommaOk;
      x.type = T;
      break;
    }
    case syntax::NodeKind::CallExpr:
      CallExpr(x, static_cast<syntax::CallExpr*>(e));
      x.expr = e;
      return;
    case syntax::NodeKind::StarExpr:
      StarExpr(x, static_cast<syntax::StarExpr*>(e));
      break;
    case syntax::NodeKind::UnaryExpr:
      Unary(x, static_cast<syntax::UnaryExpr*>(e));
      break;
    case syntax::NodeKind::BinaryExpr: {
      auto* b = static_cast<syntax::BinaryExpr*>(e);
      Binary(x, e, b->x, b->y, b->op, b->op_pos);
      break;
    }
    case syntax::NodeKind::KeyValueExpr:
      Errorf(syntax::NodePos(e), "no key:value expected");
      return;
    case syntax::NodeKind::ArrayType:
    case syntax::NodeKind::StructType:
    case syntax::NodeKind::FuncType:
    case syntax::NodeKind::InterfaceType:
    case syntax::NodeKind::MapType:
    case syntax::NodeKind::ChanType:
      x.mode = Mode::TypeExpr;
      x.type = TypExpr(e);
      break;
    default:
      Errorf(syntax::NodePos(e), "unexpected expression");
      return;
  }
  x.expr = e;
}

// modes is a bit set with bit 1 << mode for each mode the caller refuses. A refused operand is
// reported and made invalid. Only the modes with a message below can be refused; for others the
// default case leaves x unchanged.
void Checker::Exclude(Operand& x, unsigned modes) {
  if ((modes & (1u << unsigned(x.mode))) == 0) return;
  std::string msg;
  switch (x.mode) {
    case Mode::NoValue:
      // If types are refused too, only a value would have done, so the text is "used as value".
      // ExprOrType accepts types and gets "used as value or type".
      msg = (modes & (1u << unsigned(Mode::TypeExpr))) ? " used as value" : " used as value or type";
      break;
    case Mode::Builtin: msg = " must be called"; break;
    case Mode::TypeExpr: msg = " is not an expression"; break;
    default: return;
  }
  Errorf(syntax::NodePos(x.expr), OpString(x) + msg);
  x.mode = Mode::Invalid;
}

// A call with several results yields a Value operand whose type is a Tuple. Callers that want
// exactly one value reject it here; MultiExpr skips this step and unpacks the tuple instead.
void Checker::SingleValue(Operand& x) {
  if (x.mode == Mode::Value && As<Tuple>(x.type) != nullptr) {
    Errorf(syntax::NodePos(x.expr), "multiple-value " + OpString(x) + " in single-value context");
    x.mode = Mode::Invalid;
  }
}

void Checker::Expr(Operand& x, syntax::Expr* e, Type* hint) {
  RawExpr(x, e, hint, false);
  Exclude(x, (1u << unsigned(Mode::NoValue)) | (1u << unsigned(Mode::Builtin)) | (1u << unsigned(Mode::TypeExpr)));
  SingleValue(x);
}

void Checker::ExprWithHint(Operand& x, syntax::Expr* e, Type* hint) { Expr(x, e, hint); }

void Checker::ExprOrType(Operand& x, syntax::Expr* e, bool allowGeneric) {
  RawExpr(x, e, nullptr, allowGeneric);
  Exclude(x, 1u << unsigned(Mode::NoValue));
  SingleValue(x);
}

void Checker::GenericExpr(Operand& x, syntax::Expr* e) {
  RawExpr(x, e, nullptr, true);
  Exclude(x, (1u << unsigned(Mode::NoValue)) | (1u << unsigned(Mode::Builtin)));
  SingleValue(x);
}

// Appends the operands that e stands for to out and tells whether a comma-ok pair was made. For a
// call returning (int, error) two operands are added and the result is false. For m[k] with
// allowCommaOk the element and an untyped bool are added and the result is true. An expression
// that fails still adds one operand, with Invalid mode.
bool Checker::MultiExpr(std::vector<Operand>& out, syntax::Expr* e, bool allowCommaOk) {
  Operand x;
  RawExpr(x, e, nullptr, false);
  Exclude(x, (1u << unsigned(Mode::NoValue)) | (1u << unsigned(Mode::Builtin)) | (1u << unsigned(Mode::TypeExpr)));
  if (auto* t = As<Tuple>(x.type); t != nullptr && x.mode != Mode::Invalid) {
    for (Var* v : t->vars) {
      Operand o;
      o.mode = Mode::Value;
      o.expr = e;
      o.type = v->type();
      out.push_back(o);
    }
    return false;
  }
  bool commaOk = false;
  Operand x2;
  if (allowCommaOk && (x.mode == Mode::MapIndex || x.mode == Mode::CommaOk)) {
    x2.mode = Mode::Value;
    x2.expr = e;
    x2.type = Typ(BasicKind::UntypedBool);
    commaOk = true;
  }
  // Once the comma-ok choice is made the special mode has no further use, so callers see a plain
  // value. The record made by RawExpr keeps the original mode.
  if (x.mode == Mode::MapIndex || x.mode == Mode::CommaOk) x.mode = Mode::Value;
  out.push_back(x);
  if (commaOk) out.push_back(x2);
  return commaOk;
}

void Checker::Unary(Operand& x, syntax::UnaryExpr* e) {
  Expr(x, e->x);
  if (x.Invalid()) return;
  Token op = e->op;
  switch (op) {
    case Token::And: {
      // A composite literal may have its address taken though it is not a variable: &T{} is legal,
      // also with parentheses around the literal.
      if (syntax::As<syntax::CompositeLit>(syntax::Unparen(e->x)) == nullptr && x.mode != Mode::Variable) {
        Errorf(syntax::NodePos(e->x), std::string(kInvalidOp) + "cannot take address of " + OpString(x));
        x.mode = Mode::Invalid;
        return;
      }
      MarkAddressTaken(info, e->x);
      x.mode = Mode::Value;
      x.type = heap.New<Pointer>(x.type);
      return;
    }
    case Token::Arrow: {
      Type* u = CoreType(x.type);
      if (u == nullptr) {
        Errorf(syntax::NodePos(e->x), std::string(kInvalidOp) + "cannot receive from " + OpString(x) + " (no core type)");
        x.mode = Mode::Invalid;
        return;
      }
      auto* ch = As<Chan>(u);
      if (ch == nullptr) {
        Errorf(syntax::NodePos(e->x), std::string(kInvalidOp) + "cannot receive from non-channel " + OpString(x));
        x.mode = Mode::Invalid;
        return;
      }
      if (ch->dir == ChanDir::SendOnly) {
        Errorf(syntax::NodePos(e->x), std::string(kInvalidOp) + "cannot receive from send-only channel " + OpString(x));
        x.mode = Mode::Invalid;
        return;
      }
      x.mode = Mode::CommaOk;
      x.type = ch->elem;
      // Notes on the environment that the expression now being checked contains a receive. FuncLit
      // restores the environment afterwards, so a receive inside a function literal does not count
      // for the code around it.
      env.hasCallOrRecv = true;
      return;
    }
    case Token::Tilde:
      if (!IsInteger(x.type)) {
        Errorf(e->op_pos, "cannot use ~ outside of interface or type constraint");
        x.mode = Mode::Invalid;
        return;
      }
      // The error is reported for integers as well, but the operator is then treated as ^, so the
      // operand keeps a usable type and causes no follow-up errors.
      Errorf(e->op_pos, "cannot use ~ outside of interface or type constraint (use ^ for bitwise complement)");
      op = Token::Xor;
      break;
    default:
      break;
  }
  bool ok = true;
  switch (op) {
    case Token::Add:
    case Token::Sub: ok = IsNumeric(x.type); break;
    case Token::Xor: ok = IsInteger(x.type); break;
    case Token::Not: ok = IsBoolean(x.type); break;
    default: ok = false;
  }
  if (!ok) {
    Errorf(syntax::NodePos(e->x), std::string(kInvalidOp) + "operator " + std::string(syntax::TokenString(op)) +
                                      " not defined on " + OpString(x));
    x.mode = Mode::Invalid;
    return;
  }
  if (x.mode == Mode::Constant) {
    if (!x.val.IsKnown()) return;
    // Complementing an unsigned constant depends on its width: ^uint8(1) needs prec 8 to give 254.
    // Unsigned kinds not listed use 64 bits, and prec stays 0 for signed and untyped operands.
    unsigned prec = 0;
    if (IsUnsigned(x.type)) {
      switch (UnderBasic(x.type)->basic) {
        case BasicKind::Uint8: prec = 8; break;
        case BasicKind::Uint16: prec = 16; break;
        case BasicKind::Uint32: prec = 32; break;
        default: prec = 64; break;
      }
    }
    x.val = Constant::UnaryOp(op, x.val, prec);
    // Set before the overflow check, so that the operand handed over stands for the whole unary
    // expression and not just its inner part.
    x.expr = e;
    Overflow(x, e->op_pos);
    return;
  }
  // The result is a new value, so -v cannot be assigned to or have its address taken even when v
  // is a variable.
  x.mode = Mode::Value;
}

// Serves both meanings of the star. If the operand is a type, the result is the pointer type and
// the mode stays TypeExpr; otherwise it is an indirection through a pointer. Hence the operand is
// checked with ExprOrType and not with Expr.
void Checker::StarExpr(Operand& x, syntax::StarExpr* e) {
  ExprOrType(x, e->x, false);
  switch (x.mode) {
    case Mode::Invalid: return;
    case Mode::TypeExpr:
      ValidVarType(e->x, x.type);
      x.type = heap.New<Pointer>(x.type);
      return;
    default: break;
  }
  if (x.IsNil()) {
    Errorf(syntax::NodePos(e->x), std::string(kInvalidOp) + "cannot indirect nil");
    x.mode = Mode::Invalid;
    return;
  }
  Type* u = CoreType(x.type);
  auto* p = As<Pointer>(u);
  if (p == nullptr) {
    Errorf(syntax::NodePos(e->x), std::string(kInvalidOp) + "cannot indirect " + OpString(x));
    x.mode = Mode::Invalid;
    return;
  }
  if (!IsValidType(p->elem)) {
    x.mode = Mode::Invalid;
    return;
  }
  // The pointee is addressable however the pointer was obtained, so *f() can be assigned to.
  x.mode = Mode::Variable;
  x.type = p->elem;
}

void Checker::TypeAssertion(Operand& x, Type* T, syntax::Expr* e, bool typeSwitch) {
  // An assertion to an interface type is checked at run time only.
  if (IsInterface(T)) return;
  std::string cause;
  // A concrete T that lacks a method of x's interface type can never be its dynamic type, so the
  // mistake is reported while checking. Nothing is returned; callers go on either way.
  if (MissingMethod(T, x.type, false, &cause) == nullptr) return;
  if (typeSwitch) {
    Errorf(syntax::NodePos(e), "impossible type switch case: " + ExprStr(e) + "\n\t" + OpString(x) +
                                   " cannot have dynamic type " + TS(T) + " " + cause);
    return;
  }
  Errorf(syntax::NodePos(e), "impossible type assertion: " + ExprStr(e) + "\n\t" + TS(T) +
                                                 " does not implement " + TS(x.type) + " " + cause);
}

void Checker::FuncLit(Operand& x, syntax::FuncLit* e) {
  Scope* scope = heap.New<Scope>(env.scope, "function literal", true);
  RecordScope(e->type, scope);
  Scope* saved = env.scope;
  // The signature is resolved with the literal's own scope in place, then the old scope returns
  // before the body is considered.
  env.scope = scope;
  Signature* sig = FuncType(nullptr, nullptr, e->type, scope);
  env.scope = saved;
  if (!conf.ignoreFuncBodies && e->body != nullptr) {
    // The body is checked at once, in the middle of the enclosing expression, so the whole
    // environment is saved and put back around FuncBody. A literal found at level 0 has its
    // parameters and results at level 1; they are entered in varLevel before the body can refer to
    // them.
    Env savedEnv = env;
    int level = env.funcLevel + 1;
    // Parameters belong to the literal's level.
    for (Var* v : sig->params->vars) varLevel[v] = level;
    for (Var* v : sig->results->vars) varLevel[v] = level;
    FuncBody(env.decl, "", sig, e->body, scope, level);
    env = savedEnv;
  }
  x.mode = Mode::Value;
  x.type = sig;
}

}  // namespace gointerp::types
