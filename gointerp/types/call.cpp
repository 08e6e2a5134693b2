// Calls, conversions written as calls, argument passing, selectors and explicit function instantiation.
#include "gointerp/types/checker.h"

namespace gointerp::types {

// Builds the "have" and "want" lists of argument count errors. An untyped constant 1 and a string
// variable give "(number, string)"; parameters int and []string of a variadic function give "(int,
// ...string)".
std::string TypesSummary(Checker* c, const std::vector<Type*>& list, bool variadic) {
  std::string res = "(";
  for (size_t i = 0; i < list.size(); i++) {
    if (i > 0) res += ", ";
    Type* t = list[i];
    std::string s;
    // A missing or invalid type still takes a slot, so the list keeps one entry per argument.
    if (t == nullptr || !IsValidType(t)) {
      s = "unknown type";
    } else if (IsUntyped(t)) {
      if (IsNumeric(t)) {
        s = "number";
      } else {
        s = static_cast<Basic*>(t)->name;
        // Drops the prefix, so "untyped nil" prints as "nil".
        if (s.rfind("untyped ", 0) == 0) s = s.substr(8);
      }
    } else if (variadic && i + 1 == list.size()) {
      // If the last type is not a slice, s stays empty and the plain type string below is used.
      if (auto* sl = As<Slice>(t)) s = "..." + c->TS(sl->elem);
    }
    if (s.empty()) s = c->TS(t);
    res += s;
  }
  return res + ")";
}

// Resolves the callee first, because its mode decides what the syntax means: a type makes it a
// conversion, a built-in goes to Builtin, and the rest must have a signature. For a function,
// explicit type arguments are checked, then the arguments are evaluated, and Arguments matches
// them and hands back the signature whose results become x.
void Checker::CallExpr(Operand& x, syntax::CallExpr* call) {
  std::vector<syntax::Expr*> xlist;
  syntax::Expr* fun = call->fun;
  bool isIndexed = false;
  if (auto* ix = syntax::As<syntax::IndexExpr>(fun)) {
    bool isFuncInst = false;
    IndexExpr(x, ix, &isFuncInst);
    if (isFuncInst) {
      // The index is a type argument here, as in f[int](v). It is resolved later, once the callee
      // is known to have a signature.
      xlist.push_back(ix->index);
      isIndexed = true;
    } else if (x.mode == Mode::TypeExpr || x.mode == Mode::Invalid) {
      // conversion or error: handled below
    }
    // Covers fs[0](v) and List[int](v). A function instantiation is left out because its final
    // signature is known only after Arguments has run.
    if (!isFuncInst && x.mode != Mode::Invalid) RecordTypeAndValue(fun, x.mode, x.type, x.val);
  } else if (auto* il = syntax::As<syntax::IndexListExpr>(fun)) {
    ExprOrType(x, il->x, true);
    if (x.mode == Mode::TypeExpr) {
      // For a generic type such as Pair[int, string], the whole indexed expression is resolved
      // again as a type, replacing the bare Pair.
      x.type = TypExpr(fun);
      x.expr = fun;
    } else if (x.mode != Mode::Invalid) {
      for (syntax::Expr* e : il->indices) xlist.push_back(e);
      isIndexed = true;
    }
  } else {
    ExprOrType(x, fun, true);
  }
  switch (x.mode) {
    case Mode::Invalid:
      UseExprs(call->args);
      x.mode = Mode::Invalid;
      x.expr = call;
      return;
    case Mode::TypeExpr: {
      if (auto* n = As<Named>(x.type); n != nullptr && n->IsGeneric()) {
        Errorf(syntax::NodePos(fun), "cannot use generic type " + TS(x.type) + " without instantiation");
        x.mode = Mode::Invalid;
        return;
      }
      Type* T = x.type;
      // Set before the argument count is looked at, so the paths for zero or several arguments
      // leave x invalid without doing it themselves.
      x.mode = Mode::Invalid;
      size_t n = call->args.size();
      if (n == 0) {
        Errorf(call->rparen, "missing argument in conversion to " + TS(T));
      } else if (n == 1) {
        Expr(x, call->args[0]);
        if (!x.Invalid()) {
          if (syntax::IsValid(call->ellipsis)) {
            Errorf(syntax::NodePos(call->args[0]), "invalid use of ... in conversion to " + TS(T));
            x.mode = Mode::Invalid;
          } else if (auto* it = UnderAs<Interface>(T); it != nullptr && !IsTypeParam(T) && !it->IsMethodSet()) {
            // An interface such as interface{ ~int } can serve only as a constraint, so no value
            // can be converted to it. Type parameters are let through by the condition above,
            // since T(v) is legal in a generic body.
            Errorf(syntax::NodePos(call), "cannot use interface " + TS(T) +
                                              " in conversion (contains specific type constraints or is comparable)");
            x.mode = Mode::Invalid;
          } else {
            Conversion(x, T);
          }
        }
      } else {
        UseExprs(call->args);
        Errorf(syntax::NodePos(call->args[n - 1]), "too many arguments in conversion to " + TS(T));
      }
      x.expr = call;
      return;
    }
    case Mode::Builtin: {
      // Copied out first because x is also the operand Builtin works on.
      BuiltinId id = x.builtin;
      Builtin(x, call, id);
      x.expr = call;
      // A constant result such as len("abc") does not count as a call. This matters because Go
      // treats len of an array as constant only when its operand has no calls or receives.
      if (x.mode != Mode::Invalid && x.mode != Mode::Constant) env.hasCallOrRecv = true;
      return;
    }
    default:
      break;
  }
  // Going through the core type lets values of a named function type, or of a type parameter
  // constrained to one function type, be called.
  auto* sig = As<Signature>(CoreType(x.type));
  if (sig == nullptr) {
    Errorf(syntax::NodePos(x.expr), std::string(kInvalidOp) + "cannot call non-function " + OpString(x));
    UseExprs(call->args);
    x.mode = Mode::Invalid;
    x.expr = call;
    return;
  }
  bool wasGeneric = !sig->typeParams.empty();
  std::vector<Type*> targs;
  if (isIndexed) {
    for (syntax::Expr* e : xlist) {
      Type* t = VarType(e);
      // One bad type argument gives up on the call, as the signature could not be instantiated
      // with it.
      if (!IsValidType(t)) {
        UseExprs(call->args);
        x.mode = Mode::Invalid;
        x.expr = call;
        return;
      }
      targs.push_back(t);
    }
    // Fewer type arguments than parameters are fine, since Arguments infers the rest. With too
    // many, the error points at the first surplus one: for f[int, string] and one type parameter
    // that is xlist[1].
    if (targs.size() > sig->typeParams.size()) {
      Errorf(syntax::NodePos(xlist[sig->typeParams.size()]),
             "got " + std::to_string(targs.size()) + " type arguments but " + ExprStr(x.expr) + " has " +
                 std::to_string(sig->typeParams.size()) + " type parameters");
      UseExprs(call->args);
      x.mode = Mode::Invalid;
      x.expr = call;
      return;
    }
    if (!wasGeneric) {
      Errorf(syntax::NodePos(fun), std::string(kInvalidOp) + "cannot index " + OpString(x));
    }
  }
  // Evaluate arguments.
  std::vector<Operand> args;
  // A generic function passed as an argument is instantiated from its parameter's type.
  auto mayBeGenericFunc = [](syntax::Expr* a) {
    // Parentheses are ignored, so (f) counts like f. Only these four forms can name a generic
    // function; other expressions are evaluated without allowing a generic result.
    a = syntax::Unparen(a);
    return a->kind == syntax::NodeKind::Ident || a->kind == syntax::NodeKind::SelectorExpr ||
           a->kind == syntax::NodeKind::IndexExpr || a->kind == syntax::NodeKind::IndexListExpr;
  };
  // A lone argument may be a call with several results, as in f(g()), which MultiExpr spreads over
  // several operands. With two or more arguments each must be a single value, so the loop checks
  // them one by one.
  if (call->args.size() == 1 && !mayBeGenericFunc(call->args[0])) {
    MultiExpr(args, call->args[0], false);
  } else {
    for (syntax::Expr* a : call->args) {
      Operand o;
      RawExpr(o, a, nullptr, mayBeGenericFunc(a));
      // The mask has one bit per Mode ordinal: NoValue is 1, Builtin 2 and TypeExpr 3, giving 2 +
      // 4 + 8 = 14. Reordering Mode is harmless here, but it needs to stay below 32 entries.
      Exclude(o, (1u << unsigned(Mode::NoValue)) | (1u << unsigned(Mode::Builtin)) | (1u << unsigned(Mode::TypeExpr)));
      SingleValue(o);
      // As an argument, m[k] or a receive yields just its value, so the comma-ok form is dropped.
      if (o.mode == Mode::MapIndex || o.mode == Mode::CommaOk) o.mode = Mode::Value;
      args.push_back(o);
    }
  }
  // Starts as the declared signature, so rsig is usable even when Arguments stops early.
  Signature* rsig = sig;
  Arguments(call, sig, targs, args, &rsig);
  // Inference has fixed the type arguments, so the callee is recorded with its instantiated
  // signature in place of the generic one.
  if (wasGeneric && rsig->typeParams.empty()) {
    RecordTypeAndValue(call->fun, Mode::Value, rsig, {});
  }
  // No results give NoValue, one gives its own type, and two or more give the result tuple as the
  // type, which a caller can then unpack.
  size_t nres = rsig->results->vars.size();
  if (nres == 0) {
    x.mode = Mode::NoValue;
    x.type = nullptr;
  } else if (nres == 1) {
    x.mode = Mode::Value;
    x.type = rsig->results->vars[0]->type();
  } else {
    x.mode = Mode::Value;
    x.type = rsig->results;
  }
  x.expr = call;
  env.hasCallOrRecv = true;
  // The signature is still generic when an argument was bad or inference failed. Its result type
  // could then mention unbound type parameters, so x is made invalid to stop follow-on errors.
  if (x.mode == Mode::Value && !rsig->typeParams.empty()) x.mode = Mode::Invalid;
}

// Checks in a fixed order: use of "...", argument count, type inference, then assignment to each
// parameter. The count must come before the last two because they pair arguments and parameters by
// index. rsigOut gets the instantiated signature once inference succeeds and the declared one
// otherwise.
void Checker::Arguments(syntax::CallExpr* call, Signature* sig, std::vector<Type*>& targs, std::vector<Operand>& args,
                        Signature** rsigOut) {
  *rsigOut = sig;
  // One invalid argument also skips inference, so a generic signature stays generic and CallExpr
  // invalidates the result.
  for (Operand& a : args)
    if (a.Invalid()) {
      // Still check what can be checked, but report nothing about counts.
      if (!sig->typeParams.empty()) *rsigOut = sig;
      return;
    }
  size_t nargs = args.size();
  size_t npars = sig->params->vars.size();
  bool ddd = syntax::IsValid(call->ellipsis);
  std::vector<Var*> sigParams = sig->params->vars;
  bool adjusted = false;
  if (sig->variadic) {
    if (ddd) {
      // In f(g()...) the "..." applies to one slice, so a g with several results cannot be used.
      if (call->args.size() == 1 && nargs > 1) {
        Errorf(call->ellipsis, "cannot use ... with " + std::to_string(nargs) + "-valued " + ExprStr(call->args[0]));
        return;
      }
    } else {
      // npars includes the variadic parameter, so this asks whether the fixed ones are covered.
      // For f(a int, b ...string) with 3 arguments, npars is 2 and 4 >= 2 holds; vars grows from
      // [a] to a plus two string parameters, and npars becomes 3. With just one argument, vars
      // stays [a] and npars becomes 1.
      if (nargs + 1 >= npars) {
        std::vector<Var*> vars(sig->params->vars.begin(), sig->params->vars.end() - 1);
        Var* last = sig->params->vars[npars - 1];
        // Relies on the last parameter of a variadic signature having a slice type.
        Type* elem = static_cast<Slice*>(last->type())->elem;
        while (vars.size() < nargs) {
          auto* v = heap.New<Var>(last->pos(), last->pkg(), last->name(), elem);
          v->isParam = true;
          vars.push_back(v);
        }
        sigParams = vars;
        adjusted = true;
        npars = nargs;
      } else {
        // Even the fixed parameters are not covered. Without the variadic one, npars is still
        // larger than nargs, so the count check below reports "not enough".
        npars--;
      }
    }
  } else if (ddd) {
    Errorf(call->ellipsis, "cannot use ... in call to non-variadic " + ExprStr(call->fun));
    return;
  }
  // Surplus arguments are reported at the first extra one, missing ones at the closing
  // parenthesis, where they would have been written.
  if (nargs != npars) {
    Pos at;
    std::string q;
    if (nargs > npars) {
      at = syntax::NodePos(args[npars].expr);
      q = "too many";
    } else {
      at = call->rparen;
      q = "not enough";
    }
    std::vector<Type*> have, want;
    for (auto& a : args) have.push_back(a.type);
    // Uses the declared parameters, not the expanded sigParams, so the variadic one prints once as
    // "...T".
    for (Var* v : sig->params->vars) want.push_back(v->type());
    Errorf(at, q + " arguments in call to " + ExprStr(call->fun) + "\n\thave " + TypesSummary(this, have, false) +
                   "\n\twant " + TypesSummary(this, want, sig->variadic));
    return;
  }
  if (!sig->typeParams.empty()) {
    // Built from the expanded list, so each variadic argument takes part in inference against the
    // element type.
    auto* params = heap.New<Tuple>(sigParams);
    inferFun = call->fun;
    if (!Infer(syntax::NodePos(call), sig->typeParams, targs, params, args, true)) {
      return;
    }
    Signature* inst = InstantiateSignature(sig, targs, syntax::NodePos(call), true);
    RecordInstance(call->fun, targs, inst);
    *rsigOut = inst;
    // The instance still has one slice parameter at the end, which does not line up with the
    // expanded list. For f[T any](xs ...T) called as f(1, 2), inst has one []int while sigParams
    // has two T, so each T is substituted separately to give two int.
    if (adjusted) {
      std::vector<Var*> nv;
      for (Var* v : sigParams) {
        auto* w = heap.New<Var>(v->pos(), v->pkg(), v->name(), Subst(v->type(), sig->typeParams, targs));
        w->isParam = true;
        nv.push_back(w);
      }
      sigParams = nv;
    } else {
      sigParams = inst->params->vars;
    }
  }
  std::string context = "argument to " + ExprStr(call->fun);
  for (size_t i = 0; i < args.size(); i++) {
    // An argument that is itself a generic function takes its type arguments from the parameter:
    // passing id[T any](T) T to a func(int) int parameter sets T to int. If that fails, the
    // assignment check is skipped for this argument alone.
    if (auto* gs = As<Signature>(args[i].type); gs != nullptr && !gs->typeParams.empty() && args[i].mode == Mode::Value)
      if (!ReverseInfer(args[i], sigParams[i]->type())) continue;
    Assignment(args[i], sigParams[i]->type(), context);
  }
}

// Instantiates a generic function that is indexed with type arguments, as in f[int]. No call
// arguments are available here, so a partial list has to be completed from the constraints.
void Checker::FuncInst(Operand& x, syntax::Expr* e, std::span<syntax::Expr* const> targExprs, bool infer) {
  (void)infer;
  auto* sig = As<Signature>(x.type);
  if (sig == nullptr || sig->typeParams.empty()) {
    Errorf(syntax::NodePos(e), std::string(kInvalidOp) + "cannot index " + OpString(x));
    x.mode = Mode::Invalid;
    return;
  }
  std::vector<Type*> targs;
  for (syntax::Expr* t : targExprs) {
    Type* ty = VarType(t);
    if (!IsValidType(ty)) {
      x.mode = Mode::Invalid;
      return;
    }
    targs.push_back(ty);
  }
  size_t got = targs.size(), want = sig->typeParams.size();
  if (got > want) {
    // targExprs[want] is the first surplus type argument; the index is in range because got is
    // larger than want.
    Errorf(syntax::NodePos(targExprs[want]), "got " + std::to_string(got) + " type arguments but " +
                                                 ExprStr(x.expr) + " has " + std::to_string(want) + " type parameters");
    x.mode = Mode::Invalid;
    return;
  }
  if (got < want) {
    // Infer the rest from the constraints alone.
    std::vector<Operand> none;
    // With no parameters or arguments, the constraints are the sole source: for f[S ~[]E, E any],
    // writing f[[]int] lets E follow as int.
    auto* empty = heap.New<Tuple>(std::vector<Var*>{});
    inferFun = e;
    if (!Infer(syntax::NodePos(e), sig->typeParams, targs, empty, none, true)) {
      x.mode = Mode::Invalid;
      return;
    }
  }
  Signature* inst = InstantiateSignature(sig, targs, syntax::NodePos(e), true);
  // Recorded after inference, so the instance holds the full list of type arguments and not just
  // the written ones.
  RecordInstance(e, targs, inst);
  x.type = inst;
  x.mode = Mode::Value;
  x.expr = e;
}

// Tries a package member first, then evaluates the left side and looks up a field or method on its
// type. Successful selections on a type or value are recorded before x is overwritten, because the
// Selection needs the receiver type that x still holds.
void Checker::Selector(Operand& x, syntax::SelectorExpr* e, Named* def, bool wantType) {
  (void)def;
  std::string sel(e->sel->name);
  x.mode = Mode::Invalid;
  x.type = Typ(BasicKind::Invalid);
  // Package names are handled before ExprOrType because they are not values. A local variable that
  // shadows the import is not a PkgName and falls through to ordinary selection.
  if (auto* ident = syntax::As<syntax::Ident>(e->x)) {
    Object* obj = env.scope->LookupParent(ident->name);
    if (auto* pn = As<PkgName>(obj)) {
      RecordUse(ident, pn);
      // Marked before the member lookup, so a misspelled member still counts as a use of the
      // import.
      pn->used = true;
      Package* ipkg = pn->imported;
      Object* exp = ipkg->scope()->Lookup(sel);
      if (exp == nullptr) {
        Errorf(e->sel->name_pos, "undefined: " + ExprStr(e));
        x.expr = e;
        return;
      }
      // Reported, but the object is still used, so later checks work with its real type.
      if (!exp->Exported()) Errorf(e->sel->name_pos, "name " + sel + " not exported by package " + ipkg->name());
      RecordUse(e->sel, exp);
      switch (exp->kind()) {
        case ObjKind::Const:
          x.mode = Mode::Constant;
          x.type = exp->type();
          x.val = static_cast<Const*>(exp)->val;
          break;
        case ObjKind::TypeName:
          x.mode = Mode::TypeExpr;
          x.type = exp->type();
          break;
        case ObjKind::Var:
          x.mode = Mode::Variable;
          x.type = exp->type();
          break;
        case ObjKind::Func:
          x.mode = Mode::Value;
          x.type = exp->type();
          break;
        case ObjKind::Builtin:
          x.mode = Mode::Builtin;
          x.builtin = static_cast<types::Builtin*>(exp)->id;
          break;
        // Other kinds of object leave x with the invalid mode set at the top.
        default:
          break;
      }
      x.expr = e;
      return;
    }
  }
  ExprOrType(x, e->x, false);
  switch (x.mode) {
    case Mode::Builtin:
      Errorf(e->sel->name_pos, "cannot select on " + OpString(x));
      x.mode = Mode::Invalid;
      x.expr = e;
      return;
    case Mode::Invalid:
      x.expr = e;
      return;
    default:
      break;
  }
  // Past the package case, the selector can only name a field or method, which is never a type.
  if (wantType) {
    Errorf(e->sel->name_pos, ExprStr(e) + " is not a type");
    x.mode = Mode::Invalid;
    x.expr = e;
    return;
  }
  // Pointer methods can be selected on an addressable value, because its address can be taken;
  // hence the test for Variable.
  auto r = Lookup(x.type, x.mode == Mode::Variable, pkg, sel);
  if (r.obj == nullptr) {
    x.mode = Mode::Invalid;
    // An invalid base type makes x invalid without another message.
    if (!IsValidType(x.type->Underlying())) {
      x.expr = e;
      return;
    }
    if (r.ambiguous) {
      Errorf(e->sel->name_pos, "ambiguous selector " + ExprStr(e->x) + "." + sel);
    } else if (r.needPtr) {
      Errorf(e->sel->name_pos, "cannot call pointer method " + sel + " on " + TS(x.type));
    } else {
      std::string why;
      if (auto* p = As<Pointer>(x.type); p != nullptr && IsInterface(p->elem)) {
        why = "type " + TS(x.type) + " is pointer to interface, not interface";
      } else if (auto* p = As<Pointer>(x.type); p != nullptr && IsTypeParam(p->elem)) {
        why = "type " + TS(x.type) + " is pointer to type parameter, not type parameter";
      } else {
        why = "type " + TS(x.type) + " has no field or method " + sel;
        // A field or method with different capitalization.
        std::string lower = sel, upper = sel;
        if (!lower.empty()) {
          lower[0] = char(std::tolower(static_cast<unsigned char>(lower[0])));
          upper[0] = char(std::toupper(static_cast<unsigned char>(upper[0])));
        }
        std::string alt = IsExportedName(sel) ? lower : upper;
        // The first letter's case is flipped, so "name" tries "Name" and the reverse. For "_x"
        // nothing changes, and the second lookup is skipped.
        if (alt != sel) {
          // Addressable is passed as true so that pointer methods can also be suggested.
          auto r2 = Lookup(x.type, true, pkg, alt);
          if (r2.obj != nullptr) {
            const char* what = As<Var>(r2.obj) ? "field" : "method";
            why += ", but does have " + std::string(what) + " " + alt;
          }
        }
      }
      Errorf(e->sel->name_pos, ExprStr(e->x) + "." + sel + " undefined (" + why + ")");
    }
    x.expr = e;
    return;
  }
  // The method may be used before its declaration has been processed, so its type is resolved on
  // demand.
  if (auto* m = As<Func>(r.obj); m != nullptr && m->type() == nullptr) ObjDecl(m);
  if (x.mode == Mode::TypeExpr) {
    auto* m = As<Func>(r.obj);
    if (m == nullptr) {
      Errorf(e->sel->name_pos, ExprStr(e->x) + "." + sel + " undefined (type " + TS(x.type) + " has no method " + sel + ")");
      x.mode = Mode::Invalid;
      x.expr = e;
      return;
    }
    Signature* sig = m->sig();
    // Still no signature after ObjDecl means the method is being declared right now and refers to
    // itself.
    if (sig == nullptr) {
      Errorf(syntax::NodePos(e), "illegal cycle in method declaration");
      x.mode = Mode::Invalid;
      x.expr = e;
      return;
    }
    std::vector<Var*> params = sig->params->vars;
    std::string name;
    // Go parameters are either all named or all unnamed, so the added receiver gets a name just
    // when the others have one, with "_" if the method's receiver has none.
    if (!params.empty() && !params[0]->name().empty()) {
      name = sig->recv != nullptr ? sig->recv->name() : "";
      if (name.empty()) name = "_";
    }
    auto* rv = heap.New<Var>(DeclPos{}, pkg, name, x.type);
    rv->isParam = true;
    // The receiver goes first: for func (p Point) Add(q Point) Point, the expression Point.Add has
    // type func(p, q Point) Point. A variadic parameter stays last.
    params.insert(params.begin(), rv);
    auto* fsig = heap.New<Signature>(nullptr, heap.New<Tuple>(params), sig->results, sig->variadic);
    Selection s{SelectionKind::MethodExpr, x.type, m, r.index, r.indirect, fsig};
    RecordSelection(e, s);
    x.mode = Mode::Value;
    x.type = fsig;
    AddDeclDep(m);
  } else if (auto* f = As<Var>(r.obj)) {
    Selection s{SelectionKind::FieldVal, x.type, f, r.index, r.indirect, f->type()};
    RecordSelection(e, s);
    // A field is addressable when its struct is, or when a pointer was followed. So f().x is a
    // variable if f returns a pointer, but a plain value if it returns a struct.
    x.mode = (x.mode == Mode::Variable || r.indirect) ? Mode::Variable : Mode::Value;
    x.type = f->type();
  } else if (auto* m = As<Func>(r.obj)) {
    Signature* sig = m->sig();
    // The receiver is already bound in a method value, so the new signature has none.
    auto* msig = heap.New<Signature>(nullptr, sig->params, sig->results, sig->variadic);
    msig->typeParams = sig->typeParams;
    Selection s{SelectionKind::MethodVal, x.type, m, r.index, r.indirect, msig};
    RecordSelection(e, s);
    // A pointer method on an addressable value takes its address.
    if (m->hasPtrRecv && !r.indirect && As<Pointer>(x.type) == nullptr) {
      syntax::Expr* root = e->x;
      // Walks from v.a.b back to v while the fields are stored by value, since the address of the
      // field then points into v. It stops at a pointer, because the address then lies in the
      // pointee and not in the variable. The selections it reads were recorded when e->x was
      // evaluated above.
      while (true) {
        root = syntax::Unparen(root);
        if (auto* s2 = syntax::As<syntax::SelectorExpr>(root)) {
          auto it = info->selections.find(s2);
          if (it != info->selections.end() && it->second.kind == SelectionKind::FieldVal && !it->second.indirect &&
              As<Pointer>(it->second.recv) == nullptr) {
            root = s2->x;
            continue;
          }
        }
        break;
      }
      if (auto* id = syntax::As<syntax::Ident>(root))
        if (auto* v = As<Var>(info->ObjectOf(id))) v->addressTaken = true;
    }
    x.mode = Mode::Value;
    x.type = msig;
    AddDeclDep(m);
  }
  x.expr = e;
}

}  // namespace gointerp::types
