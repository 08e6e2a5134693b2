// Type family basics: underlying types, interface type sets, named-type methods and type strings.
#include "gointerp/types/type.h"

#include <algorithm>

#include "gointerp/types/object.h"

namespace gointerp::types {

void ResolveInstanceUnderlying(Named* n);  // subst.cpp

Type* Type::Underlying() {
  switch (kind_) {
    case TypeKind::Named: {
      auto* n = static_cast<Named*>(this);
      // An instance made before its generic type was complete is resolved here on first use. If
      // the generic still has no underlying type, the caller gets the invalid basic type rather
      // than null.
      if (n->underlying == nullptr && n->orig != n) ResolveInstanceUnderlying(n);
      if (n->underlying == nullptr) return Typ(BasicKind::Invalid);
      return n->underlying;
    }
    case TypeKind::TypeParam: return static_cast<TypeParam*>(this)->Iface();
    default: return this;
  }
}

std::string Type::String() { return TypeString(this, nullptr); }

Type* Tuple::At(size_t i) const { return vars[i]->type(); }

// Yields an interface even without a usable constraint: a null constraint and one that is not an
// interface both act as any, so callers need no null check.
Interface* TypeParam::Iface() {
  Type* c = constraint;
  if (c == nullptr) return static_cast<Interface*>(UniverseLookup("any")->type());
  if (auto* iface = UnderAs<Interface>(c)) return iface;
  // A constraint that is not an interface (after errors): treat as any.
  return static_cast<Interface*>(UniverseLookup("any")->type()->Underlying());
}

size_t Named::NumMethods() { return orig->methods.size(); }

// ---- Type sets ----

namespace {

// Whether term x includes every type of term y.
bool TermIncludes(const Term& x, const Term& y) {
  if (x.type == nullptr) return true;  // the universe term
  if (y.type == nullptr) return false;
  // A tilde term covers the types that share its underlying type: ~int includes both int and a
  // defined type MyInt based on int. Without a tilde only the identical type matches, so int does
  // not include ~int.
  if (x.tilde) return Identical(x.type, y.type->Underlying());
  return !y.tilde && Identical(x.type, y.type);
}

// Intersection of two terms; false when it is empty.
bool TermIntersect(const Term& x, const Term& y, Term* out) {
  // Testing inclusion both ways is enough, because two terms either do not overlap or one contains
  // the other. The narrower is the result: ~int with int gives int.
  if (TermIncludes(x, y)) { *out = y; return true; }
  if (TermIncludes(y, x)) { *out = x; return true; }
  return false;
}

// Intersects two unions pair by pair and drops repeats. For ~int | string and int | bool the
// result is int; an empty result means that no type satisfies both.
std::vector<Term> IntersectTerms(const std::vector<Term>& a, const std::vector<Term>& b) {
  std::vector<Term> out;
  for (const Term& x : a)
    for (const Term& y : b) {
      Term t;
      if (TermIntersect(x, y, &t)) {
        bool dup = false;
        for (const Term& o : out)
          if (o.tilde == t.tilde && Identical(o.type, t.type)) dup = true;
        if (!dup) out.push_back(t);
      }
    }
  return out;
}

// The term list (and comparable flag) that an embedded element contributes.
void ElementTerms(Type* t, bool* all, std::vector<Term>* terms, bool* comparable, std::vector<Func*>* methods) {
  *all = true;
  *comparable = false;
  terms->clear();
  // An invalid element (reported where it was declared) restricts nothing.
  if (auto* b = As<Basic>(t == nullptr ? nullptr : t->Underlying()); b != nullptr && b->basic == BasicKind::Invalid) return;
  if (auto* u = As<Union>(t)) {
    *all = false;
    for (const Term& term : u->terms) {
      // An interface inside a union contributes its own terms, so a constraint listing signed and
      // unsigned integer interfaces flattens into one list. If one of them admits all types, so
      // does the union, and the terms gathered so far are discarded.
      if (auto* iface = UnderAs<Interface>(term.type); iface != nullptr && !term.tilde) {
        const TypeSet& ts = iface->typeSet();
        if (ts.allTypes) {
          *all = true;
          terms->clear();
          return;
        }
        for (const Term& x : ts.terms) terms->push_back(x);
      } else {
        terms->push_back(term);
      }
    }
    return;
  }
  // A type parameter is excluded because its underlying type is its constraint interface; it falls
  // to the end and counts as a single plain term.
  if (auto* iface = UnderAs<Interface>(t); iface != nullptr && !IsTypeParam(t)) {
    const TypeSet& ts = iface->typeSet();
    *all = ts.allTypes;
    *terms = ts.terms;
    *comparable = ts.comparable;
    for (Func* m : ts.methods) methods->push_back(m);
    return;
  }
  *all = false;
  terms->push_back(Term{false, t});
}

}  // namespace

// Computes the set once and caches it, so methods and embedded types must be final before the
// first call. Methods add up across the embedded elements, while type terms are intersected.
const TypeSet& Interface::typeSet() {
  if (ts_) return *ts_;
  static const TypeSet kEmptyWhileComputing{};
  // Invalid cycles (also through ever-growing instances) are reported by the checker.
  thread_local int depth = 0;
  // An interface that reaches itself, or a chain nested more than 64 deep, gets a
  // default-constructed set instead of endless recursion. That set is not cached, so the outer
  // computation can still complete its own.
  if (computing_ || depth > 64) return kEmptyWhileComputing;
  struct Depth {
    Depth() { depth++; }
    ~Depth() { depth--; }
  } guard;
  computing_ = true;
  auto ts = std::make_unique<TypeSet>();
  std::vector<Func*> all(methods.begin(), methods.end());
  ts->comparable = isComparable;
  for (Type* e : embeddeds) {
    bool eall = true, ecomp = false;
    std::vector<Term> eterms;
    ElementTerms(e, &eall, &eterms, &ecomp, &all);
    if (ecomp) ts->comparable = true;
    if (!eall) {
      // The first restricting element supplies the terms as they are, since there is nothing to
      // intersect with yet; later ones narrow them. Embedding ~int | string and then ~int leaves
      // ~int.
      if (ts->allTypes) {
        ts->allTypes = false;
        ts->terms = std::move(eterms);
      } else {
        ts->terms = IntersectTerms(ts->terms, eterms);
      }
    }
  }
  // With comparable, only the comparable types of the terms remain.
  if (ts->comparable && !ts->allTypes) {
    // In interface{ comparable; int | []int } only int is kept. Without restricting terms there is
    // no list to filter, and the comparable flag alone carries the condition.
    std::vector<Term> kept;
    for (const Term& t : ts->terms)
      if (Comparable(t.type)) kept.push_back(t);
    ts->terms = std::move(kept);
  }
  // Deduplicate methods by Id (first wins), then sort.
  std::vector<Func*> uniq;
  // The interface's own methods were put in first, followed by those of embedded elements in
  // order, so an explicitly declared method wins over an embedded one with the same Id.
  for (Func* m : all) {
    bool dup = false;
    for (Func* u : uniq)
      if (u->Id() == m->Id()) dup = true;
    if (!dup) uniq.push_back(m);
  }
  // Sorting by Id makes the order independent of how the interface was written, so two interfaces
  // with the same methods list them alike.
  std::sort(uniq.begin(), uniq.end(), [](Func* a, Func* b) { return a->Id() < b->Id(); });
  ts->methods = std::move(uniq);
  computing_ = false;
  ts_ = std::move(ts);
  return *ts_;
}

// ---- Type strings ----

namespace {

class TypeWriter {
 public:
  explicit TypeWriter(Package* rel) : rel_(rel) {}

  // With no reference package the full import path is written. Otherwise types of that package
  // stay unqualified and others get the short package name. Predeclared types, which have no
  // package, get no prefix.
  void Qualify(Package* pkg) {
    if (pkg == nullptr) return;
    if (rel_ == nullptr) {
      out += pkg->path();
      out += '.';
    } else if (pkg != rel_) {
      out += pkg->name();
      out += '.';
    }
  }

  void Tuple(types::Tuple* t, bool variadic) {
    out += '(';
    if (t != nullptr) {
      for (size_t i = 0; i < t->vars.size(); i++) {
        if (i > 0) out += ", ";
        Var* v = t->vars[i];
        if (!v->name().empty()) {
          out += v->name();
          out += ' ';
        }
        Type* ty = v->type();
        // A variadic parameter is held as a slice, so a last parameter of type []int is written as
        // ...int. If the last type is not a slice, it is written normally.
        if (variadic && i + 1 == t->vars.size()) {
          if (auto* s = As<Slice>(ty)) {
            out += "...";
            Write(s->elem);
            continue;
          }
          // variadic string parameter of append: "...string" style not needed here
        }
        Write(ty);
      }
    }
    out += ')';
  }

  void Signature(types::Signature* s) {
    if (!s->typeParams.empty()) TypeParams(s->typeParams);
    Tuple(s->params, s->variadic);
    size_t n = s->results ? s->results->vars.size() : 0;
    if (n == 0) return;
    out += ' ';
    // A single unnamed result goes without parentheses, as in func() int; a named one or several
    // need the tuple form.
    if (n == 1 && s->results->vars[0]->name().empty()) {
      Write(s->results->vars[0]->type());
      return;
    }
    Tuple(s->results, false);
  }

  void TypeParams(const std::vector<TypeParam*>& tps) {
    out += '[';
    for (size_t i = 0; i < tps.size(); i++) {
      if (i > 0) out += ", ";
      out += tps[i]->obj->name();
      out += ' ';
      Write(tps[i]->constraint);
    }
    out += ']';
  }

  // Appends the text of t to out, recursing through the element types. Cases leave the switch by
  // break and not by return, because depth_ has to be decremented at the end.
  void Write(Type* t) {
    if (t == nullptr) {
      out += "<nil>";
      return;
    }
    // Bounds the recursion for types that contain themselves or nest very deeply; the remainder is
    // shown as an ellipsis.
    if (depth_ > 64) {
      out += "...";
      return;
    }
    depth_++;
    switch (t->kind()) {
      case TypeKind::Basic: {
        auto* b = static_cast<Basic*>(t);
        out += b->name;
        break;
      }
      case TypeKind::Pointer:
        out += '*';
        Write(static_cast<Pointer*>(t)->elem);
        break;
      case TypeKind::Slice:
        out += "[]";
        Write(static_cast<Slice*>(t)->elem);
        break;
      case TypeKind::Array: {
        auto* a = static_cast<Array*>(t);
        out += '[';
        out += a->len < 0 ? std::string("unknown") : std::to_string(a->len);
        out += ']';
        Write(a->elem);
        break;
      }
      case TypeKind::Map: {
        auto* m = static_cast<Map*>(t);
        out += "map[";
        Write(m->key);
        out += ']';
        Write(m->elem);
        break;
      }
      case TypeKind::Chan: {
        auto* c = static_cast<Chan*>(t);
        bool paren = false;
        if (c->dir == ChanDir::SendRecv) {
          out += "chan ";
          // The parentheses matter for chan (<-chan int): without them the text would read as
          // chan<- (chan int), a different type.
          if (auto* e = As<Chan>(c->elem); e != nullptr && e->dir == ChanDir::RecvOnly) paren = true;
        } else if (c->dir == ChanDir::SendOnly) {
          out += "chan<- ";
        } else {
          out += "<-chan ";
        }
        if (paren) out += '(';
        Write(c->elem);
        if (paren) out += ')';
        break;
      }
      case TypeKind::Struct: {
        auto* s = static_cast<Struct*>(t);
        out += "struct{";
        for (size_t i = 0; i < s->fields.size(); i++) {
          if (i > 0) out += "; ";
          Var* f = s->fields[i];
          if (!f->embedded) {
            out += f->name();
            out += ' ';
          }
          Write(f->type());
          if (i < s->tags.size() && !s->tags[i].empty()) {
            out += ' ';
            out += QuoteTag(s->tags[i]);
          }
        }
        out += '}';
        break;
      }
      case TypeKind::Tuple:
        Tuple(static_cast<types::Tuple*>(t), false);
        break;
      case TypeKind::Signature:
        out += "func";
        Signature(static_cast<types::Signature*>(t));
        break;
      case TypeKind::Union: {
        auto* u = static_cast<Union*>(t);
        for (size_t i = 0; i < u->terms.size(); i++) {
          if (i > 0) out += " | ";
          if (u->terms[i].tilde) out += '~';
          Write(u->terms[i].type);
        }
        break;
      }
      case TypeKind::Interface: {
        auto* it = static_cast<Interface*>(t);
        // Compares by pointer with the predeclared any, so a separately written empty interface is
        // printed as interface{} instead.
        if (t == UniverseLookup("any")->type()) {
          out += "any";
          break;
        }
        if (it->isComparable && it->methods.empty() && it->embeddeds.empty()) {
          out += "comparable";
          break;
        }
        // An implicit interface wraps a bare constraint such as [T ~int | string]. Its one
        // embedded element is written directly, without the interface{} around it.
        if (it->implicit && it->methods.empty() && it->embeddeds.size() == 1) {
          Write(it->embeddeds[0]);
          break;
        }
        out += "interface{";
        bool first = true;
        for (Func* m : it->methods) {
          if (!first) out += "; ";
          first = false;
          out += m->name();
          Signature(m->sig());
        }
        for (Type* e : it->embeddeds) {
          if (!first) out += "; ";
          first = false;
          Write(e);
        }
        if (it->isComparable) {
          if (!first) out += "; ";
          out += "comparable";
        }
        out += '}';
        break;
      }
      case TypeKind::Named: {
        auto* n = static_cast<Named*>(t);
        if (n->obj == nullptr) {
          out += "<Named w/o object>";
          break;
        }
        Qualify(n->obj->pkg());
        out += n->obj->name();
        // Instances show their arguments separated by a comma without a space, as in
        // Map[string,int], and the arguments follow the same package qualification.
        if (!n->typeArgs.empty()) {
          out += '[';
          for (size_t i = 0; i < n->typeArgs.size(); i++) {
            if (i > 0) out += ',';
            Write(n->typeArgs[i]);
          }
          out += ']';
        }
        break;
      }
      case TypeKind::TypeParam: {
        auto* tp = static_cast<TypeParam*>(t);
        out += tp->obj ? tp->obj->name() : std::string("?");
        break;
      }
    }
    depth_--;
  }

  static std::string QuoteTag(const std::string& s) {
    std::string q = "\"";
    for (char c : s) {
      // Quotes and backslashes are escaped, so a tag such as json:"a" appears as "json:\"a\"" and
      // its end stays recognizable.
      if (c == '"' || c == '\\') q += '\\';
      q += c;
    }
    return q + "\"";
  }

  std::string out;

 private:
  Package* rel_;
  int depth_ = 0;
};

}  // namespace

std::string TypeString(Type* t, Package* relativeTo) {
  TypeWriter w(relativeTo);
  w.Write(t);
  // out is a member of a local object and not a local variable itself, so it would be copied on
  // return without the explicit move.
  return std::move(w.out);
}

}  // namespace gointerp::types
