// Type identity and the classification predicates used throughout the checker.
#include <vector>

#include "gointerp/types/object.h"
#include "gointerp/types/type.h"

namespace gointerp::types {

namespace {

// Answers structural questions about types: whether two are identical, which operand class one
// belongs to, whether it is comparable or can be nil, and whether it mentions a type parameter.
// Identity walks both types in parallel through Ident, with an IdenticalCtx carrying the pairs
// already assumed equal. The class predicates share AllTypes, which tests an ordinary type by its
// underlying type and a type parameter by each term of its type set. A type parameter therefore
// belongs to a class only when its whole type set does.
uint16_t BasicInfoOf(Type* t) {
  if (auto* b = UnderAs<Basic>(t)) return b->info;
  return 0;
}

// Checks all types of a type parameter's type set (or t itself) against pred.
template <class Pred>
bool AllTypes(Type* t, Pred pred) {
  if (auto* tp = As<TypeParam>(t)) {
    const TypeSet& ts = tp->Iface()->typeSet();
    // A type parameter without specific terms fails each class predicate, because nothing is known
    // about its underlying type. With the terms ~int | ~string, IsInteger fails at string, while
    // IsOrdered holds for both.
    if (ts.allTypes || ts.terms.empty()) return false;
    for (const Term& term : ts.terms)
      if (!pred(term.type->Underlying())) return false;
    return true;
  }
  return pred(t->Underlying());
}

// State of one top-level comparison. Both vectors work as stacks: the Signature and Interface
// cases push their pairs and take them off again before returning, so sibling types compared later
// don't inherit those assumptions.
struct IdenticalCtx {
  bool ignoreTags;
  // Pairs of type parameters considered identical while comparing generic signatures.
  std::vector<std::pair<TypeParam*, TypeParam*>> tparams;
  // Interfaces being compared: a pair met again is assumed identical (recursive interfaces).
  std::vector<std::pair<Type*, Type*>> ifaces;
};

bool Ident(Type* x, Type* y, IdenticalCtx& c);

bool IdentTuple(Tuple* x, Tuple* y, IdenticalCtx& c) {
  // A null tuple counts as an empty one, so a signature without results matches whether its tuple
  // is null or has no vars.
  size_t nx = x ? x->vars.size() : 0, ny = y ? y->vars.size() : 0;
  if (nx != ny) return false;
  for (size_t i = 0; i < nx; i++)
    if (!Ident(x->vars[i]->type(), y->vars[i]->type(), c)) return false;
  return true;
}

// Compares by structure, with pointer equality as the shortcut. That shortcut is also the only way
// a Named type without type arguments can match, since its case below returns false.
bool Ident(Type* x, Type* y, IdenticalCtx& c) {
  if (x == y) return true;
  if (x == nullptr || y == nullptr) return false;
  if (x->kind() != y->kind()) return false;
  switch (x->kind()) {
    case TypeKind::Basic:
      return static_cast<Basic*>(x)->basic == static_cast<Basic*>(y)->basic;
    case TypeKind::Pointer:
      return Ident(static_cast<Pointer*>(x)->elem, static_cast<Pointer*>(y)->elem, c);
    case TypeKind::Slice:
      return Ident(static_cast<Slice*>(x)->elem, static_cast<Slice*>(y)->elem, c);
    case TypeKind::Array: {
      auto *a = static_cast<Array*>(x), *b = static_cast<Array*>(y);
      return a->len == b->len && Ident(a->elem, b->elem, c);
    }
    case TypeKind::Map: {
      auto *a = static_cast<Map*>(x), *b = static_cast<Map*>(y);
      return Ident(a->key, b->key, c) && Ident(a->elem, b->elem, c);
    }
    case TypeKind::Chan: {
      auto *a = static_cast<Chan*>(x), *b = static_cast<Chan*>(y);
      return a->dir == b->dir && Ident(a->elem, b->elem, c);
    }
    case TypeKind::Struct: {
      auto *a = static_cast<Struct*>(x), *b = static_cast<Struct*>(y);
      if (a->fields.size() != b->fields.size()) return false;
      for (size_t i = 0; i < a->fields.size(); i++) {
        Var *f = a->fields[i], *g = b->fields[i];
        // Id() adds the package path to unexported names, so a field x from package p differs from
        // a field x of package q, while exported names match across packages.
        if (f->embedded != g->embedded || f->Id() != g->Id()) return false;
        if (!c.ignoreTags && a->tags[i] != b->tags[i]) return false;
        if (!Ident(f->type(), g->type(), c)) return false;
      }
      return true;
    }
    case TypeKind::Tuple:
      return IdentTuple(static_cast<Tuple*>(x), static_cast<Tuple*>(y), c);
    case TypeKind::Signature: {
      auto *a = static_cast<Signature*>(x), *b = static_cast<Signature*>(y);
      if (a->typeParams.size() != b->typeParams.size() || a->variadic != b->variadic) return false;
      // Type parameters are paired by position before any constraint is compared, because a
      // constraint may mention any parameter of the list. For func[T any](T) and func[U any](U),
      // the pair (T, U) makes the two parameter types equal.
      size_t mark = c.tparams.size();
      for (size_t i = 0; i < a->typeParams.size(); i++) c.tparams.emplace_back(a->typeParams[i], b->typeParams[i]);
      bool ok = true;
      for (size_t i = 0; ok && i < a->typeParams.size(); i++)
        ok = Ident(a->typeParams[i]->constraint, b->typeParams[i]->constraint, c);
      ok = ok && IdentTuple(a->params, b->params, c) && IdentTuple(a->results, b->results, c);
      // Drops just this signature's pairs. The code above sets ok instead of returning early so
      // that this line is reached on failure too.
      c.tparams.resize(mark);
      return ok;
    }
    case TypeKind::Union: {
      auto *a = static_cast<Union*>(x), *b = static_cast<Union*>(y);
      if (a->terms.size() != b->terms.size()) return false;
      // Union terms match in any order, so int | string equals string | int. The tilde has to
      // agree as well: ~int doesn't match int.
      for (const Term& t : a->terms) {
        bool found = false;
        for (const Term& u : b->terms)
          if (t.tilde == u.tilde && Ident(t.type, u.type, c)) found = true;
        if (!found) return false;
      }
      return true;
    }
    case TypeKind::Interface: {
      auto *a = static_cast<Interface*>(x), *b = static_cast<Interface*>(y);
      // Interfaces are compared by their computed type sets rather than by how they were written,
      // so embedding a method and declaring it directly give the same result.
      const TypeSet &sa = a->typeSet(), &sb = b->typeSet();
      if (sa.comparable != sb.comparable || sa.allTypes != sb.allTypes) return false;
      if (sa.methods.size() != sb.methods.size() || sa.terms.size() != sb.terms.size()) return false;
      // Methods are matched index by index, which relies on both type sets listing them in the
      // same order. Checking the names first settles most mismatches before any signature is
      // entered.
      for (size_t i = 0; i < sa.methods.size(); i++) {
        if (sa.methods[i]->Id() != sb.methods[i]->Id()) return false;
      }
      for (const Term& t : sa.terms) {
        bool found = false;
        for (const Term& u : sb.terms)
          if (t.tilde == u.tilde && Ident(t.type, u.type, c)) found = true;
        if (!found) return false;
      }
      for (auto& [p, q] : c.ifaces)
        if ((p == x && q == y) || (p == y && q == x)) return true;
      // The pair must be on the stack before the method signatures are compared. If a method
      // mentions its own interface, the comparison comes back to the same pair, and the loop above
      // ends it with true instead of recursing forever.
      c.ifaces.emplace_back(x, y);
      bool same = true;
      for (size_t i = 0; same && i < sa.methods.size(); i++)
        same = Ident(sa.methods[i]->type(), sb.methods[i]->type(), c);
      c.ifaces.pop_back();
      return same;
    }
    case TypeKind::Named: {
      auto *a = static_cast<Named*>(x), *b = static_cast<Named*>(y);
      if (a->orig != b->orig || a->typeArgs.size() != b->typeArgs.size()) return false;
      // Two instances of one generic type are identical when their type arguments are, even if
      // they are separate objects. Without type arguments, only the pointer check at the top could
      // have matched.
      if (a->typeArgs.empty()) return false;  // distinct declarations
      for (size_t i = 0; i < a->typeArgs.size(); i++)
        if (!Ident(a->typeArgs[i], b->typeArgs[i], c)) return false;
      return true;
    }
    case TypeKind::TypeParam:
      // Distinct type parameters are equal only as a pair registered by an enclosing signature.
      // The order matters: p comes from the x side and q from the y side.
      for (auto& [p, q] : c.tparams)
        if (p == x && q == y) return true;
      return false;
  }
  return false;
}

}  // namespace

bool Identical(Type* x, Type* y) {
  IdenticalCtx c{false, {}, {}};
  return Ident(x, y, c);
}

bool IdenticalIgnoreTags(Type* x, Type* y) {
  IdenticalCtx c{true, {}, {}};
  return Ident(x, y, c);
}

bool IsBoolean(Type* t) { return AllTypes(t, [](Type* u) { return (BasicInfoOf(u) & kIsBoolean) != 0; }); }
bool IsInteger(Type* t) { return AllTypes(t, [](Type* u) { return (BasicInfoOf(u) & kIsInteger) != 0; }); }
bool IsUnsigned(Type* t) { return AllTypes(t, [](Type* u) { return (BasicInfoOf(u) & kIsUnsigned) != 0; }); }
bool IsFloat(Type* t) { return AllTypes(t, [](Type* u) { return (BasicInfoOf(u) & kIsFloat) != 0; }); }
bool IsComplex(Type* t) { return AllTypes(t, [](Type* u) { return (BasicInfoOf(u) & kIsComplex) != 0; }); }
bool IsNumeric(Type* t) { return AllTypes(t, [](Type* u) { return (BasicInfoOf(u) & kIsNumeric) != 0; }); }
bool IsString(Type* t) { return AllTypes(t, [](Type* u) { return (BasicInfoOf(u) & kIsString) != 0; }); }
// Tests each term against the combined mask, so a type parameter with terms int | string passes
// here although both IsNumeric and IsString reject it.
bool IsNumericOrString(Type* t) {
  return AllTypes(t, [](Type* u) { return (BasicInfoOf(u) & (kIsNumeric | kIsString)) != 0; });
}
bool IsOrdered(Type* t) { return AllTypes(t, [](Type* u) { return (BasicInfoOf(u) & kIsOrdered) != 0; }); }
// Excludes type parameters explicitly, unlike the AllTypes predicates: one whose terms are all
// constant types still gives false.
bool IsConstType(Type* t) {
  auto* b = As<Basic>(t ? t->Underlying() : nullptr);
  return b != nullptr && !IsTypeParam(t) && (b->info & kIsConstType) != 0;
}
// Looks at the type itself, not its underlying type, and accepts a null result of the cast.
bool IsUntyped(Type* t) {
  auto* b = As<Basic>(t);
  return b != nullptr && (b->info & kIsUntyped) != 0;
}
bool IsInterface(Type* t) { return t != nullptr && !IsTypeParam(t) && As<Interface>(t->Underlying()) != nullptr; }
bool IsTypeParam(Type* t) { return As<TypeParam>(t) != nullptr; }

bool HasNil(Type* t) {
  if (t == nullptr) return false;
  if (auto* tp = As<TypeParam>(t)) {
    const TypeSet& ts = tp->Iface()->typeSet();
    // Nil must be valid for each term, so a type parameter with no specific terms has no nil, and
    // []int | int fails at int.
    if (ts.allTypes || ts.terms.empty()) return false;
    for (const Term& term : ts.terms)
      if (!HasNil(term.type->Underlying())) return false;
    return true;
  }
  switch (t->Underlying()->kind()) {
    case TypeKind::Basic: return static_cast<Basic*>(t->Underlying())->basic == BasicKind::UnsafePointer;
    case TypeKind::Slice:
    case TypeKind::Pointer:
    case TypeKind::Signature:
    case TypeKind::Map:
    case TypeKind::Chan:
    case TypeKind::Interface: return true;
    default: return false;
  }
}

namespace {
// Entries stay in seen after a type has been checked. That is sound because a failure ends the
// whole walk with false, so a type found there has either passed or is still being checked further
// up. Assuming true for it ends the recursion.
bool ComparableRec(Type* t, std::vector<Type*>& seen) {
  if (seen.size() > 64) return true;  // invalid recursive types (reported elsewhere)
  for (Type* s : seen)
    if (s == t) return true;
  if (auto* tp = As<TypeParam>(t)) {
    // Every type of the type set must be comparable (comparable alone admits only such types).
    const TypeSet& ts = tp->Iface()->typeSet();
    if (ts.allTypes) return ts.comparable;
    if (ts.terms.empty()) return false;
    for (const Term& term : ts.terms)
      if (!ComparableRec(term.type, seen)) return false;
    return true;
  }
  Type* u = t->Underlying();
  switch (u->kind()) {
    case TypeKind::Basic: return static_cast<Basic*>(u)->basic != BasicKind::UntypedNil;
    case TypeKind::Pointer:
    case TypeKind::Chan:
    case TypeKind::Interface: return true;
    case TypeKind::Struct: {
      // Only structs and arrays are recorded, since they are the kinds whose comparability depends
      // on their parts. Pointers, channels and interfaces are accepted without looking inside.
      seen.push_back(t);
      for (Var* f : static_cast<Struct*>(u)->fields)
        if (!ComparableRec(f->type(), seen)) return false;
      return true;
    }
    case TypeKind::Array:
      seen.push_back(t);
      return ComparableRec(static_cast<Array*>(u)->elem, seen);
    default: return false;
  }
}
}  // namespace

bool Comparable(Type* t) {
  std::vector<Type*> seen;
  return t != nullptr && ComparableRec(t, seen);
}

// Gives an untyped constant's type the type it takes when the context supplies none, such as int
// for 1 and float64 for 1.5. Typed values and untyped nil come back unchanged.
Type* Default(Type* t) {
  if (auto* b = As<Basic>(t)) {
    switch (b->basic) {
      case BasicKind::UntypedBool: return Typ(BasicKind::Bool);
      case BasicKind::UntypedInt: return Typ(BasicKind::Int);
      case BasicKind::UntypedRune: return RuneType();
      case BasicKind::UntypedFloat: return Typ(BasicKind::Float64);
      case BasicKind::UntypedComplex: return Typ(BasicKind::Complex128);
      case BasicKind::UntypedString: return Typ(BasicKind::String);
      default: break;
    }
  }
  return t;
}

bool ContainsTypeParam(Type* t) {
  if (t == nullptr) return false;
  switch (t->kind()) {
    case TypeKind::Basic: return false;
    case TypeKind::Pointer: return ContainsTypeParam(static_cast<Pointer*>(t)->elem);
    case TypeKind::Slice: return ContainsTypeParam(static_cast<Slice*>(t)->elem);
    case TypeKind::Array: return ContainsTypeParam(static_cast<Array*>(t)->elem);
    case TypeKind::Map:
      return ContainsTypeParam(static_cast<Map*>(t)->key) || ContainsTypeParam(static_cast<Map*>(t)->elem);
    case TypeKind::Chan: return ContainsTypeParam(static_cast<Chan*>(t)->elem);
    case TypeKind::Struct:
      for (Var* f : static_cast<Struct*>(t)->fields)
        if (ContainsTypeParam(f->type())) return true;
      return false;
    case TypeKind::Tuple:
      for (Var* v : static_cast<Tuple*>(t)->vars)
        if (ContainsTypeParam(v->type())) return true;
      return false;
    case TypeKind::Signature: {
      auto* s = static_cast<Signature*>(t);
      // A signature that declares type parameters counts even if its params and results don't use
      // them.
      return !s->typeParams.empty() || ContainsTypeParam(s->params) || ContainsTypeParam(s->results);
    }
    case TypeKind::Union:
      for (const Term& term : static_cast<Union*>(t)->terms)
        if (ContainsTypeParam(term.type)) return true;
      return false;
    case TypeKind::Interface: {
      auto* i = static_cast<Interface*>(t);
      for (Func* m : i->methods)
        if (ContainsTypeParam(m->type())) return true;
      for (Type* e : i->embeddeds)
        if (ContainsTypeParam(e)) return true;
      return false;
    }
    case TypeKind::Named: {
      // Looks at the type arguments but not at the underlying type, which also keeps recursive
      // named types from looping. With T a type parameter, List[T] gives true and List[int] false.
      auto* n = static_cast<Named*>(t);
      if (n->IsGeneric()) return true;
      for (Type* a : n->typeArgs)
        if (ContainsTypeParam(a)) return true;
      return false;
    }
    case TypeKind::TypeParam: return true;
  }
  return false;
}

}  // namespace gointerp::types
