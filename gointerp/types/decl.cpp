// Declarations: constants, variables, types (incl. generic and alias types), functions and methods.
#include <algorithm>
#include <atomic>
#include <set>

#include "gointerp/types/checker.h"

namespace gointerp::types {

// Checks constant, variable, type and function declarations and writes the results into their
// objects: a type for each, and a value for constants. Initializers are evaluated into an operand,
// which is then fitted to the declared type or supplies the missing one. A defined type is
// published on its object before its right-hand side is checked, so it can refer to itself; if its
// underlying type cannot be found yet, it waits in pendingUnder until a later declaration settles
// it or a final pass reports a cycle. Methods are attached once their base type has been
// processed, and function bodies are queued to run later in a fresh environment. Local
// declarations go through the same routines, and the order in which they enter names into the
// scope gives Go's visibility rules.
void ResolveInstanceUnderlying(Named* n);  // subst.cpp

void Checker::ConstDecl(Const* obj, syntax::Expr* typ, syntax::Expr* init, bool inherited) {
  // An inherited initializer's errors are reported at the constant being declared.
  Pos savedErrpos = env.errpos;
  if (inherited) env.errpos = obj->pos().pos;
  // The guard puts errpos back on every way out, including the early return for an invalid
  // constant type.
  struct Restore {
    Env& e;
    Pos p;
    ~Restore() { e.errpos = p; }
  } restore{env, savedErrpos};
  if (typ != nullptr) {
    Type* t = TypExpr(typ);
    if (!IsConstType(t)) {
      // A type that is already invalid gets no second message here; the object just becomes
      // invalid as well.
      if (UnderBasic(t) == nullptr || UnderBasic(t)->basic != BasicKind::Invalid)
        Errorf(syntax::NodePos(typ), "invalid constant type " + TS(t));
      obj->SetType(Typ(BasicKind::Invalid));
      return;
    }
    obj->SetType(t);
  }
  Operand x;
  if (init != nullptr) Expr(x, init);
  InitConst(obj, x);
}

// An invalid operand or an invalid declared type ends quietly, but an object without a type is
// still marked invalid, so later uses do not meet a null type. The value is stored last, and only
// if the assignment check leaves the operand valid.
void Checker::InitConst(Const* lhs, Operand& x) {
  if (x.Invalid() || (lhs->type() != nullptr && UnderBasic(lhs->type()) &&
                      UnderBasic(lhs->type())->basic == BasicKind::Invalid)) {
    if (lhs->type() == nullptr) lhs->SetType(Typ(BasicKind::Invalid));
    return;
  }
  if (x.mode != Mode::Constant) {
    Errorf(syntax::NodePos(x.expr), OpString(x) + " is not constant");
    if (lhs->type() == nullptr) lhs->SetType(Typ(BasicKind::Invalid));
    return;
  }
  // The operand's type is taken as it is, so "const c = 1" stays an untyped constant. InitVar
  // differs here: it turns untyped types into their defaults.
  if (lhs->type() == nullptr) lhs->SetType(x.type);
  Assignment(x, lhs->type(), "constant declaration");
  if (x.Invalid()) return;
  lhs->val = x.val;
}

// Gives the variable a type if it has none, then checks the operand against it. On the failures
// handled here x is also made invalid, so the caller can tell from the operand that initialization
// did not succeed.
void Checker::InitVar(Var* lhs, Operand& x, std::string_view context) {
  if (x.Invalid() || (lhs->type() != nullptr && UnderBasic(lhs->type()) &&
                      UnderBasic(lhs->type())->basic == BasicKind::Invalid)) {
    if (lhs->type() == nullptr) lhs->SetType(Typ(BasicKind::Invalid));
    x.mode = Mode::Invalid;
    return;
  }
  if (lhs->type() == nullptr) {
    Type* typ = x.type;
    // A variable cannot have an untyped type: "var x = 1" makes x an int through Default. Untyped
    // nil has no default type, so it is rejected first.
    if (IsUntyped(typ)) {
      if (static_cast<Basic*>(typ)->basic == BasicKind::UntypedNil) {
        Errorf(syntax::NodePos(x.expr), "use of untyped nil in " + std::string(context));
        lhs->SetType(Typ(BasicKind::Invalid));
        x.mode = Mode::Invalid;
        return;
      }
      typ = Default(typ);
    }
    lhs->SetType(typ);
  }
  Assignment(x, lhs->type(), context);
}

// A list of two or more variables in lhs means that one initializer supplies them all, as in "var
// a, b = f()". With an empty or one-element list, obj is handled alone. Both typ and init may be
// null.
void Checker::VarDecl(Var* obj, std::vector<Var*>& lhs, syntax::Expr* typ, syntax::Expr* init) {
  if (typ != nullptr) {
    obj->SetType(VarType(typ));
    for (Var* v : lhs) v->SetType(obj->type());
  }
  if (init == nullptr) {
    if (typ == nullptr) obj->SetType(Typ(BasicKind::Invalid));
    return;
  }
  if (lhs.size() <= 1) {
    Operand x;
    Expr(x, init, obj->type());
    InitVar(obj, x, "variable declaration");
    return;
  }
  syntax::Expr* rhs[] = {init};
  InitVars(lhs, rhs, syntax::kNoPos);
  // The other variables of the declaration are done too, and share its dependencies.
  for (Var* v : lhs) {
    color[v] = 2;
    // Variables without an objMap entry are skipped, and so is the one whose DeclInfo is the
    // current env.decl, since it already holds these dependencies.
    if (auto it = objMap.find(v); it != objMap.end() && env.decl != nullptr && it->second.get() != env.decl)
      it->second->deps = env.decl->deps;
  }
}

namespace {
// Follows named types to the first non-named type; null while a named type in the chain is unresolved.
Type* ResolveUnder(Type* t) {
  // The limit ends the walk even if the named types form a loop; the result is then null, the same
  // as for an unresolved type.
  for (int i = 0; i < 100 && t != nullptr; i++) {
    auto* n = As<Named>(t);
    if (n == nullptr) return t;
    // An instance gets its underlying type once its generic type has one.
    if (n->underlying == nullptr && n->orig != n) ResolveInstanceUnderlying(n);
    t = n->underlying;
  }
  return nullptr;
}
}  // namespace

void Checker::TypeDecl(TypeName* obj, syntax::TypeSpec* spec) {
  // An alias creates no Named: its object simply carries the type on the right-hand side.
  if (syntax::IsValid(spec->assign)) {
    obj->isAlias = true;
    if (spec->type_params != nullptr && !spec->type_params->list.empty()) {
      Errorf(spec->type_params->opening, "generic type cannot be alias");
    }
    Type* rhs = TypExpr(spec->type);
    obj->SetType(rhs);
    return;
  }
  auto* named = heap.New<Named>(obj);
  // This must come before the right-hand side is checked, so that "type T struct { next *T }"
  // finds a type for T while T is still being defined.
  obj->SetType(named);
  Type* rhs = nullptr;
  if (spec->type_params != nullptr && !spec->type_params->list.empty()) {
    Scope* tscope = heap.New<Scope>(env.scope, "type parameters of " + obj->name());
    RecordScope(spec, tscope);
    Scope* saved = env.scope;
    env.scope = tscope;
    // The parameters are stored before the right-hand side is checked, because it may use them and
    // may mention the generic type itself.
    named->typeParams = CollectTypeParams(spec->type_params, tscope);
    rhs = DefinedType(spec->type, named);
    env.scope = saved;
  } else {
    rhs = DefinedType(spec->type, named);
  }
  // The underlying type is never another named type: with "type B struct{}" and "type A B", A gets
  // the struct and not B.
  Type* u = ResolveUnder(rhs);
  if (IsTypeParam(rhs)) {
    Errorf(syntax::NodePos(spec->type), "cannot use a type parameter as RHS in type declaration");
    u = Typ(BasicKind::Invalid);
  }
  // If "type B A" is checked while A's struct is still open, A has no underlying type yet and B
  // waits here. File and position are kept because an error may have to be reported long after env
  // has moved on.
  if (u == nullptr) pendingUnder.push_back({named, rhs, obj->pos().pos, env.file});
  named->underlying = u;
  // Settling this type can settle earlier ones that waited for it, so the queue is tried after
  // each definition.
  ResolvePendingUnder(false);
  if (auto* iface = As<Interface>(named->underlying)) {
    // The type set is left for later because embedded types may still lack their underlying types
    // at this point.
    Later([iface] { iface->typeSet(); });
  }
  // The recursion check runs before the methods are collected, because CollectMethods reads the
  // underlying type to look for fields that clash with method names.
  ValidType(named, obj->pos().pos);
  CollectMethods(obj);
}

// Without final, it fills in what can be resolved and leaves the rest queued. With final, the rest
// is treated as cyclic, made invalid and removed, so this must wait until no further declaration
// could settle an entry.
void Checker::ResolvePendingUnder(bool final) {
  bool changed = true;
  while (changed) {
    changed = false;
    for (size_t i = 0; i < pendingUnder.size(); i++) {
      PendingUnder& p = pendingUnder[i];
      if (Type* u = ResolveUnder(p.rhs)) {
        p.named->underlying = u;
        pendingUnder.erase(pendingUnder.begin() + long(i));
        changed = true;
        // The erase invalidates p and shifts the entries, and the new underlying type may unlock
        // entries already passed, so the scan starts again from the front.
        break;
      }
    }
  }
  if (!final) return;
  // What is left refers to itself through named types only. Report each cycle once, at its
  // first member in source order; types merely leading into a cycle become invalid silently.
  std::set<Named*> reported;
  for (PendingUnder& p : pendingUnder) {
    std::vector<Named*> chain;
    Named* n = p.named;
    while (n != nullptr && std::find(chain.begin(), chain.end(), n) == chain.end()) {
      chain.push_back(n);
      // The next link is the right-hand side of n's own pending entry. The walk stops with null
      // when that is not a named type or n is not pending, and otherwise stops at the first type
      // seen twice.
      n = As<Named>(n->underlying == nullptr ? [&] {
        for (PendingUnder& q : pendingUnder)
          if (q.named == n) return q.rhs;
        return static_cast<Type*>(nullptr);
      }() : nullptr);
    }
    if (n == nullptr) continue;
    // The cycle starts where the repeated type first occurs. For X -> A -> B -> A the chain is X,
    // A, B and the cycle is A, B; X merely leads into it.
    std::vector<Named*> cycle(std::find(chain.begin(), chain.end(), n), chain.end());
    // Looking at one member is enough, as all members of a reported cycle are inserted together.
    if (reported.count(cycle[0])) continue;
    Named* first = cycle[0];
    Pos firstPos = 0;
    const syntax::SourceFile* firstFile = nullptr;
    for (Named* c : cycle) {
      reported.insert(c);
      for (PendingUnder& q : pendingUnder)
        if (q.named == c && (firstPos == 0 || q.pos < firstPos)) first = c, firstPos = q.pos, firstFile = q.file;
    }
    auto saved = env.file;
    // The position belongs to the file saved with the pending entry, which need not be the current
    // one.
    env.file = firstFile;
    if (cycle.size() == 1) Errorf(firstPos, "invalid recursive type: " + first->obj->name() + " refers to itself");
    else Errorf(firstPos, "invalid recursive type " + first->obj->name());
    env.file = saved;
  }
  for (PendingUnder& p : pendingUnder) p.named->underlying = Typ(BasicKind::Invalid);
  pendingUnder.clear();
}

void Checker::ValidType(Named* start, Pos pos) {
  // Looks for start inside its own underlying type without an indirection.
  std::vector<Named*> path;
  std::set<Named*> clean;
  // Returns true once start is reached. Only arrays, structs, interfaces and named types are
  // followed; pointers, slices, maps and the like fall to the default case, since they hold their
  // element indirectly and so may refer back to start.
  std::function<bool(Type*)> visit = [&](Type* t) -> bool {
    if (t == nullptr) return false;
    switch (t->kind()) {
      case TypeKind::Array: return visit(static_cast<Array*>(t)->elem);
      case TypeKind::Struct:
        for (Var* f : static_cast<Struct*>(t)->fields)
          if (visit(f->type())) return true;
        return false;
      case TypeKind::Interface:
        for (Type* e : static_cast<Interface*>(t)->embeddeds)
          if (visit(e)) return true;
        return false;
      case TypeKind::Named: {
        // Instances count as their generic type, so that T[P] containing T[*P] ends.
        auto* n = static_cast<Named*>(t);
        Named* key = n->orig;
        if (key == start->orig) return true;
        // A type from another package cannot contain start, because Go packages do not import each
        // other in a cycle.
        if (n->obj == nullptr || n->obj->pkg() != pkg || clean.count(key)) return false;
        // A cycle among other types that does not pass through start ends here; without this test
        // the recursion would not stop.
        for (Named* p : path)
          if (p == key) return false;
        path.push_back(key);
        Type* u = n->IsInstance() ? n->Underlying() : n->underlying;
        bool r = u != nullptr && visit(u);
        path.pop_back();
        if (!r) clean.insert(key);  // does not lead back to start: no need to look again
        return r;
      }
      default: return false;
    }
  };
  if (visit(start->underlying)) {
    if (path.empty()) Errorf(pos, "invalid recursive type: " + start->obj->name() + " refers to itself");
    else Errorf(pos, "invalid recursive type " + start->obj->name());
    // The invalid type breaks the cycle, so later walks through the underlying type end here.
    start->underlying = Typ(BasicKind::Invalid);
  }
}

void Checker::CollectMethods(TypeName* obj) {
  auto it = methodsOf.find(obj);
  if (it == methodsOf.end()) return;
  auto* named = As<Named>(obj->type());
  if (named == nullptr) return;
  std::vector<Func*> list = it->second;
  // The list is copied out and its entry erased before any ObjDecl call, so coming back here for
  // the same type finds nothing and does not attach the methods twice.
  methodsOf.erase(it);
  // In REPL mode a type missing from objMap comes from an earlier fragment, so its method list is
  // saved as it was before this fragment changes it.
  if (conf.repl && objMap.find(obj) == objMap.end()) methodUndo.emplace_back(named, named->methods);
  auto* st = As<Struct>(named->underlying);
  for (Func* m : list) {
    // Blank methods are not attached to the type, as they can never be selected.
    if (m->name() == "_") continue;
    bool dup = false;
    for (Func*& e : named->methods) {
      if (e->name() == m->name()) {
        if (conf.repl && objMap.find(e) == objMap.end()) {
          // A later fragment redefines the method.
          e = m;
          dup = true;
          break;
        }
        auto saved = env.file;
        env.file = m->pos().file;
        Errorf(m->pos().pos, "method " + obj->name() + "." + m->name() + " already declared at " +
                                 e->pos().Position().String());
        env.file = saved;
        dup = true;
        break;
      }
    }
    if (dup) {
      if (conf.repl && std::find(named->methods.begin(), named->methods.end(), m) != named->methods.end()) ObjDecl(m);
      continue;
    }
    if (st != nullptr) {
      bool clash = false;
      for (Var* f : st->fields)
        if (f->name() == m->name()) clash = true;
      if (clash) {
        // Reported, but the method is still declared (as Go does).
        auto saved = env.file;
        env.file = m->pos().file;
        Errorf(m->pos().pos, "field and method with the same name " + m->name());
        env.file = saved;
      }
    }
    named->methods.push_back(m);
  }
  // Declaring starts once the whole list is attached, so while one method is being checked the
  // others can already be found on the type.
  for (Func* m : named->methods) ObjDecl(m);
}

// Works out the receiver, builds the signature and queues the body. A bad receiver is reported but
// does not stop the work: its type stays invalid, and the signature and body are still processed.
void Checker::FuncDecl(Func* obj, DeclInfo* d) {
  syntax::FuncDecl* fd = d->fdecl;
  // The parent is the declaration's file scope and not env.scope, since the function may be
  // reached while something else is being checked. The scope takes the receiver's type parameters
  // as well as the receiver.
  Scope* scope = heap.New<Scope>(d->fileScope, "function " + obj->name(), true);
  RecordScope(fd->type, scope);
  Scope* saved = env.scope;
  env.scope = scope;
  Var* recv = nullptr;
  std::vector<TypeParam*> recvTParams;
  if (fd->recv != nullptr) {
    if (fd->recv->list.empty()) {
      Errorf(fd->recv->opening, "method has no receiver");
    } else {
      if (fd->recv->list.size() > 1 || fd->recv->list[0]->names.size() > 1)
        Errorf(syntax::NodePos(fd->recv->list.size() > 1 ? fd->recv->list[1] : fd->recv->list[0]), "method has multiple receivers");
      syntax::Field* f = fd->recv->list[0];
      syntax::Expr* rt = syntax::Unparen(f->type);
      bool ptr = false;
      if (auto* s = syntax::As<syntax::StarExpr>(rt)) {
        ptr = true;
        rt = syntax::Unparen(s->x);
      }
      // In a receiver such as "(r *T[A, B])" the index expressions are new names for the type
      // parameters, not type arguments to evaluate, so they are only gathered here.
      std::vector<syntax::Expr*> targs;
      syntax::Expr* base = rt;
      if (auto* ix = syntax::As<syntax::IndexExpr>(rt)) {
        base = ix->x;
        targs.push_back(ix->index);
      } else if (auto* il = syntax::As<syntax::IndexListExpr>(rt)) {
        base = il->x;
        for (syntax::Expr* e : il->indices) targs.push_back(e);
      }
      Type* recvType = Typ(BasicKind::Invalid);
      Named* baseNamed = nullptr;
      auto* baseId = syntax::As<syntax::Ident>(syntax::Unparen(base));
      Pos recvPos = f->names.empty() ? syntax::NodePos(f->type) : f->names[0]->name_pos;
      if (baseId != nullptr) {
        Object* bo = d->fileScope->LookupParent(baseId->name);
        if (bo == nullptr) {
          Errorf(baseId->name_pos, "undefined: " + std::string(baseId->name));
        } else if (auto* tn = As<TypeName>(bo)) {
          ObjDecl(tn);
          RecordUse(baseId, tn);
          Type* bt = tn->type();
          if (auto* p = As<Pointer>(bt); p != nullptr && tn->isAlias && !ptr && As<Named>(p->elem) != nullptr) {
            // type A = *T; func (A) m() declares a pointer method of T.
            ptr = true;
            bt = p->elem;
          }
          baseNamed = As<Named>(bt);
          // A named type whose underlying type is still pending is fine here.
          bool pending = baseNamed != nullptr && baseNamed->underlying == nullptr;
          if (bt == nullptr || (!pending && UnderBasic(bt) && UnderBasic(bt)->basic == BasicKind::Invalid)) {
            baseNamed = nullptr;
          } else if (baseNamed == nullptr || baseNamed->obj->pkg() != pkg) {
            // The wording depends on how the type was reached: "func (int) m()" is called
            // non-local, while a local alias for []int gives "invalid receiver type".
            if (baseNamed == nullptr && As<Basic>(bt) != nullptr)
              Errorf(recvPos, "cannot define new methods on non-local type " + TS(bt));
            else if (tn->pkg() != pkg)
              Errorf(recvPos, "cannot define new methods on non-local type " + TS(bt));
            else
              Errorf(recvPos, "invalid receiver type " + TS(bt));
            baseNamed = nullptr;
          } else if (!pending && (IsInterface(baseNamed) || As<Pointer>(baseNamed->underlying) != nullptr)) {
            Errorf(recvPos, "invalid receiver type " + TS(bt) + " (pointer or interface type)");
            baseNamed = nullptr;
          }
        } else {
          Errorf(baseId->name_pos, std::string(baseId->name) + " is not a type");
        }
      } else {
        Errorf(syntax::NodePos(base), "invalid receiver type " + ExprStr(base));
      }
      if (baseNamed != nullptr) {
        if (baseNamed->IsGeneric()) {
          if (targs.size() != baseNamed->typeParams.size()) {
            if (targs.empty())
              Errorf(syntax::NodePos(base), "cannot use generic type " + TS(baseNamed) + " without instantiation");
            else
              Errorf(syntax::NodePos(base), "got " + std::to_string(targs.size()) + " type parameters, but receiver base type declares " +
                                                std::to_string(baseNamed->typeParams.size()));
          } else {
            // Each method gets type parameters of its own, so it may name them differently from
            // the type declaration.
            for (size_t i = 0; i < targs.size(); i++) {
              auto* id = syntax::As<syntax::Ident>(targs[i]);
              std::string nm = id ? std::string(id->name) : "_";
              auto* tn = heap.New<TypeName>(DeclPos{env.file, syntax::NodePos(targs[i])}, pkg, nm, nullptr);
              auto* tp = heap.New<TypeParam>(tn, int(i), nullptr);
              // The counter is shared by the whole process and starts at 1<<20 = 1048576; being
              // atomic, it gives distinct ids even when several threads check at once.
              static std::atomic<uint32_t> nextId{1u << 20};
              tp->id = nextId++;
              tn->SetType(tp);
              recvTParams.push_back(tp);
              if (id != nullptr) Declare(scope, id, tn);
            }
            // Constraints are substituted after all parameters exist, because one may mention
            // another. For "type T[P any, Q interface{ *P }]" and receiver T[A, B], the constraint
            // of B becomes interface{ *A }.
            std::vector<Type*> asTypes(recvTParams.begin(), recvTParams.end());
            for (size_t i = 0; i < recvTParams.size(); i++)
              recvTParams[i]->constraint = Subst(baseNamed->typeParams[i]->constraint, baseNamed->typeParams, asTypes);
            // The receiver is the generic type instantiated with the method's own parameters, so
            // field types inside the body are expressed in A and B.
            recvType = InstantiateNamed(baseNamed, asTypes, syntax::kNoPos);
          }
        } else {
          if (!targs.empty()) Errorf(syntax::NodePos(base), TS(baseNamed) + " is not a generic type");
          else recvType = baseNamed;
        }
        if (ptr && recvType != Typ(BasicKind::Invalid)) recvType = heap.New<Pointer>(recvType);
      }
      std::string rname = f->names.empty() ? "" : std::string(f->names[0]->name);
      recv = heap.New<Var>(DeclPos{env.file, f->names.empty() ? syntax::NodePos(f->type) : f->names[0]->name_pos}, pkg,
                           rname, recvType);
      recv->isParam = true;
      // Go does not report unused receivers, so the variable counts as used from the start.
      recv->used = true;
      if (!f->names.empty()) Declare(scope, f->names[0], recv);
      else RecordImplicit(f, recv);
      obj->hasPtrRecv = ptr;
      // Record the receiver type expression.
      RecordTypeAndValue(f->type, Mode::TypeExpr, recvType, {});
    }
  }
  // The receiver's type parameters are in scope by now, so parameter and result types can name
  // them.
  Signature* sig = FuncType(recv, fd->recv, fd->type, scope);
  sig->recvTypeParams = recvTParams;
  obj->SetType(sig);
  env.scope = saved;
  if (fd->body == nullptr) {
    // A declaration without body: its implementation is native (bound packages).
    return;
  }
  if (conf.ignoreFuncBodies) return;
  // The body waits until later because it may use objects that are still being declared. By then
  // env belongs to other work, so the action sets up a fresh one and puts the old one back
  // afterwards.
  Later([this, d, obj, sig, scope, body = fd->body] {
    Env savedEnv = env;
    env = Env{};
    env.decl = d;
    env.file = d->file;
    FuncBody(d, obj->name(), sig, body, scope, 1);
    env = savedEnv;
  });
}

void Checker::DeclStmt(syntax::GenDecl* gd) {
  if (gd->tok == Token::Const) {
    // Here s supplies the names and src the type and values. They differ when a spec without
    // values repeats an earlier one, in which case iota makes the repeated expression give a new
    // value.
    ForEachConstSpec(gd, [&](syntax::ValueSpec* s, syntax::ValueSpec* src, bool inherited, int64_t iota) {
      std::vector<Const*> consts;
      Constant savedIota = env.iota;
      env.iota = Constant::Int64(iota);
      for (size_t i = 0; i < s->names.size(); i++) {
        syntax::Ident* id = s->names[i];
        auto* obj = heap.New<Const>(DeclPos{env.file, id->name_pos}, pkg, std::string(id->name), nullptr, Constant());
        consts.push_back(obj);
        syntax::Expr* init = i < src->values.size() ? src->values[i] : nullptr;
        ConstDecl(obj, src->type, init, inherited);
      }
      env.iota = savedIota;
      // For "const a, b = 1", l is 2 and r is 1, so the error is placed at names[1], which is b.
      // With too many values it is placed at the first surplus one.
      size_t l = s->names.size(), r = src->values.size();
      if (l < r) Errorf(syntax::NodePos(src->values[l]), "extra init expr");
      else if (l > r && (!inherited || r > 0)) Errorf(s->names[r]->name_pos, "missing init expr for " + std::string(s->names[r]->name));
      // The names enter the scope after all initializers are checked, so in "const x = x" the
      // right-hand x is the outer one.
      for (size_t i = 0; i < consts.size(); i++) Declare(env.scope, s->names[i], consts[i]);
    });
  } else if (gd->tok == Token::Var) {
    for (syntax::Spec* sp : gd->specs) {
      auto* s = syntax::As<syntax::ValueSpec>(sp);
      if (s == nullptr) continue;
      std::vector<Var*> lhs;
      for (syntax::Ident* id : s->names) {
        auto* v = heap.New<Var>(DeclPos{env.file, id->name_pos}, pkg, std::string(id->name), nullptr);
        varLevel[v] = env.funcLevel;
        lhs.push_back(v);
      }
      if (s->values.size() == 1 && lhs.size() > 1) {
        VarDecl(lhs[0], lhs, s->type, s->values[0]);
      } else if (s->values.empty() || s->values.size() == lhs.size()) {
        for (size_t i = 0; i < lhs.size(); i++) {
          // The empty list makes VarDecl treat the variable alone, with its own value or none.
          std::vector<Var*> one;
          VarDecl(lhs[i], one, s->type, i < s->values.size() ? s->values[i] : nullptr);
        }
      } else {
        // The counts do not match here, for example two variables and three values. The declared
        // type is set on every variable before InitVars receives both lists.
        if (s->type != nullptr) {
          Type* t = VarType(s->type);
          for (Var* v : lhs) v->SetType(t);
        }
        InitVars(lhs, s->values, syntax::kNoPos);
      }
      if (s->type == nullptr && s->values.empty()) Errorf(s->names[0]->name_pos, "missing type or init expr");
      // As with constants, a variable becomes visible after its initializer, so "var x = x" reads
      // an outer x.
      for (size_t i = 0; i < lhs.size(); i++) Declare(env.scope, s->names[i], lhs[i]);
    }
  } else if (gd->tok == Token::Type) {
    for (syntax::Spec* sp : gd->specs) {
      auto* s = syntax::As<syntax::TypeSpec>(sp);
      if (s == nullptr) continue;
      auto* obj = heap.New<TypeName>(DeclPos{env.file, s->name->name_pos}, pkg, std::string(s->name->name), nullptr);
      // Unlike constants and variables, a type name is declared before its definition is checked,
      // so a local type can refer to itself.
      Declare(env.scope, s->name, obj);
      TypeDecl(obj, s);
    }
    // A local type can refer only to itself and to names declared before it, so whatever is still
    // pending after the group is a cycle, such as "type T T".
    ResolvePendingUnder(true);
  } else if (gd->tok == Token::Import) {
    Errorf(gd->tok_pos, "imports must appear before other declarations");
  }
}

}  // namespace gointerp::types
