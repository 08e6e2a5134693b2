// Generics: substitution of type arguments and instantiation of generic types, methods and signatures.
#include <map>

#include "gointerp/types/checker.h"

namespace gointerp::types {

void ResolveInstanceUnderlying(Named* n);


namespace {

// Replaces type parameters by the type arguments at the same index. Types are not modified in
// place: a changed part leads to new nodes up to the root, while unchanged parts are shared with
// the input.
class Substituter {
 public:
  Substituter(Heap& heap, std::span<TypeParam* const> tparams, std::span<Type* const> targs)
      : heap_(heap), tparams_(tparams), targs_(targs) {}

  // Returns the very same pointer when nothing was replaced. Callers rely on that, comparing
  // pointers to decide whether the enclosing type must be rebuilt.
  Type* Do(Type* t) {
    if (t == nullptr) return nullptr;
    switch (t->kind()) {
      case TypeKind::Basic: return t;
      case TypeKind::TypeParam: {
        // A parameter with no argument at its index, or a null one, stays as it is, so a short or
        // partly filled argument list gives a partial substitution.
        for (size_t i = 0; i < tparams_.size() && i < targs_.size(); i++)
          if (tparams_[i] == t) return targs_[i] != nullptr ? targs_[i] : t;
        return t;
      }
      case TypeKind::Pointer: {
        auto* p = static_cast<Pointer*>(t);
        Type* e = Do(p->elem);
        return e == p->elem ? t : heap_.New<Pointer>(e);
      }
      case TypeKind::Slice: {
        auto* s = static_cast<Slice*>(t);
        Type* e = Do(s->elem);
        return e == s->elem ? t : heap_.New<Slice>(e);
      }
      case TypeKind::Array: {
        auto* a = static_cast<Array*>(t);
        Type* e = Do(a->elem);
        return e == a->elem ? t : heap_.New<Array>(a->len, e);
      }
      case TypeKind::Map: {
        auto* m = static_cast<Map*>(t);
        Type* k = Do(m->key);
        Type* e = Do(m->elem);
        return k == m->key && e == m->elem ? t : heap_.New<Map>(k, e);
      }
      case TypeKind::Chan: {
        auto* c = static_cast<Chan*>(t);
        Type* e = Do(c->elem);
        return e == c->elem ? t : heap_.New<Chan>(c->dir, e);
      }
      case TypeKind::Struct: {
        auto* s = static_cast<Struct*>(t);
        bool changed = false;
        std::vector<Var*> fields;
        for (Var* f : s->fields) {
          Type* ft = Do(f->type());
          if (ft != f->type()) {
            changed = true;
            auto* nf = heap_.New<Var>(f->pos(), f->pkg(), f->name(), ft);
            nf->isField = true;
            nf->embedded = f->embedded;
            // The copy keeps the origin of the field it came from, so the link to the generic
            // declaration survives repeated substitution.
            nf->origin = f->origin;
            fields.push_back(nf);
          } else {
            fields.push_back(f);
          }
        }
        return changed ? heap_.New<Struct>(std::move(fields), s->tags) : t;
      }
      case TypeKind::Tuple: return DoTuple(static_cast<Tuple*>(t));
      case TypeKind::Signature: {
        auto* s = static_cast<Signature*>(t);
        Tuple* p = DoTuple(s->params);
        Tuple* r = DoTuple(s->results);
        if (p == s->params && r == s->results) return t;
        auto* ns = heap_.New<Signature>(s->recv, p, r, s->variadic);
        ns->typeParams = s->typeParams;
        return ns;
      }
      case TypeKind::Union: {
        auto* u = static_cast<Union*>(t);
        bool changed = false;
        std::vector<Term> terms;
        for (const Term& term : u->terms) {
          Type* nt = Do(term.type);
          if (nt != term.type) changed = true;
          terms.push_back(Term{term.tilde, nt});
        }
        return changed ? heap_.New<Union>(std::move(terms)) : t;
      }
      case TypeKind::Interface: {
        auto* it = static_cast<Interface*>(t);
        auto memo = done_.find(t);
        if (memo != done_.end()) return memo->second;
        bool changed = false;
        std::vector<Func*> methods;
        std::vector<Type*> embeddeds;
        auto* ni = heap_.New<Interface>(std::vector<Func*>{}, std::vector<Type*>{});
        // Registered before the methods and embedded types are visited, so a reference back to
        // this interface during the walk resolves to ni instead of recursing without end.
        done_[t] = ni;
        for (Func* m : it->methods) {
          Type* sig = Do(m->type());
          if (sig != m->type()) {
            changed = true;
            auto* nm = heap_.New<Func>(m->pos(), m->pkg(), m->name(), static_cast<Signature*>(sig));
            nm->ifaceRecv = m->ifaceRecv;
            nm->origin = m->origin;
            methods.push_back(nm);
          } else {
            methods.push_back(m);
          }
        }
        for (Type* e : it->embeddeds) {
          Type* ne = Do(e);
          if (ne != e) changed = true;
          embeddeds.push_back(ne);
        }
        if (!changed) {
          // The provisional entry is replaced, so later visits with this Substituter get the
          // original interface and not the empty ni.
          done_[t] = t;
          return t;
        }
        ni->methods = std::move(methods);
        ni->embeddeds = std::move(embeddeds);
        ni->implicit = it->implicit;
        ni->isComparable = it->isComparable;
        return ni;
      }
      case TypeKind::Named: {
        auto* n = static_cast<Named*>(t);
        // A named type without type arguments is returned whole. Its underlying type is not
        // entered here, which also stops the walk at recursive declarations.
        if (n->typeArgs.empty()) return t;
        bool changed = false;
        std::vector<Type*> args;
        for (Type* a : n->typeArgs) {
          Type* na = Do(a);
          if (na != a) changed = true;
          args.push_back(na);
        }
        // Goes through Instantiate rather than building a Named directly, so equal arguments lead
        // to one shared instance: with T bound to int, List[T] becomes the same List[int] as
        // elsewhere.
        return changed ? Instantiate(n->orig, args) : t;
      }
    }
    return t;
  }

  Tuple* DoTuple(Tuple* t) {
    if (t == nullptr) return nullptr;
    bool changed = false;
    std::vector<Var*> vars;
    for (Var* v : t->vars) {
      Type* nt = Do(v->type());
      if (nt != v->type()) {
        changed = true;
        auto* nv = heap_.New<Var>(v->pos(), v->pkg(), v->name(), nt);
        nv->isParam = v->isParam;
        nv->origin = v->origin;
        vars.push_back(nv);
      } else {
        vars.push_back(v);
      }
    }
    return changed ? heap_.New<Tuple>(std::move(vars)) : t;
  }

 private:
  Heap& heap_;
  std::span<TypeParam* const> tparams_;
  std::span<Type* const> targs_;
  std::map<Type*, Type*> done_;
};

// Picks the heap of the package that declares the type, so its instances are allocated with that
// package. Types without an object or package share one static heap that lasts as long as the
// program.
Heap& HeapOf(Named* n) {
  static Heap fallback;
  if (n->obj != nullptr && n->obj->pkg() != nullptr) return n->obj->pkg()->heap();
  return fallback;
}

}  // namespace

Type* Subst(Heap& heap, Type* t, std::span<TypeParam* const> tparams, std::span<Type* const> targs) {
  if (tparams.empty()) return t;
  Substituter s(heap, tparams, targs);
  return s.Do(t);
}

Type* Checker::Subst(Type* t, std::span<TypeParam* const> tparams, std::span<Type* const> targs) {
  return types::Subst(heap, t, tparams, targs);
}

// Returns the existing instance if the arguments are identical one by one, otherwise creates it.
// The list lives on the generic type itself, so an instance passed as orig is first mapped back to
// its generic.
Named* Instantiate(Named* orig, const std::vector<Type*>& targs) {
  orig = orig->orig;
  for (Named* inst : orig->instances) {
    bool same = inst->typeArgs.size() == targs.size();
    for (size_t i = 0; same && i < targs.size(); i++) same = Identical(inst->typeArgs[i], targs[i]);
    if (same) return inst;
  }
  Heap& heap = HeapOf(orig);
  auto* inst = heap.New<Named>(orig->obj);
  inst->orig = orig;
  inst->typeArgs = targs;
  // Must come before the underlying type is resolved. For type List[T any] struct{ next *List[T]
  // }, resolving List[int] asks for List[int] again, and the lookup above has to find this entry
  // to end the recursion.
  orig->instances.push_back(inst);
  // If the generic type has no underlying type yet, the instance is left unresolved, and
  // Type::Underlying resolves it on demand later.
  if (orig->underlying != nullptr) ResolveInstanceUnderlying(inst);
  return inst;
}

void ResolveInstanceUnderlying(Named* n) {
  Named* orig = n->orig;
  if (orig->underlying == nullptr) return;
  n->underlying = Subst(HeapOf(orig), orig->underlying, orig->typeParams, n->typeArgs);
}

// For an instance, builds method i on first request from the generic method and caches it; the
// index must be below NumMethods(). The generic type itself hands out its declared methods.
Func* Named::Method(size_t i) {
  if (orig == this) return methods[i];
  // A changed method count on the generic type drops the whole cache, so Func pointers obtained
  // before and after such a change differ.
  if (instMethods_.size() != orig->methods.size()) instMethods_.assign(orig->methods.size(), nullptr);
  if (instMethods_[i] != nullptr) return instMethods_[i];
  Func* m = orig->methods[i];
  Signature* sig = m->sig();
  if (sig == nullptr) return m;  // not yet declared; callers declare it first
  // A method may name its receiver parameters differently from the type, as in func (l *List[E])
  // for List[T]. The signature then mentions E, so those parameters are the ones to replace,
  // matched to typeArgs by position.
  const std::vector<TypeParam*>& tps = !sig->recvTypeParams.empty() ? sig->recvTypeParams : orig->typeParams;
  Heap& heap = HeapOf(orig);
  auto* nsig = static_cast<Signature*>(Subst(heap, sig, tps, typeArgs));
  // A new Signature is made in either case because recv is overwritten below; when substitution
  // changed nothing, nsig is the generic method's own signature.
  if (nsig == sig) nsig = heap.New<Signature>(sig->recv, sig->params, sig->results, sig->variadic);
  else nsig = heap.New<Signature>(nsig->recv, nsig->params, nsig->results, nsig->variadic);
  Type* recvType = m->hasPtrRecv ? static_cast<Type*>(heap.New<Pointer>(this)) : this;
  nsig->recv = heap.New<Var>(sig->recv ? sig->recv->pos() : DeclPos{}, m->pkg(), sig->recv ? sig->recv->name() : "",
                             recvType);
  auto* f = heap.New<Func>(m->pos(), m->pkg(), m->name(), nsig);
  f->hasPtrRecv = m->hasPtrRecv;
  f->decl = m->decl;
  f->origin = m;
  f->nativeKey = m->nativeKey;
  instMethods_[i] = f;
  return f;
}

// Produces a non-generic copy of sig for targs. The copy is needed because typeParams is cleared
// on it, and Subst may have returned sig itself, which has to stay generic.
Signature* Checker::InstantiateSignature(Signature* sig, std::vector<Type*> targs, Pos pos, bool verify) {
  RecordInstantiation(pos, sig->typeParams, targs);
  auto* inst = static_cast<Signature*>(Subst(sig, sig->typeParams, targs));
  if (inst == sig) inst = heap.New<Signature>(sig->recv, sig->params, sig->results, sig->variadic);
  else inst = heap.New<Signature>(inst->recv, inst->params, inst->results, inst->variadic);
  inst->typeParams.clear();
  if (verify) {
    std::vector<TypeParam*> tps = sig->typeParams;
    // Verification is deferred, so the closure owns copies of the parameters and arguments. The
    // file is captured as well, since env.file may have moved on by then; it is swapped in for the
    // report and restored after.
    Later([this, tps, targs, pos, file = env.file] {
      std::string cause;
      int failed = -1;
      if (!VerifyTypeArgs(tps, targs, pos, &cause, &failed)) {
        auto saved = env.file;
        env.file = file;
        SoftErrorf(pos, cause);
        env.file = saved;
      }
    });
  }
  return inst;
}

}  // namespace gointerp::types
