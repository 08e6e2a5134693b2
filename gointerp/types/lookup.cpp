// Field and method lookup through embedding, method sets, interface satisfaction and the public predicates.
#include <algorithm>

#include "gointerp/types/checker.h"

namespace gointerp::types {

namespace {

// Finds the field or method that a name selects on a type, and builds the interface checks on top
// of that search. Lookup walks embedded fields breadth first; in its result, ambiguous and needPtr
// tell two kinds of null obj apart from a plain miss. MissingMethod runs Lookup for the methods an
// interface asks for, or compares method Ids when the other side is an interface too, and words
// the failure. Implements adds type terms and comparability to that. The free predicates at the
// end go through a per-thread checker.
bool SameId(Object* obj, Package* pkg, std::string_view name) {
  if (obj->name() != name) return false;
  if (IsExportedName(name)) return true;
  Package* op = obj->pkg();
  // An object without a package matches from anywhere, but one that has a package does not match a
  // null pkg.
  if (op == nullptr || pkg == nullptr) return op == pkg || op == nullptr;
  return op->path() == pkg->path();
}

// One entry of the breadth-first search: a type to look in and the field indices that lead to it
// from the start type. indirect is true once a pointer has been crossed. multiples means that this
// type, or one it was reached through, has several paths of equal length, so a hit in it is
// ambiguous.
struct Embedded {
  Type* typ;
  std::vector<int> index;
  bool indirect;
  bool multiples;
};

// Records obj, found as member i of e; false when the name is ambiguous at this depth.
bool Record(Checker::LookupResult& res, Object* obj, const Embedded& e, size_t i) {
  std::vector<int> idx = e.index;
  idx.push_back(int(i));
  if (res.obj != nullptr || e.multiples) {
    res.obj = nullptr;
    res.index = std::move(idx);
    res.ambiguous = true;
    return false;
  }
  res.obj = obj;
  res.index = std::move(idx);
  res.indirect = e.indirect;
  return true;
}

}  // namespace

// Searches one embedding depth at a time, so the shallowest match wins and hides deeper ones. pkg
// is the package whose unexported names are visible. index lists the steps from T: for struct{A;
// B}, a field x at position 2 of B gives {1, 2}. For a method, the last step is its position in
// the method list.
Checker::LookupResult Checker::Lookup(Type* T, bool addressable, Package* pkg, std::string_view name) {
  LookupResult res;
  if (name == "_" || T == nullptr) return res;
  // A defined pointer type has no methods, but selects the fields of its element type.
  if (auto* n = As<Named>(T)) {
    if (auto* p = As<Pointer>(n->Underlying())) {
      LookupResult r = Lookup(p, false, pkg, name);
      if (As<Func>(r.obj) != nullptr) return LookupResult{};
      return r;
    }
  }
  bool isPtr = false;
  Type* typ = Deref(T, &isPtr);
  if (isPtr && (IsInterface(typ) || IsTypeParam(typ))) return res;  // *I and *P have no methods
  std::vector<Embedded> current{{typ, {}, isPtr, false}};
  std::vector<Named*> seen;
  while (!current.empty()) {
    std::vector<Embedded> next;
    for (Embedded& e : current) {
      Type* t = e.typ;
      if (auto* named = As<Named>(t)) {
        // A type that was already searched can add no new match, and skipping it ends the walk for
        // types that embed a pointer to themselves.
        if (std::find(seen.begin(), seen.end(), named) != seen.end()) continue;
        seen.push_back(named);
        size_t n = named->NumMethods();
        bool foundHere = false;
        for (size_t i = 0; i < n; i++) {
          Func* m = named->Method(i);
          if (m != nullptr && SameId(m, pkg, name)) {
            if (!Record(res, m, e, i)) return res;
            foundHere = true;
            break;
          }
        }
        // A method hit skips the underlying type, so one type cannot collide with itself and look
        // ambiguous.
        if (foundHere) continue;
      }
      Type* u = t->Underlying();
      if (auto* st = As<Struct>(u)) {
        for (size_t i = 0; i < st->fields.size(); i++) {
          Var* f = st->fields[i];
          if (SameId(f, pkg, name)) {
            if (!Record(res, f, e, i)) return res;
            continue;
          }
          // After a hit, deeper levels no longer matter, but the rest of current is still searched
          // because a second hit at this depth makes the name ambiguous.
          if (res.obj == nullptr && f->embedded) {
            bool p = false;
            Type* ft = Deref(f->type(), &p);
            std::vector<int> idx = e.index;
            idx.push_back(int(i));
            next.push_back({ft, std::move(idx), e.indirect || p, e.multiples});
          }
        }
      } else if (auto* iface = As<Interface>(u)) {
        const TypeSet& ts = iface->typeSet();
        for (size_t i = 0; i < ts.methods.size(); i++) {
          if (SameId(ts.methods[i], pkg, name)) {
            if (!Record(res, ts.methods[i], e, i)) return res;
            break;
          }
        }
      }
    }
    if (res.obj != nullptr) {
      // A pointer-receiver method needs a pointer on the path or an addressable operand. Given
      // func (p *T) M(), Lookup on T with addressable false clears obj and sets needPtr, while on
      // *T it returns M.
      if (auto* f = As<Func>(res.obj); f != nullptr && f->hasPtrRecv && !res.indirect && !addressable) {
        res.needPtr = true;
        res.obj = nullptr;
      }
      return res;
    }
    // Consolidate: the same type reached several times at one depth is ambiguous below.
    std::vector<Embedded> cons;
    // If A embeds B and C, and both embed D, next holds D twice. One entry survives with multiples
    // set, so Record reports any name found in D as ambiguous.
    for (Embedded& e : next) {
      bool found = false;
      for (Embedded& c : cons)
        if (Identical(c.typ, e.typ)) {
          c.multiples = true;
          found = true;
        }
      if (!found) cons.push_back(std::move(e));
    }
    current = std::move(cons);
  }
  return res;
}

// Both out parameters may be null. Ambiguity and a needed pointer also come back as a null object,
// but with a non-empty index, unlike a name that was not found.
Object* LookupFieldOrMethod(Type* T, bool addressable, Package* pkg, std::string_view name, std::vector<int>* index,
                            bool* indirect) {
  auto r = Checker::Lookup(T, addressable, pkg, name);
  if (index) *index = r.index;
  if (indirect) *indirect = r.indirect;
  return r.obj;
}

// Drops the leading "func" so that the name takes its place: Read with type func(p []byte) int
// prints as Read(p []byte) int.
std::string FuncString(Checker* c, Func* f) {
  std::string s = f->name();
  std::string t = c != nullptr ? c->TS(f->type()) : TypeString(f->type());
  if (t.rfind("func", 0) == 0) t = t.substr(4);
  return s + t;
}

// Returns the first method of T that V lacks or has in another form, or null if there is none; a T
// that is not an interface also gives null. cause may be null and is written only on failure.
Func* Checker::MissingMethod(Type* V, Type* T, bool statik, std::string* cause) {
  auto* iface = UnderAs<Interface>(T);
  if (iface == nullptr) return nullptr;
  const TypeSet& ts = iface->typeSet();
  if (ts.methods.empty()) return nullptr;
  enum State { Ok, NotFound, WrongSig, PtrRecv, Field, Unexported } state = Ok;
  Func* missing = nullptr;
  Object* found = nullptr;
  if (auto* vi = UnderAs<Interface>(V); vi != nullptr) {
    const TypeSet& vs = vi->typeSet();
    for (Func* m : ts.methods) {
      Func* f = nullptr;
      for (Func* g : vs.methods)
        if (g->Id() == m->Id()) f = g;
      if (f == nullptr) {
        // Without statik, a method absent from interface V is tolerated, since the dynamic value
        // may still have it. A method present with a different type fails either way.
        if (!statik) continue;
        state = NotFound;
        missing = m;
        break;
      }
      if (!Identical(f->type(), m->type())) {
        state = WrongSig;
        missing = m;
        found = f;
        break;
      }
    }
  } else {
    for (Func* m : ts.methods) {
      // Passing addressable as false restricts the search to V's method set, so pointer-receiver
      // methods count for *V but not for V.
      auto r = Lookup(V, false, m->pkg(), m->name());
      if (r.obj == nullptr) {
        missing = m;
        if (r.needPtr) {
          state = PtrRecv;
        } else {
          state = NotFound;
          // A method with a different package (unexported) or a field of that name.
          auto r2 = Lookup(V, true, m->pkg(), m->name());
          if (r2.obj != nullptr && As<Var>(r2.obj)) {
            state = Field;
            found = r2.obj;
          } else if (!m->Exported()) {
            // Looks again from the checker's own package. If T comes from package a and wants a's
            // unexported m, an m declared here has the same spelling but is a different method.
            for (Package* p : {pkg}) {
              auto r3 = Lookup(V, true, p, m->name());
              if (r3.obj != nullptr && r3.obj->pkg() != m->pkg()) state = Unexported;
            }
          }
        }
        break;
      }
      auto* f = As<Func>(r.obj);
      if (f == nullptr) {
        state = Field;
        missing = m;
        found = r.obj;
        break;
      }
      // The method's declaration may not have been checked yet, so its type is filled in before
      // the signatures are compared.
      if (f->type() == nullptr) ObjDecl(f);
      // Compare signatures without receivers.
      Signature* fs = f->sig();
      Signature* ms = m->sig();
      bool same = fs != nullptr && ms != nullptr && fs->variadic == ms->variadic &&
                  Identical(fs->params, ms->params) && Identical(fs->results, ms->results);
      if (!same) {
        state = WrongSig;
        missing = m;
        found = f;
        break;
      }
    }
  }
  if (state == Ok) return nullptr;
  if (cause != nullptr) {
    switch (state) {
      case NotFound: *cause = "(missing method " + missing->name() + ")"; break;
      case Unexported: *cause = "(unexported method " + missing->name() + ")"; break;
      case WrongSig: {
        std::string fs = FuncString(this, static_cast<Func*>(found)), ms = FuncString(this, missing);
        // When both signatures print alike, a have/want pair would show no difference, so it is
        // left out.
        if (fs == ms) *cause = "(wrong type for method " + missing->name() + ")";
        else *cause = "(wrong type for method " + missing->name() + ")\n\t\thave " + fs + "\n\t\twant " + ms;
        break;
      }
      case PtrRecv: *cause = "(method " + missing->name() + " has pointer receiver)"; break;
      case Field: *cause = "(" + TS(V) + "." + missing->name() + " is a field, not a method)"; break;
      default: break;
    }
  }
  return missing;
}

std::string TermsString(const TypeSet& ts, Checker* c) {
  if (ts.allTypes) return "𝓤";
  if (ts.terms.empty()) return "∅";
  std::string s;
  for (size_t i = 0; i < ts.terms.size(); i++) {
    if (i > 0) s += " | ";
    if (ts.terms[i].tilde) s += "~";
    s += c != nullptr ? c->TS(ts.terms[i].type) : TypeString(ts.terms[i].type);
  }
  return s;
}

namespace {
// With type MyInt int, the term ~int accepts MyInt through its underlying type, while the plain
// term int does not.
bool TermHas(const Term& t, Type* V) {
  if (t.type == nullptr) return true;
  if (t.tilde) return Identical(t.type, V->Underlying());
  return Identical(t.type, V);
}
}  // namespace

// V and T must not be null. The tests run from general to specific: invalid types, empty type
// sets, methods, type terms, then comparability. constraint selects the rules for type arguments
// and the verb "satisfy".
bool Checker::Implements(Type* V, Type* T, bool constraint, std::string* cause) {
  Type* Vu = V->Underlying();
  Type* Tu = T->Underlying();
  auto invalid = [](Type* t) {
    auto* b = As<Basic>(t);
    return b != nullptr && b->basic == BasicKind::Invalid;
  };
  // Invalid types pass, so an error that made a type invalid does not set off a second one here.
  if (invalid(Vu) || invalid(Tu)) return true;
  std::string verb = constraint ? "satisfy" : "implement";
  auto* Ti = As<Interface>(Tu);
  if (Ti == nullptr) {
    if (cause) {
      std::string detail;
      if (auto* p = As<Pointer>(Tu); p != nullptr && IsInterface(p->elem))
        detail = "type " + TS(T) + " is pointer to interface, not interface";
      else
        detail = TS(T) + " is not an interface";
      *cause = TS(V) + " does not " + verb + " " + TS(T) + " (" + detail + ")";
    }
    return false;
  }
  if (Ti->Empty()) return true;
  auto* Vi = As<Interface>(Vu);
  const TypeSet& tts = Ti->typeSet();
  // An interface V with no types in its set implements any interface, so this has to come before
  // the test for an empty T.
  if (Vi != nullptr && !Vi->typeSet().allTypes && Vi->typeSet().terms.empty()) return true;
  if (!tts.allTypes && tts.terms.empty()) {
    if (cause) *cause = "cannot " + verb + " " + TS(T) + " (empty type set)";
    return false;
  }
  std::string mc;
  if (MissingMethod(V, T, true, cause ? &mc : nullptr) != nullptr) {
    if (cause) *cause = TS(V) + " does not " + verb + " " + TS(T) + " " + mc;
    return false;
  }
  auto checkComparability = [&]() {
    if (!tts.comparable) return true;
    // An ordinary interface type meets a comparable requirement only when constraint is true; type
    // parameters and concrete types just need Comparable(V).
    if (Comparable(V) && !(Vi != nullptr && !IsTypeParam(V) && !constraint)) return true;
    if (constraint && Comparable(V)) return true;
    if (cause) *cause = TS(V) + " does not " + verb + " comparable";
    return false;
  };
  if (tts.allTypes) return checkComparability();
  if (Vi != nullptr) {
    const TypeSet& vs = Vi->typeSet();
    bool subset = !vs.allTypes;
    if (subset) {
      // Every term of V must fit inside some term of T. ~int fits in ~int but not in int, because
      // ~int also covers defined types such as MyInt.
      for (const Term& vt : vs.terms) {
        bool in = false;
        for (const Term& t : tts.terms)
          if ((t.tilde && Identical(t.type, vt.type->Underlying())) || (!vt.tilde && !t.tilde && Identical(t.type, vt.type)))
            in = true;
        if (!in) subset = false;
      }
    }
    if (!subset) {
      if (cause) *cause = TS(V) + " does not " + verb + " " + TS(T);
      return false;
    }
    return checkComparability();
  }
  bool in = false;
  Type* alt = nullptr;
  for (const Term& t : tts.terms) {
    if (TermHas(t, V)) {
      in = true;
      break;
    }
    // Remembers a term that would have matched with a tilde: for V = MyInt and the term int, the
    // message suggests ~int.
    if (alt == nullptr && !t.tilde && Identical(t.type, t.type->Underlying()) && Identical(t.type, V->Underlying()))
      alt = t.type;
  }
  if (!in) {
    if (cause) {
      std::string detail;
      if (alt != nullptr) detail = "possibly missing ~ for " + TS(alt) + " in " + TS(T);
      else detail = TS(V) + " missing in " + TermsString(tts, this);
      *cause = TS(V) + " does not " + verb + " " + TS(T) + " (" + detail + ")";
    }
    return false;
  }
  return checkComparability();
}

// ---- Public predicates (no checker state) ----

namespace {
// Each thread builds its own checker on first use, so the predicates share no checker between
// threads. conf and pkg are declared first because c is constructed from them.
Checker* Scratch() {
  static thread_local Config conf;
  static thread_local std::shared_ptr<Package> pkg = std::make_shared<Package>("", "");
  static thread_local Checker c(conf, pkg, nullptr);
  return &c;
}
}  // namespace

bool Implements(Type* t, Interface* iface) { return Scratch()->Implements(t, iface, false, nullptr); }

// Wraps v in an operand of mode Value, so it is judged as a non-constant value of that type.
bool AssignableTo(Type* v, Type* t) {
  Operand x;
  x.mode = Mode::Value;
  x.type = v;
  return Scratch()->AssignableTo(x, t, nullptr);
}

bool ConvertibleTo(Type* v, Type* t) {
  Operand x;
  x.mode = Mode::Value;
  x.type = v;
  return Scratch()->ConvertibleTo(x, t, nullptr);
}

}  // namespace gointerp::types
