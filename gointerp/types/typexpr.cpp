// Type expressions: identifiers, composite type literals, signatures, structs, interfaces, unions, type parameters.
#include <algorithm>
#include <atomic>

#include "gointerp/types/checker.h"
#include "govalue/strconv.h"

namespace gointerp::types {

// Turns type syntax into checker types. TypExpr, VarType, DefinedType and GenericType all lead to
// TypInternal, which switches on the node kind and comes back through VarType or TypExpr for the
// types nested inside. A failed expression yields the Invalid basic type, which callers test for
// so that one mistake is not reported twice. Checks that need finished types are queued with
// Later, and each queued check carries the file it came from and puts it into env.file while
// reporting. Functions and interface methods are resolved with env.scope switched to their own
// scope, which is restored afterwards.
Type* Deref(Type* t, bool* isPtr) {
  if (auto* p = As<Pointer>(t)) {
    if (isPtr) *isPtr = true;
    return p->elem;
  }
  if (isPtr) *isPtr = false;
  return t;
}

// Starts from an Invalid operand and sets the mode only once the object has proved usable, so
// every early return leaves x Invalid. TypInternal relies on that to return the Invalid type
// without a second message.
void Checker::Ident(Operand& x, syntax::Ident* e, Named* def, bool wantType) {
  (void)def;
  x.mode = Mode::Invalid;
  x.expr = e;
  x.type = Typ(BasicKind::Invalid);
  if (e->name == "_") {
    Errorf(e->name_pos, wantType ? "cannot use _ as type" : "cannot use _ as value");
    return;
  }
  Scope* found = nullptr;
  Object* obj = env.scope != nullptr ? env.scope->LookupParent(e->name, &found) : nullptr;
  if (obj == nullptr) {
    Errorf(e->name_pos, "undefined: " + std::string(e->name));
    return;
  }
  RecordUse(e, obj);
  // Dot-imported names mark their import as used.
  if (found != nullptr && found != pkg->scope() && obj->pkg() != nullptr && obj->pkg() != pkg &&
      obj->kind() != ObjKind::PkgName) {
    for (PkgName* pn : imports)
      if (pn->name() == "." && pn->imported == obj->pkg()) pn->used = true;
  }
  // ObjDecl has to run before obj->type() is read, so that a type it sets for an object used ahead
  // of its declaration is seen by the switch below.
  if (objMap.count(obj)) ObjDecl(obj);
  Type* typ = obj->type();
  switch (obj->kind()) {
    case ObjKind::PkgName:
      Errorf(e->name_pos, "use of package " + obj->name() + " not in selector");
      return;
    case ObjKind::Const: {
      AddDeclDep(obj);
      if (typ == nullptr || (UnderBasic(typ) && UnderBasic(typ)->basic == BasicKind::Invalid)) return;
      // The test is on the object, not the name, so a user constant called iota that shadows the
      // predeclared one takes the else branch. The predeclared iota has no fixed value; it takes
      // the current env.iota.
      if (obj == UniverseLookup("iota")) {
        if (!env.iota.IsKnown()) {
          Errorf(e->name_pos, "cannot use iota outside constant declaration");
          return;
        }
        x.val = env.iota;
      } else {
        x.val = static_cast<Const*>(obj)->val;
      }
      x.mode = Mode::Constant;
      break;
    }
    case ObjKind::TypeName:
      if (typ == nullptr) {
        // Still being declared: an invalid recursive use.
        Errorf(e->name_pos, "invalid recursive type " + obj->name());
        return;
      }
      x.mode = Mode::TypeExpr;
      break;
    case ObjKind::Var: {
      auto* v = static_cast<Var*>(obj);
      if (obj->pkg() == pkg) v->used = true;
      AddDeclDep(obj);
      // varLevel holds the function level a variable belongs to. A parameter collected while
      // funcLevel is 0 is stored with level 1: a use at funcLevel 1 leaves it alone, while a use
      // at funcLevel 2, inside a nested function, gives 1 < 2 and marks it captured.
      if (auto it = varLevel.find(v); it != varLevel.end() && it->second < env.funcLevel) v->captured = true;
      if (typ == nullptr || (UnderBasic(typ) && UnderBasic(typ)->basic == BasicKind::Invalid)) return;
      x.mode = Mode::Variable;
      break;
    }
    case ObjKind::Func:
      AddDeclDep(obj);
      if (typ == nullptr) {
        // A function used inside its own signature.
        if (wantType) Errorf(e->name_pos, std::string(e->name) + " is not a type");
        return;
      }
      x.mode = Mode::Value;
      break;
    case ObjKind::Builtin:
      x.mode = Mode::Builtin;
      x.builtin = static_cast<types::Builtin*>(obj)->id;
      // A builtin has no ordinary type; x.builtin tells which one it is, and the Invalid type only
      // fills x.type.
      typ = Typ(BasicKind::Invalid);
      break;
    case ObjKind::Nil:
      x.mode = Mode::Value;
      break;
    default:
      return;
  }
  x.type = typ;
}

Type* Checker::TypExpr(syntax::Expr* e) { return DefinedType(e, nullptr); }

// Resolves e at once but leaves the test for constraint-only interfaces to ValidVarType. Used
// wherever a value of the type can exist: elements, fields, parameters and type arguments.
// Constraints and union terms use TypExpr instead, since such interfaces are allowed there.
Type* Checker::VarType(syntax::Expr* e) {
  Type* t = DefinedType(e, nullptr);
  ValidVarType(e, t);
  return t;
}

// The check waits in Later because typeSet() can be computed only when the embedded types are
// complete. Type parameters are skipped: their underlying type is their constraint's interface, so
// a parameter constrained by ~int would otherwise be rejected as a variable type.
void Checker::ValidVarType(syntax::Expr* e, Type* t) {
  Later([this, t, e, file = env.file] {
    if (auto* iface = UnderAs<Interface>(t); iface != nullptr && !IsTypeParam(t)) {
      if (!iface->IsMethodSet()) {
        auto saved = env.file;
        env.file = file;
        // An interface that has type terms as well as comparable falls to the second message; the
        // first is for comparable alone.
        if (iface->typeSet().comparable && iface->typeSet().allTypes)
          Errorf(syntax::NodePos(e), "cannot use type " + TS(t) + " outside a type constraint: interface is (or embeds) comparable");
        else
          Errorf(syntax::NodePos(e), "cannot use type " + TS(t) + " outside a type constraint: interface contains type constraints");
        env.file = saved;
      }
    }
  });
}

// Refuses a generic type without type arguments and replaces it by Invalid before recording, so
// the type recorded for e is the one the caller gets. def is the named type being declared, or
// null; InterfaceType uses it as the receiver type of the methods.
Type* Checker::DefinedType(syntax::Expr* e, Named* def) {
  Type* t = TypInternal(e, def);
  if (auto* n = As<Named>(t); n != nullptr && n->IsGeneric()) {
    Errorf(syntax::NodePos(e), "cannot use generic type " + TS(t) + " without instantiation");
    t = Typ(BasicKind::Invalid);
  }
  RecordTypeAndValue(e, Mode::TypeExpr, t, {});
  return t;
}

// The counterpart of DefinedType for the x in x[args]: a generic type passes through and is
// flagged instead of refused. An instance already has typeArgs, so it does not count as generic
// and cannot be instantiated again.
Type* Checker::GenericType(syntax::Expr* e, bool* isGeneric) {
  Type* t = TypInternal(e, nullptr);
  auto* n = As<Named>(t);
  *isGeneric = n != nullptr && n->IsGeneric();
  RecordTypeAndValue(e, Mode::TypeExpr, t, {});
  return t;
}

Type* Checker::TypInternal(syntax::Expr* e0, Named* def) {
  Type* invalid = Typ(BasicKind::Invalid);
  switch (e0->kind) {
    case syntax::NodeKind::Ident: {
      Operand x;
      Ident(x, static_cast<syntax::Ident*>(e0), def, true);
      if (x.mode == Mode::TypeExpr) return x.type;
      if (x.mode == Mode::Invalid) return invalid;
      if (x.mode == Mode::NoValue) Errorf(syntax::NodePos(e0), OpString(x) + " used as type");
      else Errorf(syntax::NodePos(e0), OpString(x) + " is not a type");
      return invalid;
    }
    case syntax::NodeKind::SelectorExpr: {
      Operand x;
      Selector(x, static_cast<syntax::SelectorExpr*>(e0), def, true);
      if (x.mode == Mode::TypeExpr) return x.type;
      if (x.mode == Mode::Invalid) return invalid;
      if (x.mode == Mode::NoValue) Errorf(syntax::NodePos(e0), OpString(x) + " used as type");
      else Errorf(syntax::NodePos(e0), OpString(x) + " is not a type");
      return invalid;
    }
    case syntax::NodeKind::IndexExpr: {
      auto* ix = static_cast<syntax::IndexExpr*>(e0);
      // The single index is wrapped in a local array so that both index forms share
      // InstantiatedType. The array lives only for this call, so nothing queued with Later may
      // keep the span.
      syntax::Expr* args[] = {ix->index};
      return InstantiatedType(ix->x, args, def);
    }
    case syntax::NodeKind::IndexListExpr: {
      auto* il = static_cast<syntax::IndexListExpr*>(e0);
      return InstantiatedType(il->x, il->indices, def);
    }
    case syntax::NodeKind::ParenExpr:
      return DefinedType(static_cast<syntax::ParenExpr*>(e0)->x, def);
    case syntax::NodeKind::ArrayType: {
      auto* a = static_cast<syntax::ArrayType*>(e0);
      if (a->len == nullptr) return heap.New<Slice>(VarType(a->elt));
      if (syntax::As<syntax::Ellipsis>(a->len) != nullptr) {
        Errorf(syntax::NodePos(a->len), "invalid use of [...] array (outside a composite literal)");
        // The element type is resolved although the result is Invalid, so that mistakes inside it
        // are still reported.
        VarType(a->elt);
        return invalid;
      }
      int64_t n = ArrayLength(a->len);
      // Resolved before the length is tested, so that a bad length does not hide errors in the
      // element type.
      Type* elem = VarType(a->elt);
      if (n < 0) return invalid;
      return heap.New<Array>(n, elem);
    }
    case syntax::NodeKind::Ellipsis:
      Errorf(syntax::NodePos(e0), "invalid use of ...");
      return invalid;
    case syntax::NodeKind::StructType:
      return StructType(static_cast<syntax::StructType*>(e0));
    case syntax::NodeKind::StarExpr: {
      auto* s = static_cast<syntax::StarExpr*>(e0);
      return heap.New<Pointer>(VarType(s->x));
    }
    case syntax::NodeKind::FuncType: {
      // The scope must be current while FuncType runs, because type parameters are declared in it
      // and the parameter types are looked up through env.scope.
      Scope* scope = heap.New<Scope>(env.scope, "function", true);
      RecordScope(e0, scope);
      Scope* saved = env.scope;
      env.scope = scope;
      Signature* sig = FuncType(nullptr, nullptr, static_cast<syntax::FuncType*>(e0), scope);
      env.scope = saved;
      return sig;
    }
    case syntax::NodeKind::InterfaceType:
      return InterfaceType(static_cast<syntax::InterfaceType*>(e0), def);
    case syntax::NodeKind::MapType: {
      auto* m = static_cast<syntax::MapType*>(e0);
      Type* key = VarType(m->key);
      Type* elem = VarType(m->value);
      // Key comparability is tested later because the key may be unfinished. In [M map[K]V, K
      // comparable, V any] the map is resolved while K's constraint is still null, since
      // CollectTypeParams fills constraints in order. An Invalid key is passed over to avoid a
      // second message.
      Later([this, key, m, file = env.file] {
        if (auto* tp = As<TypeParam>(key)) {
          if (!Comparable(tp)) {
            auto saved = env.file;
            env.file = file;
            Errorf(syntax::NodePos(m->key), "invalid map key type " + TS(key) + " (missing comparable constraint)");
            env.file = saved;
          }
          return;
        }
        if (!Comparable(key) && !(UnderBasic(key) && UnderBasic(key)->basic == BasicKind::Invalid)) {
          auto saved = env.file;
          env.file = file;
          Errorf(syntax::NodePos(m->key), "invalid map key type " + TS(key));
          env.file = saved;
        }
      });
      return heap.New<Map>(key, elem);
    }
    case syntax::NodeKind::ChanType: {
      auto* c = static_cast<syntax::ChanType*>(e0);
      ChanDir dir = ChanDir::SendRecv;
      if (c->dir == syntax::kChanSend) dir = ChanDir::SendOnly;
      else if (c->dir == syntax::kChanRecv) dir = ChanDir::RecvOnly;
      return heap.New<Chan>(dir, VarType(c->value));
    }
    default:
      Errorf(syntax::NodePos(e0), ExprStr(e0) + " is not a type");
      return invalid;
  }
}

// Returns the length, or -1 on failure, which TypInternal turns into the Invalid type. Zero is a
// valid length.
int64_t Checker::ArrayLength(syntax::Expr* e) {
  // An undefined name is caught before Expr so that the message can cover both readings: in "type
  // T[P] int", P may be meant as a length or as a type parameter lacking its constraint.
  if (auto* id = syntax::As<syntax::Ident>(e)) {
    if (env.scope->LookupParent(id->name) == nullptr) {
      Errorf(id->name_pos, "undefined array length " + std::string(id->name) + " or missing type constraint");
      return -1;
    }
  }
  Operand x;
  Expr(x, e);
  if (x.mode != Mode::Constant) {
    if (x.mode != Mode::Invalid) Errorf(syntax::NodePos(e), "array length " + OpString(x) + " must be constant");
    return -1;
  }
  // Untyped constants are accepted when their value is an integer, so 4.0 gives length 4 while 2.5
  // fails as not an integer. A typed constant must have an integer type, so float64(4) is refused.
  // An integer that is negative or does not fit int64 drops to the "invalid array length" message.
  if (IsUntyped(x.type) || IsInteger(x.type)) {
    Constant v = x.val.ToInt();
    if (v.kind() == Constant::Kind::Int) {
      if (auto n = v.Int64Val(); n && *n >= 0) return *n;
    }
  }
  if (IsInteger(x.type)) Errorf(syntax::NodePos(e), "invalid array length " + OpString(x));
  else Errorf(syntax::NodePos(e), "array length " + OpString(x) + " must be integer");
  return -1;
}

// The caller must have made scope current in env.scope. Type parameters are collected first
// because parameter and result types may name them. With a receiver present, type parameters are
// reported as an error but still collected, so that the types using them resolve.
Signature* Checker::FuncType(Var* recv, syntax::FieldList* recvList, syntax::FuncType* ftype, Scope* scope) {
  (void)recvList;
  std::vector<TypeParam*> tparams;
  if (ftype->type_params != nullptr && !ftype->type_params->list.empty()) {
    if (recv != nullptr) Errorf(ftype->type_params->opening, "methods cannot have type parameters");
    tparams = CollectTypeParams(ftype->type_params, scope);
  }
  std::vector<Var*> params, results;
  bool variadic = false, dummy = false;
  // Parameter names are in scope from the body on: a parameter may share the name of a
  // package the signature's types use, so every type is resolved before any name is declared.
  std::vector<std::pair<syntax::Ident*, Var*>> names;
  CollectParams(ftype->params, true, &params, &variadic, &names);
  // Results pass variadicOk as false, so any ... among them is an error and dummy stays false.
  CollectParams(ftype->results, false, &results, &dummy, &names);
  for (auto [id, v] : names) Declare(scope, id, v);
  auto* sig = heap.New<Signature>(recv, heap.New<Tuple>(std::move(params)), heap.New<Tuple>(std::move(results)), variadic);
  sig->typeParams = std::move(tparams);
  return sig;
}

// Appends one Var per name, or one nameless Var for a field without names, so positions in out
// match the signature. Names are only gathered in names, for FuncType to declare once all types
// are resolved. A null list, as for a function without results, adds nothing and leads to an empty
// tuple.
void Checker::CollectParams(syntax::FieldList* list, bool variadicOk, std::vector<Var*>* out, bool* variadic,
                            std::vector<std::pair<syntax::Ident*, Var*>>* names) {
  if (list == nullptr) return;
  for (size_t i = 0; i < list->list.size(); i++) {
    syntax::Field* field = list->list[i];
    syntax::Expr* ftype = field->type;
    bool isVariadic = false;
    if (auto* el = syntax::As<syntax::Ellipsis>(ftype)) {
      ftype = el->elt;
      // The ... is accepted only in the last field and for at most one name, so "a, b ...int" is
      // an error. After the error the parameter goes on with the plain element type.
      if (variadicOk && i + 1 == list->list.size() && field->names.size() <= 1) {
        isVariadic = true;
      } else {
        Errorf(el->ellipsis, "can only use ... with final parameter in list");
      }
    }
    Type* t = ftype != nullptr ? VarType(ftype) : Typ(BasicKind::Invalid);
    if (isVariadic) {
      // Inside the function a ...int parameter is a []int. VarType saw only the element
      // expression, so the slice type is recorded for the ellipsis node separately.
      t = heap.New<Slice>(t);
      *variadic = true;
      RecordTypeAndValue(field->type, Mode::TypeExpr, t, {});
    }
    if (!field->names.empty()) {
      for (syntax::Ident* id : field->names) {
        auto* v = heap.New<Var>(DeclPos{env.file, id->name_pos}, pkg, std::string(id->name), t);
        v->isParam = true;
        // Parameters belong to the body, one level deeper than the place where the signature is
        // written. Ident compares this number with env.funcLevel to detect captures.
        varLevel[v] = env.funcLevel + 1;
        names->push_back({id, v});
        out->push_back(v);
      }
    } else {
      auto* v = heap.New<Var>(DeclPos{env.file, syntax::NodePos(field->type)}, pkg, "", t);
      v->isParam = true;
      RecordImplicit(field, v);
      out->push_back(v);
    }
  }
}

namespace {
// Name of an embedded field's type expression: T, *T, p.T, T[A].
syntax::Ident* EmbeddedFieldIdent(syntax::Expr* e) {
  // The layers are peeled from the outside in: for *p.T[A] the star goes first, then the index,
  // then the selector gives T. Any other form, such as a literal type, gives null, and StructType
  // then names the field "_".
  e = syntax::Unparen(e);
  if (auto* s = syntax::As<syntax::StarExpr>(e)) e = syntax::Unparen(s->x);
  if (auto* ix = syntax::As<syntax::IndexExpr>(e)) e = ix->x;
  if (auto* il = syntax::As<syntax::IndexListExpr>(e)) e = il->x;
  if (auto* sel = syntax::As<syntax::SelectorExpr>(e)) return sel->sel;
  return syntax::As<syntax::Ident>(e);
}
}  // namespace

// Fields and tags are pushed together only in the add lambda, which keeps the two lists the same
// length. A redeclared field is dropped from both.
Struct* Checker::StructType(syntax::StructType* e) {
  std::vector<Var*> fields;
  std::vector<std::string> tags;
  std::map<std::string, Var*> seen;
  auto add = [&](syntax::Ident* id, Var* f, std::string tag) {
    // Blank fields bypass the duplicate check, since a struct may have several of them.
    if (f->name() != "_") {
      if (seen.count(f->name())) {
        Errorf(id != nullptr ? id->name_pos : f->pos().pos, f->name() + " redeclared");
        return;
      }
      seen[f->name()] = f;
    }
    fields.push_back(f);
    tags.push_back(std::move(tag));
    if (id != nullptr) RecordDef(id, f);
  };
  if (e->fields != nullptr) {
    for (syntax::Field* field : e->fields->list) {
      std::string tag;
      if (field->tag != nullptr) {
        auto t = govalue::strconv::Unquote(field->tag->value);
        if (t) tag = *t;
        else Errorf(field->tag->value_pos, "incorrect tag syntax: " + std::string(field->tag->value));
      }
      // Resolved once per declaration, so in "a, b int" both fields share the same Type object.
      Type* t = VarType(field->type);
      if (!field->names.empty()) {
        for (syntax::Ident* id : field->names) {
          auto* f = heap.New<Var>(DeclPos{env.file, id->name_pos}, pkg, std::string(id->name), t);
          f->isField = true;
          add(id, f, tag);
        }
      } else {
        syntax::Ident* name = EmbeddedFieldIdent(field->type);
        std::string nm = name != nullptr ? std::string(name->name) : "_";
        auto* f = heap.New<Var>(DeclPos{env.file, syntax::NodePos(field->type)}, pkg, nm, t);
        f->isField = true;
        f->embedded = true;
        // An embedded field name is an implicit definition of the field.
        if (name != nullptr) RecordImplicit(field, f);
        add(nullptr, f, tag);
        // The embedding rules look at underlying types, which may not be set while the enclosing
        // declarations are still being resolved.
        Later([this, t, field, file = env.file] {
          bool isPtr = false;
          // Deref removes only one pointer, so two cases remain. With "type P *int", embedding *P
          // is caught because P's own underlying type is a pointer, and embedding plain P is
          // caught by the last branch. *T with a struct T passes.
          Type* base = Deref(t, &isPtr);
          auto saved = env.file;
          env.file = file;
          Pos pos = syntax::NodePos(field->type);
          if (IsTypeParam(base)) {
            Errorf(pos, isPtr ? "embedded field type cannot be a pointer to a type parameter"
                              : "embedded field type cannot be a (pointer to a) type parameter");
          } else if (auto* b = UnderBasic(base); b != nullptr && b->basic == BasicKind::UnsafePointer) {
            Errorf(pos, "embedded field type cannot be unsafe.Pointer");
          } else if (isPtr && As<Pointer>(base->Underlying()) != nullptr) {
            Errorf(pos, "embedded field type cannot be a pointer");
          } else if (isPtr && IsInterface(base)) {
            Errorf(pos, "embedded field type cannot be a pointer to an interface");
          } else if (As<Pointer>(t->Underlying()) != nullptr && !isPtr) {
            Errorf(pos, "embedded field type cannot be a pointer");
          }
          env.file = saved;
        });
      }
    }
  }
  return heap.New<Struct>(std::move(fields), std::move(tags));
}

Interface* Checker::InterfaceType(syntax::InterfaceType* e, Named* def) {
  auto* iface = heap.New<Interface>(std::vector<Func*>{}, std::vector<Type*>{});
  // The underlying type is set before any method is resolved, so that a method mentioning the type
  // being declared, as in "type Node interface { Next() Node }", finds it in place. Methods are
  // added to the same object afterwards.
  if (def != nullptr && def->underlying == nullptr) def->underlying = iface;
  Type* recvType = def != nullptr ? static_cast<Type*>(def) : iface;
  if (e->methods == nullptr) return iface;
  for (syntax::Field* f : e->methods->list) {
    if (!f->names.empty()) {
      syntax::Ident* name = f->names[0];
      auto* ft = syntax::As<syntax::FuncType>(f->type);
      if (ft == nullptr) continue;
      Scope* scope = heap.New<Scope>(env.scope, "function", true);
      RecordScope(ft, scope);
      Scope* saved = env.scope;
      env.scope = scope;
      auto* recv = heap.New<Var>(DeclPos{env.file, name->name_pos}, pkg, "", recvType);
      recv->isParam = true;
      Signature* sig = FuncType(recv, nullptr, ft, scope);
      env.scope = saved;
      // Tested only after the signature has been resolved, so that errors in its types are
      // reported too.
      if (name->name == "_") {
        Errorf(name->name_pos, "methods must have a unique non-blank name");
        continue;
      }
      auto* m = heap.New<Func>(DeclPos{env.file, name->name_pos}, pkg, std::string(name->name), sig);
      m->ifaceRecv = recvType;
      bool dup = false;
      for (Func* o : iface->methods)
        if (o->name() == m->name()) dup = true;
      // Covers only methods written in this interface, where any repeated name is an error. Names
      // that come from embedded interfaces are compared in the queued check below, which allows
      // identical signatures.
      if (dup) {
        Errorf(name->name_pos, "duplicate method " + m->name());
        continue;
      }
      iface->methods.push_back(m);
      RecordDef(name, m);
      RecordTypeAndValue(f->type, Mode::TypeExpr, sig, {});
    } else {
      // A single element without ~ comes back as the type itself rather than a Union, so an
      // embedded interface is stored directly and its methods can be found.
      Type* t = UnionType(f->type);
      if (UnderBasic(t) && UnderBasic(t)->basic == BasicKind::Invalid) continue;
      iface->embeddeds.push_back(t);
      bool isUnionLike = As<Union>(t) != nullptr;
      if (!isUnionLike && !IsInterface(t) && !IsTypeParam(t)) {
        // A plain type element restricts the type set to that type.
      }
      if (IsTypeParam(t)) Errorf(syntax::NodePos(f->type), "term cannot be a type parameter");
    }
  }
  std::vector<Pos> embedPos;
  for (syntax::Field* f : e->methods->list)
    if (f->names.empty()) embedPos.push_back(syntax::NodePos(f->type));
  Later([this, iface, embedPos, file = env.file] {
    // Embedded methods may repeat a name only with an identical signature.
    std::map<std::string, Func*> seen;
    // Explicit methods are entered first, so that an embedded method is compared with them as well
    // as with those of earlier embedded interfaces.
    for (Func* m : iface->methods) seen[m->Id()] = m;
    for (size_t i = 0; i < iface->embeddeds.size() && i < embedPos.size(); i++) {
      auto* ei = UnderAs<Interface>(iface->embeddeds[i]);
      if (ei == nullptr || IsTypeParam(iface->embeddeds[i])) continue;
      for (Func* m : ei->typeSet().methods) {
        auto [it, fresh] = seen.emplace(m->Id(), m);
        // The same Func can arrive by two routes, as when two embedded interfaces both embed a
        // third; that is no conflict.
        if (fresh || it->second == m) continue;
        Signature* a = it->second->sig();
        Signature* b = m->sig();
        // Receivers are left out because they differ by interface. variadic is compared on its own
        // because f(...int) and f([]int) have identical parameter tuples.
        bool same = a != nullptr && b != nullptr && a->variadic == b->variadic && Identical(a->params, b->params) &&
                    Identical(a->results, b->results);
        if (!same) {
          auto saved = env.file;
          env.file = file;
          Errorf(embedPos[i], "duplicate method " + m->name());
          env.file = saved;
        }
      }
    }
    // Computes and caches the type set now that the embedded types are ready.
    iface->typeSet();
  });
  return iface;
}

// Returns one of three things: the type itself for a single term without ~, a Union for several
// terms or for a lone ~T, or Invalid when no term survives. Faulty terms are reported and dropped,
// so the rest of the union can still be used.
Type* Checker::UnionType(syntax::Expr* e) {
  std::vector<syntax::Expr*> list;
  std::function<void(syntax::Expr*)> flatten = [&](syntax::Expr* x) {
    if (auto* b = syntax::As<syntax::BinaryExpr>(x); b != nullptr && b->op == Token::Or) {
      flatten(b->x);
      flatten(b->y);
      return;
    }
    list.push_back(x);
  };
  // Visiting the left side first keeps source order: (a | b) | c yields a, b, c.
  flatten(e);
  std::vector<Term> terms;
  for (syntax::Expr* x : list) {
    bool tilde = false;
    syntax::Expr* tx = x;
    if (auto* u = syntax::As<syntax::UnaryExpr>(x); u != nullptr && u->op == Token::Tilde) {
      tilde = true;
      tx = u->x;
    }
    Type* t = TypExpr(tx);
    if (UnderBasic(t) && UnderBasic(t)->basic == BasicKind::Invalid) continue;
    if (tilde) {
      Type* u = t->Underlying();
      if (As<Interface>(u) != nullptr && !IsTypeParam(t)) {
        Errorf(syntax::NodePos(x), "invalid use of ~ (" + TS(t) + " is an interface)");
        continue;
      }
      // The type after ~ must be its own underlying type: ~int is accepted, but with "type My
      // int", ~My is refused because My's underlying type is int.
      if (!Identical(t, u) || IsTypeParam(t)) {
        Errorf(syntax::NodePos(x), "invalid use of ~ (underlying type of " + TS(t) + " is " + TS(u) + ")");
        continue;
      }
    }
    // These limits hold only for real unions. On its own, an interface with methods or comparable
    // is an ordinary embedded element.
    if (list.size() > 1) {
      if (IsTypeParam(t)) {
        Errorf(syntax::NodePos(tx), "term cannot be a type parameter");
        continue;
      }
      if (auto* iface = UnderAs<Interface>(t); iface != nullptr && !iface->typeSet().methods.empty()) {
        Errorf(syntax::NodePos(tx), "cannot use " + TS(t) + " in union (" + TS(t) + " contains methods)");
        continue;
      }
      // Compared by identity, and ahead of the next test, so that the predeclared type gets its
      // own message and interfaces embedding it get the other.
      if (t == UniverseLookup("comparable")->type()) {
        Errorf(syntax::NodePos(tx), "cannot use comparable in union");
        continue;
      }
      if (auto* iface = UnderAs<Interface>(t); iface != nullptr && iface->typeSet().comparable) {
        Errorf(syntax::NodePos(tx), "cannot use " + TS(t) + " in union (" + TS(t) + " embeds comparable)");
        continue;
      }
      for (const Term& o : terms) {
        // Two terms overlap when one admits the other. With "type My int", ~int | My overlaps
        // because My's underlying type is int, while int | My does not, as neither has ~ and the
        // types differ. An overlapping term is reported but kept.
        bool overlap = (o.tilde && Identical(o.type, t->Underlying())) || (tilde && Identical(t, o.type->Underlying())) ||
                       Identical(o.type, t);
        if (overlap && !IsInterface(t)) {
          std::string a = (o.tilde ? "~" : "") + TS(o.type), b = (tilde ? "~" : "") + TS(t);
          Errorf(syntax::NodePos(x), "overlapping terms " + b + " and " + a);
        }
      }
    }
    terms.push_back(Term{tilde, t});
  }
  if (terms.size() == 1 && !terms[0].tilde) return terms[0].type;
  if (terms.empty()) return Typ(BasicKind::Invalid);
  auto* u = heap.New<Union>(std::move(terms));
  RecordTypeAndValue(e, Mode::TypeExpr, u, {});
  return u;
}

// Works in two passes: all names are declared first, then the constraints are resolved, so a
// constraint may name a later parameter, as in [S ~[]E, E any]. Until the second pass reaches a
// parameter its constraint is null, so code run from here must not depend on it.
std::vector<TypeParam*> Checker::CollectTypeParams(syntax::FieldList* list, Scope* scope) {
  // Shared by every checker in the process, and atomic so that checkers running at once draw
  // different numbers. Counting starts at 1, leaving 0 as the value of a parameter that has not
  // been numbered.
  static std::atomic<uint32_t> nextId{1};
  std::vector<TypeParam*> tparams;
  for (syntax::Field* f : list->list)
    for (syntax::Ident* id : f->names) {
      auto* tn = heap.New<TypeName>(DeclPos{env.file, id->name_pos}, pkg, std::string(id->name), nullptr);
      auto* tp = heap.New<TypeParam>(tn, int(tparams.size()), nullptr);
      tp->id = nextId++;
      tn->SetType(tp);
      Declare(scope, id, tn);
      tparams.push_back(tp);
    }
  Scope* saved = env.scope;
  env.scope = scope;
  size_t idx = 0;
  for (syntax::Field* f : list->list) {
    Type* bound;
    syntax::Expr* ce = f->type;
    bool isUnion = false;
    if (auto* b = syntax::As<syntax::BinaryExpr>(ce); b != nullptr && b->op == Token::Or) isUnion = true;
    if (auto* u = syntax::As<syntax::UnaryExpr>(ce); u != nullptr && u->op == Token::Tilde) isUnion = true;
    // A bare union or ~T is wrapped in an implicit interface, so that every constraint has an
    // underlying Interface for TypeParam to use.
    if (isUnion) {
      Type* ut = UnionType(ce);
      auto* iface = heap.New<Interface>(std::vector<Func*>{}, std::vector<Type*>{ut});
      iface->implicit = true;
      bound = iface;
    } else {
      Type* t = TypExpr(ce);
      if (IsTypeParam(t)) {
        Errorf(syntax::NodePos(ce), "cannot use a type parameter as constraint");
        // After an error the constraint falls back to any, since later code expects one that is
        // not null.
        bound = UniverseLookup("any")->type();
      } else if (UnderAs<Interface>(t) == nullptr && !(UnderBasic(t) && UnderBasic(t)->basic == BasicKind::Invalid)) {
        // A plain type used as a constraint, as in [T int], is wrapped in the same way and admits
        // just that type.
        auto* iface = heap.New<Interface>(std::vector<Func*>{}, std::vector<Type*>{t});
        iface->implicit = true;
        bound = iface;
      } else if (UnderBasic(t) && UnderBasic(t)->basic == BasicKind::Invalid) {
        bound = UniverseLookup("any")->type();
      } else {
        bound = t;
      }
    }
    // All names of one field share the bound, so in [K, V any] both point to the same type. idx
    // moves through tparams in the order of the first pass.
    for (size_t k = 0; k < f->names.size(); k++) tparams[idx++]->constraint = bound;
  }
  env.scope = saved;
  return tparams;
}

// Resolves the generic type and its arguments, makes the instance at once and leaves the
// constraint check for later. Returning early lets a type refer to instances whose arguments or
// constraints are still being declared.
Type* Checker::InstantiatedType(syntax::Expr* x, std::span<syntax::Expr* const> args, Named* def) {
  (void)def;
  bool generic = false;
  Type* gt = GenericType(x, &generic);
  if (auto* b = As<Basic>(gt); b != nullptr && b->basic == BasicKind::Invalid) return gt;
  if (!generic) {
    Errorf(syntax::NodePos(x), TS(gt) + " is not a generic type");
    return Typ(BasicKind::Invalid);
  }
  auto* orig = static_cast<Named*>(gt);
  std::vector<Type*> targs;
  for (syntax::Expr* a : args) targs.push_back(VarType(a));
  // One Invalid argument stops the instantiation, so no instance is made with it.
  for (Type* t : targs)
    if (UnderBasic(t) && UnderBasic(t)->basic == BasicKind::Invalid) return Typ(BasicKind::Invalid);
  size_t want = orig->typeParams.size();
  // The count must match exactly; type arguments are not inferred here.
  if (targs.size() != want) {
    std::string msg = targs.size() < want ? "not enough type arguments for type " : "too many type arguments for type ";
    Errorf(syntax::NodePos(args.empty() ? x : args[0]),
           msg + orig->obj->name() + ": have " + std::to_string(targs.size()) + ", want " + std::to_string(want));
    return Typ(BasicKind::Invalid);
  }
  Named* inst = InstantiateNamed(orig, targs, syntax::NodePos(x));
  RecordInstantiation(syntax::NodePos(x), orig->typeParams, targs);
  RecordInstance(x, targs, inst);
  // Positions are copied because args may view a local array of TypInternal that is gone when the
  // queued check runs.
  std::vector<Pos> argPos;
  for (syntax::Expr* a : args) argPos.push_back(syntax::NodePos(a));
  Later([this, orig, targs, argPos, file = env.file] {
    std::string cause;
    int failed = -1;
    if (!VerifyTypeArgs(orig->typeParams, targs, syntax::kNoPos, &cause, &failed)) {
      auto saved = env.file;
      env.file = file;
      // failed is the index of the first argument that breaks its constraint, so the error points
      // at that argument.
      Errorf(failed >= 0 && size_t(failed) < argPos.size() ? argPos[size_t(failed)] : argPos[0], cause);
      env.file = saved;
    }
  });
  return inst;
}

// Instantiate keeps one Named per distinct argument list, so repeated uses of the same instance
// share one object.
Named* Checker::InstantiateNamed(Named* orig, std::vector<Type*> targs, Pos pos) {
  (void)pos;
  return Instantiate(orig, targs);
}

// Stops at the first failure and writes cause and failed only then. Surplus entries in the longer
// list are ignored, so the caller must compare the counts first, as InstantiatedType does.
bool Checker::VerifyTypeArgs(std::span<TypeParam* const> tparams, std::span<Type* const> targs, Pos pos,
                             std::string* cause, int* failed) {
  (void)pos;
  for (size_t i = 0; i < tparams.size() && i < targs.size(); i++) {
    // A constraint may mention other parameters, so the arguments are put in first: for [S ~[]E, E
    // any] with S = []int and E = int, S is tested against ~[]int.
    Type* bound = Subst(tparams[i]->constraint, tparams, targs);
    std::string c;
    if (!Implements(targs[i], bound, true, &c)) {
      *cause = c;
      *failed = int(i);
      return false;
    }
  }
  return true;
}

}  // namespace gointerp::types
