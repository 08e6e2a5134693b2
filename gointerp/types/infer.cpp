// Generics: core types and type argument inference by unification.
#include <algorithm>
#include <map>

#include "gointerp/types/checker.h"

namespace gointerp::types {

// Works out the type arguments of generic calls and of generic functions assigned to a function
// type, and computes the core types this relies on. Infer swaps the callee's type parameters for
// fresh copies, then a Unifier matches parameter types against argument types, writing bindings
// straight into a vector indexed like the parameter list. Constraint core types, then the defaults
// of untyped constants, fill what is still unknown, and the results are substituted into each
// other before they are handed back. ReverseInfer drives the same Unifier with a target signature
// in place of arguments. A failed unification keeps the bindings it already made, so callers give
// up on failure.
void ResolveInstanceUnderlying(Named* n);

// ---- core types ----

namespace {

// Joins the underlying type u of one more term into the core su found so far; false when there is none.
// Channels of one element type join to the most restrictive direction.
bool JoinCore(Type*& su, Type* u) {
  if (su == nullptr) {
    su = u;
    return true;
  }
  if (auto* a = As<Chan>(su)) {
    if (auto* b = As<Chan>(u); b != nullptr && Identical(a->elem, b->elem)) {
      // A bidirectional core gives way to the new channel, and a directional core survives a
      // bidirectional one. So chan int followed by <-chan int yields <-chan int, and a further
      // chan<- int then fails because the two directions conflict.
      if (a->dir == ChanDir::SendRecv) su = b;
      else if (b->dir != ChanDir::SendRecv && b->dir != a->dir) return false;
      return true;
    }
  }
  return Identical(su, u);
}

}  // namespace

// For an ordinary type this is the underlying type. For a type parameter it is the one type that
// the underlying types of all constraint terms join to, or null when they disagree, so callers
// must handle null.
Type* Checker::CoreType(Type* t) {
  if (t == nullptr) return nullptr;
  auto* tp = As<TypeParam>(t);
  if (tp == nullptr) {
    if (auto* iface = UnderAs<Interface>(t)) {
      const TypeSet& ts = iface->typeSet();
      if (ts.allTypes) return iface;
      // An interface with type terms as a value type: no core type unless a single one.
    }
    return t->Underlying();
  }
  const TypeSet& ts = tp->Iface()->typeSet();
  // A constraint without type terms, such as any, gives nothing to join, so there is no core type.
  if (ts.allTypes || ts.terms.empty()) return nullptr;
  Type* su = nullptr;
  for (const Term& term : ts.terms) {
    if (!JoinCore(su, term.type->Underlying())) return nullptr;
  }
  return su;
}

// Like CoreType, but string and []byte may be mixed in one constraint. Terms are compared with
// plain Identical, so channels of different directions do not join here.
Type* Checker::CoreString(Type* t) {
  auto* tp = As<TypeParam>(t);
  if (tp == nullptr) return t->Underlying();
  const TypeSet& ts = tp->Iface()->typeSet();
  if (ts.allTypes || ts.terms.empty()) return nullptr;
  Type* su = nullptr;
  bool hasString = false;
  for (const Term& term : ts.terms) {
    Type* u = term.type->Underlying();
    if (IsString(u)) {
      hasString = true;
      // A string term takes part as []byte and is remembered in hasString. For string | []byte
      // both terms compare equal as []byte and the result is string; for string | []int the
      // comparison fails and the result is null.
      u = heap.New<Slice>(ByteType());
    }
    if (su == nullptr) su = u;
    else if (!Identical(su, u)) return nullptr;
  }
  if (hasString) return Typ(BasicKind::String);
  return su;
}

// ---- inference ----

namespace {

// Matches pairs of types and binds the listed type parameters on the way. It holds a view of the
// parameter list and a reference to the caller's vector, so both must outlive it and keep matching
// indices.
class Unifier {
 public:
  Unifier(std::span<TypeParam* const> tparams, std::vector<Type*>& targs, std::function<Type*(Type*)> core)
      : tparams_(tparams), targs_(targs), core_(std::move(core)) {}

  // Compares by pointer, so a copy of a type parameter is not found. That is what lets Infer tell
  // its fresh parameters from the caller's own.
  int IndexOf(Type* t) const {
    for (size_t i = 0; i < tparams_.size(); i++)
      if (tparams_[i] == t) return int(i);
    return -1;
  }

  // Unifies x (may mention type parameters) with y. inexact allows named vs unnamed by underlying type.
  bool Unify(Type* x, Type* y, bool inexact, int depth = 0) {
    // Bindings may refer to parameters that are themselves bound, so the recursion could go round
    // in circles; past 64 levels the match counts as failed.
    if (depth > 64) return false;
    if (x == y) return true;
    if (x == nullptr || y == nullptr) return false;
    int i = IndexOf(x);
    int j = IndexOf(y);
    if (i >= 0 && j >= 0) {
      // Nothing can be bound yet, so the pair is only noted; Propagate copies the type across once
      // one side is known.
      if (targs_[size_t(i)] == nullptr && targs_[size_t(j)] == nullptr) {
        // Both unknown: they are the same type, whichever is found later.
        joins_.emplace_back(size_t(i), size_t(j));
        return true;
      }
      if (targs_[size_t(i)] == nullptr) {
        targs_[size_t(i)] = targs_[size_t(j)];
        return true;
      }
      if (targs_[size_t(j)] == nullptr) {
        targs_[size_t(j)] = targs_[size_t(i)];
        return true;
      }
      // Both sides are known, so their types must match too, which can bind further parameters
      // mentioned inside them.
      return Unify(targs_[size_t(i)], targs_[size_t(j)], inexact, depth + 1);
    }
    // Puts the listed parameter on the x side, so the binding code below is needed only once.
    if (j >= 0 && i < 0) std::swap(x, y), std::swap(i, j);
    if (i >= 0) {
      Type*& bound = targs_[size_t(i)];
      if (bound == nullptr) {
        bound = y;
        return true;
      }
      if (Identical(bound, y)) return true;
      if (inexact) {
        // Prefer a named type over an unnamed one with the same underlying type.
        if (As<Named>(bound) == nullptr && As<Named>(y) != nullptr && Identical(bound, y->Underlying())) {
          // With []int bound first and a named type IDs, declared as []int, seen next, the binding
          // becomes IDs. The check after this one keeps IDs when the two arrive in the opposite
          // order, so argument order does not matter here.
          bound = y;
          return true;
        }
        if (As<Named>(y) == nullptr && As<Named>(bound) != nullptr && Identical(bound->Underlying(), y)) return true;
        if (IsInterface(bound) || IsInterface(y)) return false;
        return Unify(bound->Underlying(), y->Underlying(), false, depth + 1) && Identical(bound->Underlying(), y->Underlying());
      }
      return false;
    }
    // Neither is a type parameter of the list. A type parameter of the caller matches through
    // its core type.
    if (inexact && IsTypeParam(y) && !IsTypeParam(x)) {
      // An argument whose type is the caller's parameter S with constraint ~[]int matches a
      // parameter type []E through the core []int, which binds E to int. Without a core type y
      // stays as it is and the kind check decides.
      if (Type* c = core_(y)) y = c;
    }
    if (inexact && IsTypeParam(x) && !IsTypeParam(y)) {
      if (Type* c = core_(x)) x = c;
    }
    if (inexact) {
      auto* nx = As<Named>(x);
      auto* ny = As<Named>(y);
      // Only a mix of one named and one unnamed type is unwrapped. Two named types must stay
      // wrapped, so that the Named case below can compare their origin and type arguments.
      if ((nx != nullptr) != (ny != nullptr)) {
        if (nx != nullptr && !IsInterface(x)) x = x->Underlying();
        else if (ny != nullptr && !IsInterface(y)) y = y->Underlying();
      }
    }
    if (x->kind() != y->kind()) return false;
    switch (x->kind()) {
      case TypeKind::Basic: return Identical(x, y);
      case TypeKind::Pointer:
        // Inexact matching ends at the outermost level: component types are unified exactly,
        // because in Go []MyInt and []int are different types even if MyInt is declared as int.
        return Unify(static_cast<Pointer*>(x)->elem, static_cast<Pointer*>(y)->elem, false, depth + 1);
      case TypeKind::Slice: return Unify(static_cast<Slice*>(x)->elem, static_cast<Slice*>(y)->elem, false, depth + 1);
      case TypeKind::Array:
        return static_cast<Array*>(x)->len == static_cast<Array*>(y)->len &&
               Unify(static_cast<Array*>(x)->elem, static_cast<Array*>(y)->elem, false, depth + 1);
      case TypeKind::Map:
        return Unify(static_cast<Map*>(x)->key, static_cast<Map*>(y)->key, false, depth + 1) &&
               Unify(static_cast<Map*>(x)->elem, static_cast<Map*>(y)->elem, false, depth + 1);
      case TypeKind::Chan: {
        auto *a = static_cast<Chan*>(x), *b = static_cast<Chan*>(y);
        // In inexact mode the direction is ignored and the element types alone decide; a nested
        // channel must agree in direction as well.
        if (a->dir != b->dir && !inexact) return false;
        return Unify(a->elem, b->elem, false, depth + 1);
      }
      case TypeKind::Struct: {
        auto *a = static_cast<Struct*>(x), *b = static_cast<Struct*>(y);
        if (a->fields.size() != b->fields.size()) return false;
        for (size_t k = 0; k < a->fields.size(); k++) {
          if (a->fields[k]->name() != b->fields[k]->name() || a->fields[k]->embedded != b->fields[k]->embedded) return false;
          if (!Unify(a->fields[k]->type(), b->fields[k]->type(), false, depth + 1)) return false;
        }
        return true;
      }
      case TypeKind::Tuple: {
        auto *a = static_cast<Tuple*>(x), *b = static_cast<Tuple*>(y);
        if (a->vars.size() != b->vars.size()) return false;
        for (size_t k = 0; k < a->vars.size(); k++)
          if (!Unify(a->vars[k]->type(), b->vars[k]->type(), false, depth + 1)) return false;
        return true;
      }
      case TypeKind::Signature: {
        auto *a = static_cast<Signature*>(x), *b = static_cast<Signature*>(y);
        return a->variadic == b->variadic && Unify(a->params, b->params, false, depth + 1) &&
               Unify(a->results, b->results, false, depth + 1);
      }
      case TypeKind::Interface: {
        if (Identical(x, y)) return true;
        auto *a = static_cast<Interface*>(x), *b = static_cast<Interface*>(y);
        const TypeSet &sa = a->typeSet(), &sb = b->typeSet();
        if (sa.methods.size() != sb.methods.size()) return false;
        // Methods are paired by position, so this relies on both type sets listing them in the
        // same order. Their signatures are unified and can bind type parameters.
        for (size_t k = 0; k < sa.methods.size(); k++) {
          if (sa.methods[k]->Id() != sb.methods[k]->Id()) return false;
          if (!Unify(sa.methods[k]->type(), sb.methods[k]->type(), false, depth + 1)) return false;
        }
        return true;
      }
      case TypeKind::Named: {
        auto *a = static_cast<Named*>(x), *b = static_cast<Named*>(y);
        // Instances match only when they come from the same generic type; their arguments are then
        // unified pairwise, so List[T] against List[int] binds T to int.
        if (a->orig != b->orig) return false;
        if (a->typeArgs.size() != b->typeArgs.size()) return false;
        for (size_t k = 0; k < a->typeArgs.size(); k++)
          if (!Unify(a->typeArgs[k], b->typeArgs[k], false, depth + 1)) return false;
        return true;
      }
      default: return Identical(x, y);
    }
  }

  // Copies types between type parameters unified with each other while both were unknown.
  void Propagate() {
    // Repeats because joins can form chains. With joins (0,1) and (1,2) and only slot 2 known, the
    // first pass fills slot 1, the second fills slot 0 and the third finds nothing to do. Only
    // empty slots are filled, so the loop ends.
    for (bool changed = true; changed;) {
      changed = false;
      for (auto [i, j] : joins_) {
        if (targs_[i] != nullptr && targs_[j] == nullptr) targs_[j] = targs_[i], changed = true;
        if (targs_[j] != nullptr && targs_[i] == nullptr) targs_[i] = targs_[j], changed = true;
      }
    }
  }

 private:
  std::span<TypeParam* const> tparams_;
  // Owned by the caller, which may also fill slots between calls to Unify; a null entry means not
  // yet inferred.
  std::vector<Type*>& targs_;
  std::function<Type*(Type*)> core_;
  // Index pairs of parameters that met while both were unknown.
  std::vector<std::pair<size_t, size_t>> joins_;
};

// The core term of a type parameter's constraint: its only term (single), or else the core type
// of all its terms with a tilde when any term has one.
Type* CoreTerm(TypeParam* tp, bool* tilde, bool* single) {
  const TypeSet& ts = tp->Iface()->typeSet();
  *single = false;
  *tilde = false;
  if (ts.allTypes || ts.terms.empty()) return nullptr;
  if (ts.terms.size() == 1) {
    *single = true;
    *tilde = ts.terms[0].tilde;
    // A single term is returned as written, not as its underlying type, so a parameter inferred
    // from it keeps a named type.
    return ts.terms[0].type;
  }
  Type* su = nullptr;
  for (const Term& term : ts.terms) {
    if (term.tilde) *tilde = true;
    // The tilde flag may already be set when the join fails, so callers must test the result for
    // null before using the flags.
    if (!JoinCore(su, term.type->Underlying())) return nullptr;
  }
  return su;
}

// Walks t once for each parameter and reports whether one of them occurs in it, comparing by
// pointer.
bool Mentions(Type* t, std::span<TypeParam* const> tparams, const std::vector<Type*>& targs) {
  (void)targs;
  for (TypeParam* tp : tparams) {
    std::function<bool(Type*)> rec = [&](Type* x) -> bool {
      if (x == nullptr) return false;
      if (x == tp) return true;
      switch (x->kind()) {
        case TypeKind::Pointer: return rec(static_cast<Pointer*>(x)->elem);
        case TypeKind::Slice: return rec(static_cast<Slice*>(x)->elem);
        case TypeKind::Array: return rec(static_cast<Array*>(x)->elem);
        case TypeKind::Map: return rec(static_cast<Map*>(x)->key) || rec(static_cast<Map*>(x)->elem);
        case TypeKind::Chan: return rec(static_cast<Chan*>(x)->elem);
        case TypeKind::Tuple:
          for (Var* v : static_cast<Tuple*>(x)->vars)
            if (rec(v->type())) return true;
          return false;
        case TypeKind::Signature:
          return rec(static_cast<Signature*>(x)->params) || rec(static_cast<Signature*>(x)->results);
        case TypeKind::Struct:
          for (Var* v : static_cast<Struct*>(x)->fields)
            if (rec(v->type())) return true;
          return false;
        case TypeKind::Named:
          // Only the type arguments of a named type are searched, not its underlying type, which
          // keeps the walk finite for types that refer to themselves.
          for (Type* a : static_cast<Named*>(x)->typeArgs)
            if (rec(a)) return true;
          return false;
        default: return false;
      }
    };
    if (rec(t)) return true;
  }
  return false;
}

}  // namespace

// Gives a generic function value the type arguments that fit a target function type: with target
// func(int) int, a func[T any](T) T gets T = int. An operand that is not generic passes through
// unchanged with true; on failure an error is reported and the operand becomes invalid.
bool Checker::ReverseInfer(Operand& x, Type* target) {
  auto* gsig = As<Signature>(x.type);
  auto* tsig = UnderAs<Signature>(target);
  if (gsig == nullptr || gsig->typeParams.empty()) return true;
  std::string what = ExprStr(x.expr);
  auto fail = [&]() {
    Errorf(syntax::NodePos(x.expr), "cannot use generic function " + what + " without instantiation");
    x.mode = Mode::Invalid;
    return false;
  };
  // The length checks must come first, since the loops below index both signatures with the same
  // i.
  if (tsig == nullptr || !tsig->typeParams.empty() || tsig->variadic != gsig->variadic ||
      tsig->params->Len() != gsig->params->Len() || tsig->results->Len() != gsig->results->Len())
    return fail();
  std::vector<Type*> targs(gsig->typeParams.size(), nullptr);
  Unifier u(gsig->typeParams, targs, [this](Type* t) { return CoreType(t); });
  for (size_t i = 0; i < gsig->params->Len(); i++)
    if (!u.Unify(gsig->params->At(i), tsig->params->At(i), true)) return fail();
  for (size_t i = 0; i < gsig->results->Len(); i++)
    if (!u.Unify(gsig->results->At(i), tsig->results->At(i), true)) return fail();
  // A type parameter that occurs in neither parameters nor results has nothing to bind it, and
  // that fails here.
  for (Type* t : targs)
    if (t == nullptr) return fail();
  Signature* inst = InstantiateSignature(gsig, targs, syntax::NodePos(x.expr), true);
  RecordInstance(x.expr, targs, inst);
  x.type = inst;
  RecordTypeAndValue(x.expr, x.mode, inst, {});
  return true;
}

// On entry targsOut holds the explicitly given type arguments, a possibly empty prefix of the
// list; on success it holds all of them. Generic functions among args are instantiated in place.
// With reportErrors off, a mismatch only yields false, without the messages built here.
bool Checker::Infer(Pos pos, std::span<TypeParam* const> tparams0, std::vector<Type*>& targsOut, Tuple* params,
                    std::vector<Operand>& args, bool reportErrors) {
  // Infer with fresh copies of the type parameters, so that arguments typed with the same
  // parameters (a generic function calling itself) are ordinary types here.
  std::vector<TypeParam*> fresh;
  for (TypeParam* tp : tparams0) {
    auto* tn = heap.New<TypeName>(tp->obj->pos(), tp->obj->pkg(), tp->obj->name(), nullptr);
    auto* f = heap.New<TypeParam>(tn, tp->index, tp->constraint);
    f->id = tp->id;
    tn->SetType(f);
    fresh.push_back(f);
  }
  std::vector<Type*> freshTypes(fresh.begin(), fresh.end());
  // Done after all copies exist, because a constraint can mention a later parameter, as in [S
  // ~[]E, E any]. The parameter tuple is rewritten as well, so that it mentions the copies Unify
  // looks for.
  for (TypeParam* f : fresh) f->constraint = Subst(f->constraint, tparams0, freshTypes);
  params = static_cast<Tuple*>(Subst(params, tparams0, freshTypes));
  size_t nCallee = fresh.size();
  if (targsOut.size() > nCallee) return false;
  targsOut.resize(nCallee, nullptr);
  bool complete = true;
  for (Type* t : targsOut)
    if (t == nullptr) complete = false;
  if (complete) return true;
  // Generic functions passed as arguments are inferred together with the callee.
  std::vector<TypeParam*> all(fresh.begin(), fresh.end());
  std::vector<std::pair<size_t, size_t>> genericArgs;  // (argument, first of its type parameters)
  for (size_t i = 0; i < args.size(); i++) {
    auto* gs = As<Signature>(args[i].type);
    if (gs == nullptr || gs->typeParams.empty() || args[i].mode != Mode::Value) continue;
    // Records where this argument's parameters begin in the combined list. With two callee
    // parameters, a generic argument with one parameter starts at 2 and the next generic argument
    // at 3.
    genericArgs.emplace_back(i, all.size());
    for (TypeParam* tp : gs->typeParams) all.push_back(tp);
  }
  std::vector<Type*> targs(all.size(), nullptr);
  std::copy(targsOut.begin(), targsOut.end(), targs.begin());
  // The span points into all, so that vector must not grow from here on.
  std::span<TypeParam* const> tparams = all;
  size_t n = tparams.size();
  Unifier u(tparams, targs, [this](Type* t) { return CoreType(t); });
  auto typeParamsString = [&]() {
    std::string s;
    for (size_t i = 0; i < nCallee; i++) {
      if (i > 0) s += (i + 1 == nCallee) ? " and " : ", ";
      s += tparams[i]->obj->name();
    }
    return s;
  };
  auto mismatch = [&](Type* par, Operand& arg) {
    if (!reportErrors) return;
    // If nothing is bound yet, the message names the parameters that cannot be inferred; otherwise
    // it shows the parameter type with the known bindings filled in, provided the substitution
    // changed it.
    bool allFailed = true;
    for (Type* t : targs)
      if (t != nullptr) allFailed = false;
    if (allFailed) {
      Errorf(syntax::NodePos(arg.expr), "type " + TS(arg.type) + " of " + ExprStr(arg.expr) + " does not match " +
                                            TS(par) + " (cannot infer " + typeParamsString() + ")");
      return;
    }
    Type* inferred = Subst(par, tparams, targs);
    if (inferred != par)
      Errorf(syntax::NodePos(arg.expr), "type " + TS(arg.type) + " of " + ExprStr(arg.expr) +
                                            " does not match inferred type " + TS(inferred) + " for " + TS(par));
    else
      Errorf(syntax::NodePos(arg.expr), "type " + TS(arg.type) + " of " + ExprStr(arg.expr) + " does not match " + TS(par));
  };
  // Typed arguments first.
  std::vector<size_t> untypedArgs;
  for (size_t i = 0; i < args.size() && i < params->vars.size(); i++) {
    Operand& a = args[i];
    if (a.Invalid()) return false;
    Type* par = params->vars[i]->type();
    if (!Mentions(par, tparams, targs)) continue;
    if (IsUntyped(a.type)) {
      // An untyped constant has no definite type yet, so it waits until typed arguments have had
      // their say. For a composite parameter type such as []T, an untyped argument contributes
      // nothing.
      if (IsTypeParam(par)) untypedArgs.push_back(i);
      continue;
    }
    if (!u.Unify(par, a.type, true)) {
      mismatch(par, a);
      return false;
    }
  }
  // Core types of constraints.
  u.Propagate();
  // Type parameters with a core type: a known argument must unify with it, an unknown one
  // with a single exact term is that term.
  auto coreAdjust = [&]() -> bool {
    // A binding found for one parameter can settle another, so this repeats until a round changes
    // nothing. With S ~[]E and S bound to a named slice of int, unifying S with its core []E binds
    // E to int.
    for (size_t round = 0; round <= n + 1; round++) {
      bool changed = false;
      for (size_t i = 0; i < n; i++) {
        bool tilde = false, single = false;
        Type* core = CoreTerm(tparams[i], &tilde, &single);
        if (core == nullptr) continue;
        if (targs[i] != nullptr) {
          // Unify does not tell whether it bound something, so a copy is compared afterwards to
          // decide on another round.
          std::vector<Type*> before = targs;
          if (!u.Unify(targs[i], core, true)) {
            if (reportErrors)
              Errorf(pos, TS(tparams[i]) + " (type " + TS(targs[i]) + ") does not satisfy " + TS(tparams0[i]->constraint));
            return false;
          }
          if (before != targs) changed = true;
        } else if (single && !tilde) {
          // A tilde term such as ~int also admits named types, so it cannot settle an unknown
          // parameter; a plain int can.
          targs[i] = core;
          changed = true;
        }
      }
      u.Propagate();
      if (!changed) break;
    }
    return true;
  };
  // Runs before the untyped constants are looked at, so a type fixed by a constraint wins over a
  // constant's default.
  if (!coreAdjust()) return false;
  // Untyped constant arguments for still-unknown type parameters: the largest default kind wins.
  std::map<size_t, Type*> maxUntyped;
  for (size_t i : untypedArgs) {
    Operand& a = args[i];
    int k = u.IndexOf(params->vars[i]->type());
    // A parameter already bound by a typed argument ignores its constants: for f(x, 1) with x a
    // float64 and both parameters of type T, T stays float64.
    if (k < 0 || targs[size_t(k)] != nullptr) continue;
    if (a.IsNil()) {
      if (reportErrors) Errorf(syntax::NodePos(a.expr), "cannot use untyped nil as argument for type parameter " + tparams[size_t(k)]->obj->name());
      continue;
    }
    Type*& m = maxUntyped[size_t(k)];
    if (m == nullptr) {
      m = a.type;
    } else {
      Type* mt = nullptr;
      // Relies on the order of the BasicKind values to rank numeric kinds. For f(1, 2.5) the
      // untyped float outranks the untyped int, so T becomes float64. Other kinds must be
      // identical, so mixing a string and a number fails.
      if (IsNumeric(m) && IsNumeric(a.type))
        mt = static_cast<Basic*>(m)->basic > static_cast<Basic*>(a.type)->basic ? m : a.type;
      else if (Identical(m, a.type))
        mt = m;
      if (mt == nullptr) {
        if (reportErrors)
          Errorf(syntax::NodePos(a.expr), "mismatched types " + TS(m) + " and " + TS(a.type) +
                                              " (cannot infer " + tparams[size_t(k)]->obj->name() + ")");
        return false;
      }
      m = mt;
    }
  }
  for (auto& [k, t] : maxUntyped) targs[k] = Default(t);
  u.Propagate();
  // The constants may have bound parameters whose constraints now determine others, or which
  // conflict with their core type.
  if (!coreAdjust()) return false;
  // A type argument that mentions its own parameter (directly or through others) cannot be
  // inferred; dropping those keeps the substitution below finite.
  {
    // uses[i] lists the parameters that the type found for i mentions directly; the search below
    // follows these edges to see whether i leads back to itself.
    std::vector<std::vector<size_t>> uses(n);
    for (size_t i = 0; i < n; i++) {
      if (targs[i] == nullptr) continue;
      for (size_t j = 0; j < n; j++) {
        TypeParam* one[] = {tparams[j]};
        if (Mentions(targs[i], one, targs)) uses[i].push_back(j);
      }
    }
    for (size_t i = 0; i < n; i++) {
      std::vector<bool> seen(n, false);
      std::vector<size_t> stack(uses[i].begin(), uses[i].end());
      bool cycle = false;
      while (!stack.empty() && !cycle) {
        size_t k = stack.back();
        stack.pop_back();
        if (k == i) cycle = true;
        if (seen[k]) continue;
        seen[k] = true;
        for (size_t d : uses[k]) stack.push_back(d);
      }
      // uses is left unchanged, so with T = []U and U = []T both are dropped, not just the first.
      // They are then reported as not inferable.
      if (cycle) targs[i] = nullptr;
    }
  }
  // Substitute inferred types into each other.
  for (size_t round = 0; round <= n; round++) {
    bool changed = false;
    for (size_t i = 0; i < n; i++) {
      if (targs[i] == nullptr) continue;
      Type* s = Subst(targs[i], tparams, targs);
      if (s != targs[i]) {
        targs[i] = s;
        changed = true;
      }
    }
    if (!changed) break;
  }
  for (size_t i = 0; i < n; i++) {
    // Covers the parameters of generic arguments too, so the call fails if one of those stays open
    // even when the callee's own are all known.
    if (targs[i] == nullptr || Mentions(targs[i], tparams, targs)) {
      if (reportErrors) {
        std::string fname = inferFun != nullptr ? ExprStr(inferFun) : std::string("function");
        Errorf(pos, "in call to " + fname + ", cannot infer " + tparams[i]->obj->name() + " (declared at " +
                        tparams[i]->obj->pos().Position().String() + ")");
      }
      return false;
    }
  }
  // Only the callee's part goes back to the caller; the rest of targs belongs to the generic
  // arguments handled next.
  std::copy(targs.begin(), targs.begin() + long(nCallee), targsOut.begin());
  // Instantiate the generic function arguments with what was inferred for them.
  for (auto [i, start] : genericArgs) {
    auto* gs = static_cast<Signature*>(args[i].type);
    std::vector<Type*> own(targs.begin() + long(start), targs.begin() + long(start + gs->typeParams.size()));
    Signature* inst = InstantiateSignature(gs, own, syntax::NodePos(args[i].expr), true);
    RecordInstance(args[i].expr, own, inst);
    // From here on the argument has an ordinary function type, in the operand as well as in the
    // recorded information.
    args[i].type = inst;
    RecordTypeAndValue(args[i].expr, args[i].mode, inst, {});
  }
  return true;
}

}  // namespace gointerp::types
