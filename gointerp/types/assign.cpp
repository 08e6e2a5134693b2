// Assignability, conversions, and the assignment forms: =, :=, multi-value and comma-ok initialization.
#include <map>

#include "gointerp/types/checker.h"
#include "govalue/utf8.h"

namespace gointerp::types {

namespace {
// Decides whether a value may be assigned or converted to a type, and checks the assignment
// statements built on those answers. The statement forms pair right-hand operands with targets;
// Assignment then gives an untyped operand a type and asks AssignableTo, while Conversion asks
// ConvertibleTo, which begins with the same test. An error is reported where it is found and the
// operand becomes Invalid, which later steps accept quietly. Checking a variable as an assignment
// target must leave its used flag as it was.
std::string Measure(size_t n, const char* unit) {
  std::string s = std::to_string(n) + " " + unit;
  if (n != 1) s += "s";
  return s;
}

// The element's underlying type is examined, so a slice of a named byte type counts too. The slice
// type itself is not unwrapped, so callers pass an underlying type.
bool IsBytesOrRunes(Type* t) {
  if (auto* s = As<Slice>(t)) {
    auto* b = As<Basic>(s->elem->Underlying());
    return b != nullptr && (b->basic == BasicKind::Uint8 || b->basic == BasicKind::Int32);
  }
  return false;
}

// Calls f for each term type of a type parameter's type set; false when there are no specific terms.
template <class F>
bool ForEachTerm(TypeParam* tp, F f) {
  const TypeSet& ts = tp->Iface()->typeSet();
  // A null type stands for a set without specific terms. Each callback in this file answers false
  // to it, so such a type parameter fails the check.
  if (ts.allTypes || ts.terms.empty()) return f(nullptr);
  for (const Term& t : ts.terms)
    if (!f(t.type)) return false;
  return true;
}
}  // namespace

// Tries the rules in order: identical types, untyped operands, identical underlying types,
// interfaces, channels, and last type parameters term by term. x is not changed, so callers can
// use this as a plain question; cause may be null.
bool Checker::AssignableTo(Operand& x, Type* T, std::string* cause) {
  // Invalid input counts as assignable so that one mistake does not set off a second error.
  if (x.mode == Mode::Invalid || !IsValidType(T)) return true;
  Type* V = x.type;
  if (Identical(V, T)) return true;
  Type* Vu = V->Underlying();
  Type* Tu = T->Underlying();
  auto* Vp = As<TypeParam>(V);
  auto* Tp = As<TypeParam>(T);
  if (IsUntyped(Vu)) {
    if (Tp != nullptr) {
      return ForEachTerm(Tp, [&](Type* t) {
        if (t == nullptr) return false;
        Constant v;
        std::string e;
        Operand y = x;
        return ImplicitTypeAndValue(y, t, &v, &e) != nullptr;
      });
    }
    // Only the verdict is wanted here, so the converted value and the error word are dropped.
    // Assignment makes the actual conversion through ApplyImplicit.
    Constant v;
    std::string e;
    Operand y = x;
    return ImplicitTypeAndValue(y, T, &v, &e) != nullptr;
  }
  // At least one side must lack a name. With type A []int and type B []int, a []int value goes to
  // B, but an A value needs a conversion. Type parameters are held back for the term checks below.
  if (Identical(Vu, Tu) && (!HasName(V) || !HasName(T)) && Vp == nullptr && Tp == nullptr) return true;
  auto isIfacePtr = [](Type* t) {
    auto* p = As<Pointer>(t);
    return p != nullptr && IsInterface(p->elem);
  };
  if ((As<Interface>(Tu) != nullptr && Tp == nullptr) || isIfacePtr(Tu)) {
    if (Implements(V, T, false, cause)) return true;
    // An ordinary type ends here with the cause Implements gave. A type parameter may still pass
    // term by term, so the cause of this attempt is cleared first.
    if (Vp == nullptr) return false;
    if (cause) cause->clear();
  }
  // An interface value is not assignable to a concrete type even if that type implements the
  // interface. The result stays false, but the cause tells the user that an assertion would help.
  if (auto* Vi = As<Interface>(Vu); Vi != nullptr && Vp == nullptr) {
    if (Implements(T, V, false, nullptr)) {
      if (cause) *cause = "need type assertion";
      return false;
    }
  }
  // A two-way channel may go to a directional one with the same element type, so chan int passes
  // to <-chan int. If both channel types have names, it is refused.
  if (auto* Vc = As<Chan>(Vu); Vc != nullptr && Vc->dir == ChanDir::SendRecv) {
    if (auto* Tc = As<Chan>(Tu); Tc != nullptr && Identical(Vc->elem, Tc->elem)) return !HasName(V) || !HasName(T);
  }
  if (Vp == nullptr && Tp == nullptr) return false;
  // x has to suit each term of T's set, since the type argument could be any of them. A named V
  // skips this walk.
  if (!HasName(V) && Tp != nullptr) {
    return ForEachTerm(Tp, [&](Type* t) {
      if (t == nullptr) return false;
      if (!AssignableTo(x, t, cause)) {
        if (cause) *cause = "cannot assign " + TS(x.type) + " to " + TS(t) + " (in " + TS(Tp) + ")";
        return false;
      }
      return true;
    });
  }
  // The mirror case: x may hold any type of its own set, so a copy of x is given each term's type
  // in turn and has to be assignable to T.
  if (Vp != nullptr && !HasName(T)) {
    return ForEachTerm(Vp, [&](Type* v) {
      if (v == nullptr) return false;
      Operand y = x;
      y.type = v;
      if (!AssignableTo(y, T, cause)) {
        if (cause) *cause = "cannot assign " + TS(v) + " (in " + TS(Vp) + ") to " + TS(T);
        return false;
      }
      return true;
    });
  }
  return false;
}

// Settles x as a single value for a target of type T. A null T means there is no type to match, as
// for _, and an untyped x then takes its default type. Untyped operands are converted before
// AssignableTo is asked, and any failure reports one error and leaves x Invalid.
void Checker::Assignment(Operand& x, Type* T, std::string_view context) {
  SingleValue(x);
  switch (x.mode) {
    case Mode::Invalid: return;
    case Mode::Constant:
    case Mode::Variable:
    case Mode::MapIndex:
    case Mode::Value:
    case Mode::CommaOk: break;
    default:
      Errorf(syntax::NodePos(x.expr), "cannot assign " + OpString(x) + " to " + TS(T) + " in " + std::string(context));
      x.mode = Mode::Invalid;
      return;
  }
  if (IsUntyped(x.type)) {
    Type* target = T;
    // Without a target, or with an interface, the default type is used, so 1 assigned to any
    // becomes int. Type parameters are excluded because each of their terms has to accept the
    // value.
    if (T == nullptr || (IsInterface(T) && !IsTypeParam(T))) {
      // There is no type to infer from nil, so x := nil stops here. With an interface as target,
      // nil carries on.
      if (T == nullptr && static_cast<Basic*>(x.type)->basic == BasicKind::UntypedNil) {
        Errorf(syntax::NodePos(x.expr), "use of untyped nil in " + std::string(context));
        x.mode = Mode::Invalid;
        return;
      }
      target = Default(x.type);
    }
    Constant val;
    std::string err;
    Type* nt = ImplicitTypeAndValue(x, target, &val, &err);
    if (nt == nullptr) {
      std::string msg = "cannot use " + OpString(x) + " as " + TS(target) + " value in " + std::string(context);
      // Just these two error words add a suffix; "other" leaves the message as it stands.
      if (err == "truncated") msg += " (truncated)";
      else if (err == "overflows") msg += " (overflows)";
      Errorf(syntax::NodePos(x.expr), msg);
      x.mode = Mode::Invalid;
      return;
    }
    ApplyImplicit(x, nt, val);
  }
  // This has to come before the return for a null T, or f := g with a generic g would be accepted
  // without instantiation.
  if (auto* sig = UnderAs<Signature>(x.type); sig != nullptr && !sig->typeParams.empty()) {
    Errorf(syntax::NodePos(x.expr), "cannot use generic function " + ExprStr(x.expr) + " without instantiation in " +
                                        std::string(context));
    x.mode = Mode::Invalid;
    return;
  }
  if (T == nullptr) return;
  std::string cause;
  if (!AssignableTo(x, T, &cause)) {
    std::string msg = "cannot use " + OpString(x) + " as " + TS(T) + " value in " + std::string(context);
    if (!cause.empty()) msg += ": " + cause;
    Errorf(syntax::NodePos(x.expr), msg);
    x.mode = Mode::Invalid;
  }
}

// Whatever is assignable is convertible, so that test comes first and the rest adds what only a
// conversion permits. With type parameters the function calls itself for each term and all of them
// must pass. x is not modified, as the terms are tried on copies.
bool Checker::ConvertibleTo(Operand& x, Type* T, std::string* cause) {
  if (AssignableTo(x, T, cause)) return true;
  Type* V = x.type;
  Type* Vu = V->Underlying();
  Type* Tu = T->Underlying();
  auto* Vp = As<TypeParam>(V);
  auto* Tp = As<TypeParam>(T);
  if (IdenticalIgnoreTags(Vu, Tu) && Vp == nullptr && Tp == nullptr) return true;
  // V and T are taken as written, not by underlying type, so this covers pointer types without a
  // name of their own. *A converts to *B when A and B share an underlying type, ignoring struct
  // tags.
  if (auto* vp = As<Pointer>(V)) {
    if (auto* tp = As<Pointer>(T)) {
      if (IdenticalIgnoreTags(vp->elem->Underlying(), tp->elem->Underlying()) && !IsTypeParam(vp->elem) &&
          !IsTypeParam(tp->elem))
        return true;
    }
  }
  auto intOrFloat = [](Type* t) {
    auto* b = As<Basic>(t);
    return b != nullptr && (b->info & (kIsInteger | kIsFloat)) != 0;
  };
  auto complexB = [](Type* t) {
    auto* b = As<Basic>(t);
    return b != nullptr && (b->info & kIsComplex) != 0;
  };
  auto intB = [](Type* t) {
    auto* b = As<Basic>(t);
    return b != nullptr && (b->info & kIsInteger) != 0;
  };
  auto strB = [](Type* t) {
    auto* b = As<Basic>(t);
    return b != nullptr && (b->info & kIsString) != 0;
  };
  // Basic types convert within a class: int to float64 passes, but int to complex128 does not.
  // Strings also accept integers, bytes and runes, and convert back only to the two slice forms.
  if (Vp == nullptr && Tp == nullptr) {
    if (intOrFloat(Vu) && intOrFloat(Tu)) return true;
    if (complexB(Vu) && complexB(Tu)) return true;
    if ((intB(Vu) || IsBytesOrRunes(Vu)) && strB(Tu)) return true;
    if (strB(Vu) && IsBytesOrRunes(Tu)) return true;
    // A []byte converts to [4]byte or *[4]byte. The length is not compared, because a slice's
    // length is not part of its type.
    if (auto* s = As<Slice>(Vu)) {
      if (auto* a = As<Array>(Tu); a != nullptr && Identical(s->elem, a->elem)) return true;
      if (auto* p = As<Pointer>(Tu)) {
        if (auto* a = UnderAs<Array>(p->elem); a != nullptr && Identical(s->elem, a->elem)) return true;
      }
    }
    return false;
  }
  // The new text goes in front of the cause already present, so the message runs from the outer
  // term to the inner reason, one per line.
  auto addCause = [&](const std::string& msg) {
    if (cause == nullptr) return;
    std::string m = msg;
    if (!cause->empty()) m += "\n\t" + *cause;
    *cause = m;
  };
  // Each pairing of terms has to convert, so sets of two and three terms need up to six checks.
  // The first failure ends the walk.
  if (Vp != nullptr && Tp != nullptr) {
    return ForEachTerm(Vp, [&](Type* v) {
      if (v == nullptr) return false;
      Operand y = x;
      y.type = v;
      return ForEachTerm(Tp, [&](Type* t) {
        if (t == nullptr) return false;
        if (!ConvertibleTo(y, t, cause)) {
          addCause("cannot convert " + TS(v) + " (in " + TS(Vp) + ") to type " + TS(t) + " (in " + TS(Tp) + ")");
          return false;
        }
        return true;
      });
    });
  }
  if (Vp != nullptr) {
    return ForEachTerm(Vp, [&](Type* v) {
      if (v == nullptr) return false;
      Operand y = x;
      y.type = v;
      if (!ConvertibleTo(y, T, cause)) {
        addCause("cannot convert " + TS(v) + " (in " + TS(Vp) + ") to type " + TS(T));
        return false;
      }
      return true;
    });
  }
  return ForEachTerm(Tp, [&](Type* t) {
    if (t == nullptr) return false;
    if (!ConvertibleTo(x, t, cause)) {
      addCause("cannot convert " + TS(x.type) + " to type " + TS(t) + " (in " + TS(Tp) + ")");
      return false;
    }
    return true;
  });
}

// Checks T(x). A constant converted to a constant type stays constant and takes the rounded value;
// through a type parameter or ConvertibleTo it turns into an ordinary value.
void Checker::Conversion(Operand& x, Type* T) {
  bool constArg = x.mode == Mode::Constant;
  auto constConvertibleTo = [&](Type* t, Constant* val) {
    auto* b = UnderBasic(t);
    if (b == nullptr || IsTypeParam(t)) return false;
    if (RepresentableConst(x.val, b, val)) return true;
    // An integer constant becomes the string of its code point, so 65 gives "A". Values above
    // 0x10FFFF, surrogates from 0xD800 to 0xDFFF, and values that Uint64Val cannot return all
    // become U+FFFD.
    if (IsInteger(x.type) && (b->info & kIsString)) {
      int32_t cp = 0xFFFD;
      if (auto i = x.val.Uint64Val(); i && *i <= 0x10FFFF && !(*i >= 0xD800 && *i < 0xE000)) cp = int32_t(*i);
      if (val) {
        std::string s;
        govalue::utf8::AppendRune(s, cp);
        *val = Constant::String(s);
      }
      return true;
    }
    return false;
  };
  bool ok = false;
  std::string cause;
  if (constArg && IsConstType(T)) {
    Constant v = x.val;
    ok = constConvertibleTo(T, &v);
    if (ok) x.val = v;
    // int8(200) gets the overflow wording and returns here, ahead of the general message below.
    if (!ok && IsInteger(x.type) && IsInteger(T)) {
      Errorf(syntax::NodePos(x.expr), "constant " + x.val.String() + " overflows " + TS(T));
      x.mode = Mode::Invalid;
      return;
    }
  } else if (constArg && IsTypeParam(T)) {
    auto* tp = static_cast<TypeParam*>(T);
    ok = ForEachTerm(tp, [&](Type* u) {
      if (u == nullptr) {
        cause = TS(T) + " does not contain specific types";
        return false;
      }
      // Byte and rune slices are not constant types, so a string constant is let through before
      // the constant test would reject it.
      if (IsString(x.type) && IsBytesOrRunes(u->Underlying())) return true;
      if (!constConvertibleTo(u, nullptr)) {
        if (IsInteger(x.type) && IsInteger(u))
          cause = "constant " + x.val.String() + " overflows " + TS(u) + " (in " + TS(T) + ")";
        else
          cause = "cannot convert " + OpString(x) + " to type " + TS(u) + " (in " + TS(T) + ")";
        return false;
      }
      return true;
    });
    // The resulting value depends on the type argument, so it cannot stay constant even when all
    // terms accept it. A failure overrides this mode below.
    x.mode = Mode::Value;
  } else if (ConvertibleTo(x, T, &cause)) {
    ok = true;
    x.mode = Mode::Value;
  }
  if (!ok) {
    if (!cause.empty())
      Errorf(syntax::NodePos(x.expr), "cannot convert " + OpString(x) + " to type " + TS(T) + ": " + cause);
    else
      Errorf(syntax::NodePos(x.expr), "cannot convert " + OpString(x) + " to type " + TS(T));
    x.mode = Mode::Invalid;
    return;
  }
  // An untyped operand still needs a type on record. Interfaces, non-constant targets and nil call
  // for the default type, and in string(65) the operand keeps its integer type because 65 itself
  // is no string.
  if (IsUntyped(x.type)) {
    Type* final = T;
    if ((IsInterface(T) && !IsTypeParam(T)) || (constArg && !IsConstType(T)) || x.IsNil()) {
      final = Default(x.type);
    } else if (x.mode == Mode::Constant && IsInteger(x.type) && IsString(T)) {
      final = x.type;
    }
    UpdateExprType(x.expr, final, true);
  }
  x.type = T;
}

// ---- assignments ----

Type* Checker::LhsVar(syntax::Expr* lhs) {
  auto* ident = syntax::As<syntax::Ident>(syntax::Unparen(lhs));
  // The blank identifier takes a value of any type, and null tells the caller that there is
  // nothing to match.
  if (ident != nullptr && ident->name == "_") {
    RecordDef(ident, nullptr);
    return nullptr;
  }
  Var* v = nullptr;
  bool vUsed = false;
  // Evaluating the target may mark the variable as used, but being assigned to is no use. The flag
  // is saved here and put back after Expr, so x = 1 alone leaves x unused.
  if (ident != nullptr) {
    if (auto* w = As<Var>(env.scope->LookupParent(ident->name)); w != nullptr && w->pkg() == pkg) {
      v = w;
      vUsed = v->used;
    }
  }
  Operand x;
  Expr(x, lhs);
  if (v != nullptr) v->used = vUsed;
  if (x.Invalid()) return Typ(BasicKind::Invalid);
  switch (x.mode) {
    case Mode::Variable:
    case Mode::MapIndex: break;
    default: {
      // For m[k].f = v the selector's operand is on record as a map index, which allows a more
      // exact message than the general one.
      if (auto* sel = syntax::As<syntax::SelectorExpr>(x.expr)) {
        auto tv = info->types.find(sel->x);
        if (tv != info->types.end() && tv->second.mode == Mode::MapIndex) {
          Errorf(syntax::NodePos(x.expr), "cannot assign to struct field " + ExprStr(x.expr) + " in map");
          return Typ(BasicKind::Invalid);
        }
      }
      Errorf(syntax::NodePos(x.expr), "cannot assign to " + ExprStr(x.expr) + " (neither addressable nor a map index expression)");
      return Typ(BasicKind::Invalid);
    }
  }
  return x.type;
}

// An invalid target makes x Invalid without another message, since LhsVar has dealt with it. The
// returned type is null for _.
Type* Checker::AssignVar(syntax::Expr* lhs, Var* /*unused*/, Operand& x, std::string_view context) {
  Type* T = LhsVar(lhs);
  if (T != nullptr && !IsValidType(T)) {
    x.mode = Mode::Invalid;
    return T;
  }
  std::string ctx(context);
  if (T == nullptr && ctx == "assignment") ctx = "assignment to _ identifier";
  Assignment(x, T, ctx);
  return T;
}

// rhs must not be empty. The counts are of variables and values, not of expressions: a, b = f()
// with three results reads "2 variables but f returns 3 values".
void Checker::AssignError(std::span<syntax::Expr* const> rhs, int l, int r) {
  std::string vars = Measure(size_t(l), "variable"), vals = Measure(size_t(r), "value");
  syntax::Expr* rhs0 = rhs[0];
  if (rhs.size() == 1) {
    if (auto* call = syntax::As<syntax::CallExpr>(syntax::Unparen(rhs0))) {
      Errorf(syntax::NodePos(rhs0), "assignment mismatch: " + vars + " but " + ExprStr(call->fun) + " returns " + vals);
      return;
    }
  }
  Errorf(syntax::NodePos(rhs0), "assignment mismatch: " + vars + " but " + vals);
}

// Evaluates expressions whose values are not needed, so that errors inside them still come out.
// Null entries are skipped.
void Checker::UseExprs(std::span<syntax::Expr* const> es) {
  for (syntax::Expr* e : es) {
    if (e == nullptr) continue;
    Operand x;
    RawExpr(x, e, nullptr, false);
  }
}

// Does the same for assignment targets that cannot be paired with values. It skips _ and restores
// used flags as LhsVar does.
void Checker::UseLHS(std::span<syntax::Expr* const> es) {
  for (syntax::Expr* e : es) {
    auto* ident = syntax::As<syntax::Ident>(syntax::Unparen(e));
    if (ident != nullptr && ident->name == "_") continue;
    Var* v = nullptr;
    bool vUsed = false;
    if (ident != nullptr)
      if (auto* w = As<Var>(env.scope->LookupParent(ident->name)); w != nullptr && w->pkg() == pkg) {
        v = w;
        vUsed = w->used;
      }
    Operand x;
    RawExpr(x, e, nullptr, false);
    if (v != nullptr) v->used = vUsed;
  }
}

namespace {
// Replaces the recorded type of a comma-ok expression such as m[k] with a pair of value type and
// bool. It runs after the operands were assigned, so rhs holds their settled types.
void RecordCommaOk(Checker* c, syntax::Expr* e, std::vector<Operand>& rhs) {
  Type* t0 = rhs[0].type;
  Type* t1 = rhs[1].type;
  if (IsUntyped(t1)) t1 = Typ(BasicKind::Bool);
  // Each layer of parentheses has its own record, so for (m[k]) both the outer and the inner
  // expression receive the pair.
  for (syntax::Expr* x = e;;) {
    auto it = c->info->types.find(x);
    if (it != c->info->types.end()) {
      auto* v0 = c->heap.New<Var>(DeclPos{}, c->pkg, "", t0);
      auto* v1 = c->heap.New<Var>(DeclPos{}, c->pkg, "", t1);
      it->second.type = c->heap.New<Tuple>(std::vector<Var*>{v0, v1});
    }
    auto* p = syntax::As<syntax::ParenExpr>(x);
    if (p == nullptr) break;
    x = p->x;
  }
}

}  // namespace

// Initialises variables from expressions; a valid returnPos means a return statement, which
// changes the wording of errors. Equal lists are paired one by one, unequal lists are a mismatch,
// and a single expression goes through MultiExpr because it may yield several values.
void Checker::InitVars(std::vector<Var*>& lhs, std::span<syntax::Expr* const> orig, Pos returnPos) {
  bool isReturn = syntax::IsValid(returnPos);
  std::string context = isReturn ? "return statement" : "assignment";
  size_t l = lhs.size(), r = orig.size();
  // A lone call is kept off the pairwise path even for one variable, since the number of its
  // results is known only after evaluation.
  bool isCall = r == 1 && syntax::As<syntax::CallExpr>(syntax::Unparen(orig[0])) != nullptr;
  auto returnError = [&](std::vector<Operand>& rhs) {
    size_t rl = rhs.size();
    std::string q = "not enough";
    // The error points at the first surplus value, else at the last value given, or at the return
    // itself when there is none. Three values for two results mark the third.
    Pos at = returnPos;
    if (rl > l) {
      at = syntax::NodePos(rhs[l].expr);
      q = "too many";
    } else if (rl > 0) {
      at = syntax::NodePos(rhs[rl - 1].expr);
    }
    std::vector<Type*> have, want;
    for (auto& o : rhs) have.push_back(o.type);
    for (Var* v : lhs) want.push_back(v->type());
    Errorf(at, q + " return values\n\thave " + TypesSummary(this, have, false) + "\n\twant " + TypesSummary(this, want, false));
  };
  if (l == r && !isCall) {
    for (size_t i = 0; i < l; i++) {
      Operand x;
      Expr(x, orig[i], lhs[i]->type());
      InitVar(lhs[i], x, context);
    }
    return;
  }
  if (r != 1) {
    // Each value is evaluated for its own errors, and the count is reported only if none failed.
    bool okRhs = true;
    std::vector<Operand> rhs;
    for (syntax::Expr* e : orig) {
      Operand x;
      RawExpr(x, e, nullptr, false);
      if (x.Invalid()) okRhs = false;
      rhs.push_back(x);
    }
    if (okRhs) {
      if (isReturn) returnError(rhs);
      else AssignError(orig, int(l), int(r));
    }
    // Variables without a declared type would otherwise keep a null type, which later uses would
    // trip over.
    for (Var* v : lhs)
      if (v->type() == nullptr) v->SetType(Typ(BasicKind::Invalid));
    return;
  }
  std::vector<Operand> rhs;
  // The comma-ok form is asked for only with two variables outside a return, so a two-result
  // function cannot return m[k] alone.
  bool commaOk = MultiExpr(rhs, orig[0], l == 2 && !isReturn);
  if (l == rhs.size()) {
    for (size_t i = 0; i < l; i++) InitVar(lhs[i], rhs[i], context);
    if (commaOk && !rhs[0].Invalid() && !rhs[1].Invalid()) RecordCommaOk(this, orig[0], rhs);
    return;
  }
  if (!rhs.empty() && !rhs[0].Invalid()) {
    if (isReturn) returnError(rhs);
    else AssignError(orig, int(l), int(rhs.size()));
  }
  for (Var* v : lhs)
    if (v->type() == nullptr) v->SetType(Typ(BasicKind::Invalid));
}

// Works like InitVars, but on existing targets. Each target is checked before its value, so that
// its type can be handed to Expr.
void Checker::AssignVars(std::span<syntax::Expr* const> lhs, std::span<syntax::Expr* const> orig) {
  size_t l = lhs.size(), r = orig.size();
  bool isCall = r == 1 && syntax::As<syntax::CallExpr>(syntax::Unparen(orig[0])) != nullptr;
  if (l == r && !isCall) {
    for (size_t i = 0; i < l; i++) {
      Type* T = LhsVar(lhs[i]);
      Operand x;
      // The target has failed already, so the value is evaluated only for errors of its own.
      if (T != nullptr && !IsValidType(T)) {
        RawExpr(x, orig[i], nullptr, false);
        continue;
      }
      Expr(x, orig[i], T);
      Assignment(x, T, T == nullptr ? "assignment to _ identifier" : "assignment");
    }
    return;
  }
  if (r != 1) {
    UseLHS(lhs);
    bool ok = true;
    for (syntax::Expr* e : orig) {
      Operand x;
      RawExpr(x, e, nullptr, false);
      if (x.Invalid()) ok = false;
    }
    if (ok) AssignError(orig, int(l), int(r));
    return;
  }
  std::vector<Operand> rhs;
  bool commaOk = MultiExpr(rhs, orig[0], l == 2);
  if (l == rhs.size()) {
    for (size_t i = 0; i < l; i++) AssignVar(lhs[i], nullptr, rhs[i], "assignment");
    if (commaOk && !rhs[0].Invalid() && !rhs[1].Invalid()) RecordCommaOk(this, orig[0], rhs);
    return;
  }
  if (!rhs.empty() && !rhs[0].Invalid()) AssignError(orig, int(l), int(rhs.size()));
  UseLHS(lhs);
}

// Sorts the names left of := into variables this scope already has, which are reused, and new
// ones. InitVars runs before the new ones enter the scope, so in x := x + 1 the right-hand x is
// still the outer variable.
void Checker::ShortVarDecl(Pos pos, std::span<syntax::Expr* const> lhs, std::span<syntax::Expr* const> rhs) {
  Scope* scope = env.scope;
  std::map<std::string, bool> seen;
  std::vector<Var*> lhsVars(lhs.size(), nullptr);
  std::vector<std::pair<syntax::Ident*, Var*>> newVars;
  bool hasErr = false;
  for (size_t i = 0; i < lhs.size(); i++) {
    auto* ident = syntax::As<syntax::Ident>(lhs[i]);
    if (ident == nullptr) {
      syntax::Expr* one[] = {lhs[i]};
      UseLHS(one);
      Errorf(syntax::NodePos(lhs[i]), "non-name " + ExprStr(lhs[i]) + " on left side of :=");
      hasErr = true;
      continue;
    }
    std::string name(ident->name);
    // _ may appear several times, so only real names are tracked for repeats.
    if (name != "_") {
      if (seen[name]) {
        Errorf(ident->name_pos, name + " repeated on left side of :=");
        hasErr = true;
        continue;
      }
      seen[name] = true;
    }
    if (Object* alt = scope->Lookup(name)) {
      RecordUse(ident, alt);
      if (auto* v = As<Var>(alt)) lhsVars[i] = v;
      else {
        Errorf(ident->name_pos, "cannot assign to " + ExprStr(lhs[i]));
        hasErr = true;
      }
      continue;
    }
    auto* obj = heap.New<Var>(DeclPos{env.file, ident->name_pos}, pkg, name, nullptr);
    varLevel[obj] = env.funcLevel;
    lhsVars[i] = obj;
    if (name != "_") newVars.emplace_back(ident, obj);
    RecordDef(ident, obj);
  }
  // Names that failed left a null slot. A placeholder fills it, because InitVars compares the list
  // lengths and dereferences its entries.
  for (size_t i = 0; i < lhsVars.size(); i++)
    if (lhsVars[i] == nullptr) lhsVars[i] = heap.New<Var>(DeclPos{env.file, syntax::NodePos(lhs[i])}, pkg, "_", nullptr);
  InitVars(lhsVars, rhs, syntax::kNoPos);
  // _ is not counted as new, so _ := 1 is reported here. After an earlier error on the left side
  // the complaint is dropped.
  if (newVars.empty() && !hasErr) {
    SoftErrorf(pos, "no new variables on left side of :=");
    return;
  }
  for (auto& [id, v] : newVars) {
    scope->Insert(v);
    v->SetParent(scope);
  }
}

}  // namespace gointerp::types
