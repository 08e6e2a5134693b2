// This file implements the type registry: interning, layout and Go's type text.
#include "govalue/type.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

#include "govalue/func.h"
#include "govalue/value.h"

namespace govalue {

// The table is indexed by the numeric value of Kind, so its order must match the enum. A value
// past the end gives "invalid".
std::string_view kindName(Kind k) {
  static constexpr std::string_view names[] = {
      "invalid", "bool",    "int",       "int8",      "int16",  "int32", "int64",
      "uint",    "uint8",   "uint16",    "uint32",    "uint64", "uintptr",
      "float32", "float64", "complex64", "complex128", "array", "chan",  "func",
      "interface", "map",   "ptr",       "slice",     "string", "struct", "unsafe.Pointer"};
  auto i = static_cast<size_t>(k);
  return i < std::size(names) ? names[i] : "invalid";
}

// Owns every Type and hands out one shared object for each composite type, so type identity can be
// tested by comparing pointers. Types are never removed, which keeps those pointers, and the keys
// made from them, valid for the life of the process.
class TypeRegistry {
 public:
  static TypeRegistry& get() {
    // Never destroyed: a thread still running at exit (a goroutine stuck in a native call, a
    // library worker) may hold or make types while the exit handlers run.
    static TypeRegistry* r = new TypeRegistry();
    return *r;
  }

  Type* create(Kind k) {
    std::lock_guard lock(mu_);
    return createLocked(k);
  }

  // Returns the interned type for key, building it with make() on first use.
  template <class Make>
  const Type* intern(const std::string& key, Make make) {
    // The lock is held while make runs and is not recursive. make must therefore create types
    // through the function it is given; calling create or intern from inside it would deadlock.
    std::lock_guard lock(mu_);
    if (auto it = interned_.find(key); it != interned_.end()) return it->second;
    Type* t = make([this](Kind k) { return createLocked(k); });
    // Layout and text are finished before the type enters the map, so no other thread can find it
    // half built.
    t->computeLayout();
    t->string_ = t->computeString();
    interned_.emplace(key, t);
    return t;
  }

  // Basic types bypass the intern map; the table in types::basic calls this once per kind.
  Type* createBasic(Kind k) {
    Type* t = create(k);
    t->computeLayout();
    t->string_ = k == Kind::UnsafePointer ? "unsafe.Pointer" : std::string(kindName(k));
    return t;
  }

 private:
  // The caller must hold mu_. Each Type has its own allocation, so its address stays the same as
  // all_ grows.
  Type* createLocked(Kind k) {
    all_.push_back(std::make_unique<Type>(Type::Private{}, k));
    return all_.back().get();
  }

  std::mutex mu_;
  std::deque<std::unique_ptr<Type>> all_;
  std::unordered_map<std::string, const Type*> interned_;
};

namespace {

// An address identifies a type exactly, while its text does not: two packages with the same name
// can each declare a T.
std::string ptrKey(const void* p) {
  return std::to_string(reinterpret_cast<uintptr_t>(p));
}

// Signatures are built by funcOf, which interns them, so equal signatures are the same pointer.
bool sameSig(const Type* a, const Type* b) { return a == b; }

}  // namespace

// Works out how values are stored from the underlying type. valueWords_ is the room a value takes
// inside its container, contentWords_ the room its own fields or elements need. It must run again
// whenever the underlying type or native_ changes.
void Type::computeLayout() {
  const Type* u = underlying_ ? underlying_ : this;
  Kind k = u->kind_;
  boxed_ = false;
  wordIsRef_ = false;
  hasRefs_ = false;
  valueWords_ = 1;
  contentWords_ = 0;
  comparable_ = true;
  switch (k) {
    case Kind::Complex128:
      valueWords_ = 2;
      break;
    // An interface takes two words and stays comparable as a type, even though the value inside
    // may turn out not to be.
    case Kind::Interface:
      valueWords_ = 2;
      hasRefs_ = true;
      break;
    case Kind::String:
    case Kind::Pointer:
    case Kind::Chan:
      wordIsRef_ = hasRefs_ = true;
      break;
    case Kind::Slice:
    case Kind::Map:
    case Kind::Func:
      wordIsRef_ = hasRefs_ = true;
      comparable_ = false;
      break;
    case Kind::Struct:
      wordIsRef_ = hasRefs_ = true;
      // A native record is one opaque reference: no box, no content words, and its fields play no
      // part in comparability.
      if (native_) break;
      boxed_ = true;
      for (const Field& f : u->fields_) {
        // For struct{a int; b string; c any} this adds 1 + 1 + 2 = 4. A nested struct or array
        // adds 1, since it is held by reference. One field that cannot be compared makes the whole
        // struct so.
        contentWords_ += f.type ? f.type->valueWords() : 1;
        if (f.type && !f.type->comparable()) comparable_ = false;
      }
      break;
    case Kind::Array:
      wordIsRef_ = hasRefs_ = true;
      boxed_ = true;
      // Saturating: a length times an element size past 64 bits still cannot be allocated.
      contentWords_ = uint64_t(u->len_) > UINT64_MAX / u->elem_->valueWords()
                          ? UINT64_MAX
                          : uint64_t(u->len_) * u->elem_->valueWords();
      comparable_ = u->elem_->comparable();
      break;
    default:
      break;
  }
}

const Field* Type::fieldByName(std::string_view name) const {
  for (const Field& f : fields_)
    if (f.name == name) return &f;
  return nullptr;
}

const Method* Type::findDeclaredMethod(std::string_view name, std::string_view pkgPath) const {
  // methods_ is sorted by name, so the search lands on the first method with that name. Unexported
  // methods of different packages can share a name, and the loop then walks that run. An empty
  // pkgPath matches from anywhere.
  auto it = std::lower_bound(methods_.begin(), methods_.end(), name,
                             [](const std::unique_ptr<Method>& m, std::string_view n) { return m->name < n; });
  for (; it != methods_.end() && (*it)->name == name; ++it)
    if ((*it)->pkgPath.empty() || (*it)->pkgPath == pkgPath) return it->get();
  return nullptr;
}

const Method* Type::findMethod(std::string_view name, std::string_view pkgPath) const {
  // An unnamed pointer has the methods of its element, with value and pointer receivers alike. A
  // pointer to a pointer or to an interface has none, as in Go.
  if (kind_ == Kind::Pointer && !isNamed() && elem_) {
    if (elem_->kind() == Kind::Pointer || elem_->kind() == Kind::Interface) return nullptr;
    return elem_->findDeclaredMethod(name, pkgPath);
  }
  const Method* m = findDeclaredMethod(name, pkgPath);
  // A plain value does not have the methods declared on its pointer, so those are reported as
  // missing.
  return (m && !m->pointerReceiver) ? m : nullptr;
}

bool Type::implements(const Type* iface) const {
  const Type* it = iface->underlying();
  if (it->kind() != Kind::Interface) return false;
  if (kind_ == Kind::Interface) {
    auto mine = underlying_->imethods_;
    // Extra methods on this side do no harm; each wanted one must match in name, package and
    // signature.
    for (const InterfaceMethod& want : it->imethods_) {
      bool found = false;
      for (const InterfaceMethod& have : mine)
        if (have.name == want.name && have.pkgPath == want.pkgPath && sameSig(have.sig, want.sig)) {
          found = true;
          break;
        }
      if (!found) return false;
    }
    return true;
  }
  // findMethod applies the receiver rules, so when a method is declared on *T, *T satisfies the
  // interface and T does not. An interface without methods accepts every type.
  for (const InterfaceMethod& want : it->imethods_) {
    const Method* m = findMethod(want.name, want.pkgPath);
    if (!m || !sameSig(m->sig, want.sig)) return false;
  }
  return true;
}

const Type* Type::pointerTo() const { return govalue::pointerTo(this); }

void Type::setUnderlying(const Type* u) {
  // Chains collapse here: with B defined as A and A defined as int, the base of B is int. The
  // parts are copied once, so u must be complete by now; later changes to it do not reach this
  // type. Methods are left out, since a new named type does not inherit them.
  const Type* base = u->underlying();
  underlying_ = base;
  kind_ = base->kind_;
  dir_ = base->dir_;
  variadic_ = base->variadic_;
  len_ = base->len_;
  elem_ = base->elem_;
  key_ = base->key_;
  fields_ = base->fields_;
  params_ = base->params_;
  results_ = base->results_;
  imethods_ = base->imethods_;
  computeLayout();
}

void Type::addMethod(Method m) {
  // A native body written against the method's signature takes the receiver first: its own
  // signature must say so, since callers through interfaces pass arguments by it.
  if (auto* native = dynamic_cast<const NativeFunc*>(m.impl.get()); native && native->signature() == m.sig) {
    // A String method with signature func() string on time.Time gets a body typed func(time.Time)
    // string. The wrapper passes the arguments on unchanged, as the body already expects the
    // receiver in a[0].
    std::vector<const Type*> params{m.pointerReceiver ? govalue::pointerTo(this) : static_cast<const Type*>(this)};
    for (const Type* p : m.sig->params()) params.push_back(p);
    std::vector<const Type*> results(m.sig->results().begin(), m.sig->results().end());
    // Holds the original body before m.impl is replaced; the lambda's copy then keeps it alive.
    Ref<FuncObj> body = m.impl;
    m.impl = Ref<FuncObj>(new NativeFunc(funcOf(std::move(params), std::move(results), m.sig->isVariadic()),
                                         [body](std::span<const Value> a) { return body->call(a); }));
  }
  // Inserting at this position keeps methods_ sorted, which the binary search in
  // findDeclaredMethod relies on.
  auto pos = std::lower_bound(methods_.begin(), methods_.end(), m.name,
                              [](const std::unique_ptr<Method>& a, const std::string& n) { return a->name < n; });
  if (pos != methods_.end() && (*pos)->name == m.name && (*pos)->pkgPath == m.pkgPath) {
    **pos = std::move(m);  // a re-declaration: same entry, new body
    return;
  }
  // Methods are held by pointer, so a Method* returned earlier stays valid when the vector shifts
  // or grows.
  methods_.insert(pos, std::make_unique<Method>(std::move(m)));
}

namespace {

// Writes the parameters and results without the word func, so that function types and interface
// methods can share it.
void appendFuncSig(std::string& out, const Type* f) {
  out += '(';
  auto ps = f->params();
  for (size_t i = 0; i < ps.size(); ++i) {
    if (i) out += ", ";
    // The last parameter of a variadic function is stored as a slice. Its element is printed after
    // the dots, giving "...int" and not "...[]int".
    if (f->isVariadic() && i + 1 == ps.size()) {
      out += "...";
      out += ps[i]->elem()->string();
    } else {
      out += ps[i]->string();
    }
  }
  out += ')';
  auto rs = f->results();
  // A single result stands bare, as in "func(int) string", and several are put in parentheses.
  // With none, nothing follows the parameter list.
  if (rs.size() == 1) {
    out += ' ';
    out += rs[0]->string();
  } else if (rs.size() > 1) {
    out += " (";
    for (size_t i = 0; i < rs.size(); ++i) {
      if (i) out += ", ";
      out += rs[i]->string();
    }
    out += ')';
  }
}

std::string quoteTag(const std::string& tag) {
  std::string out = "\"";
  for (char c : tag) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

}  // namespace

std::string Type::computeString() const {
  std::string s;
  // A named type prints only its name, so a type that refers to itself does not recurse. The other
  // cases join the text already stored in their component types.
  if (isNamed()) {
    if (!pkgName_.empty()) {
      s = pkgName_;
      s += '.';
    }
    s += name_;
  } else {
    switch (kind_) {
      case Kind::Slice: s = "[]" + elem_->string(); break;
      case Kind::Array: s = "[" + std::to_string(len_) + "]" + elem_->string(); break;
      case Kind::Pointer: s = "*" + elem_->string(); break;
      case Kind::Map: s = "map[" + key_->string() + "]" + elem_->string(); break;
      case Kind::Chan:
        if (dir_ == ChanDir::Recv) s = "<-chan ";
        else if (dir_ == ChanDir::Send) s = "chan<- ";
        else s = "chan ";
        // Without parentheses, a channel of receive-only channels would print as "chan <-chan
        // int", which Go reads as a send-only channel of chan int.
        if (dir_ == ChanDir::Both && elem_->kind() == Kind::Chan && !elem_->isNamed() &&
            elem_->chanDir() == ChanDir::Recv)
          s += "(" + elem_->string() + ")";
        else
          s += elem_->string();
        break;
      case Kind::Func:
        s = "func";
        appendFuncSig(s, this);
        break;
      case Kind::Struct:
        if (fields_.empty()) {
          s = "struct {}";
          break;
        }
        s = "struct {";
        for (size_t i = 0; i < fields_.size(); ++i) {
          s += i ? "; " : " ";
          // An embedded field prints just its type, which already supplies its name.
          if (!fields_[i].embedded) {
            s += fields_[i].name;
            s += ' ';
          }
          s += fields_[i].type->string();
          if (!fields_[i].tag.empty()) s += " " + quoteTag(fields_[i].tag);
        }
        s += " }";
        break;
      case Kind::Interface:
        if (imethods_.empty()) {
          s = "interface {}";
          break;
        }
        s = "interface {";
        for (size_t i = 0; i < imethods_.size(); ++i) {
          s += i ? "; " : " ";
          s += imethods_[i].name;
          appendFuncSig(s, imethods_[i].sig);
        }
        s += " }";
        break;
      default: s = std::string(kindName(kind_)); break;
    }
  }
  return s;
}

// --- Predeclared and composite types ---

namespace types {

const Type* basic(Kind k) {
  static const auto table = [] {
    std::vector<const Type*> t(static_cast<size_t>(Kind::UnsafePointer) + 1, nullptr);
    for (int i = static_cast<int>(Kind::Bool); i <= static_cast<int>(Kind::UnsafePointer); ++i) {
      Kind kk = static_cast<Kind>(i);
      // Relies on the enum order, with all kinds up to Complex128 being basic. Composite kinds
      // keep a null entry, and asking for one throws below.
      bool isBasic = kk <= Kind::Complex128 || kk == Kind::String || kk == Kind::UnsafePointer;
      if (!isBasic) continue;
      t[i] = TypeRegistry::get().createBasic(kk);
    }
    return t;
  }();
  auto i = static_cast<size_t>(k);
  if (i >= table.size() || !table[i]) throw std::logic_error("not a basic kind");
  return table[i];
}

const Type* Any() {
  static const Type* t = interfaceOf({});
  return t;
}

const Type* Error() {
  static const Type* t = [] {
    // Both package strings are empty because error is predeclared, so its text is plain "error".
    Type* e = newNamed("error", "", "");
    e->setUnderlying(interfaceOf({InterfaceMethod{"Error", "", funcOf({}, {String()}, false)}}));
    return e;
  }();
  return t;
}

}  // namespace types

const Type* sliceOf(const Type* elem) {
  // The cached pointer avoids building a key and taking the registry lock. Threads that miss it
  // together all get the same type from intern, so storing it twice is harmless. The acquire load
  // pairs with the release store, so a reader sees a finished type.
  if (const Type* known = elem->sliceOf_.load(std::memory_order_acquire)) return known;
  const Type* s = TypeRegistry::get().intern("[]" + ptrKey(elem), [&](auto create) {
    Type* t = create(Kind::Slice);
    t->elem_ = elem;
    return t;
  });
  elem->sliceOf_.store(s, std::memory_order_release);
  return s;
}

const Type* arrayOf(int64_t len, const Type* elem) {
  // The length is part of the key, so [3]int and [4]int are different types.
  return TypeRegistry::get().intern("[" + std::to_string(len) + "]" + ptrKey(elem), [&](auto create) {
    Type* t = create(Kind::Array);
    t->elem_ = elem;
    t->len_ = len;
    return t;
  });
}

const Type* pointerTo(const Type* elem) {
  // The same lock-free shortcut as in sliceOf.
  if (const Type* known = elem->ptrTo_.load(std::memory_order_acquire)) return known;
  const Type* p = TypeRegistry::get().intern("*" + ptrKey(elem), [&](auto create) {
    Type* t = create(Kind::Pointer);
    t->elem_ = elem;
    return t;
  });
  elem->ptrTo_.store(p, std::memory_order_release);
  return p;
}

const Type* mapOf(const Type* key, const Type* elem) {
  // The comma keeps the digits of the two addresses from running together.
  return TypeRegistry::get().intern("m" + ptrKey(key) + "," + ptrKey(elem), [&](auto create) {
    Type* t = create(Kind::Map);
    t->key_ = key;
    t->elem_ = elem;
    return t;
  });
}

const Type* chanOf(ChanDir dir, const Type* elem) {
  return TypeRegistry::get().intern("c" + std::to_string(int(dir)) + ptrKey(elem), [&](auto create) {
    Type* t = create(Kind::Chan);
    t->dir_ = dir;
    t->elem_ = elem;
    return t;
  });
}

const Type* funcOf(std::vector<const Type*> params, std::vector<const Type*> results, bool variadic) {
  // func(...int) and func([]int) have the same parameter types, so the key must record the
  // variadic flag.
  std::string key = variadic ? "fv(" : "f(";
  for (auto* p : params) key += ptrKey(p) + ",";
  // Separates parameters from results; otherwise func(int) and func() int would share a key.
  key += ")(";
  for (auto* r : results) key += ptrKey(r) + ",";
  return TypeRegistry::get().intern(key, [&](auto create) {
    Type* t = create(Kind::Func);
    // Moving is fine here because the key is already built and make runs at most once.
    t->params_ = std::move(params);
    t->results_ = std::move(results);
    t->variadic_ = variadic;
    return t;
  });
}

const Type* structOf(std::vector<Field> fields) {
  std::string key = "s{";
  for (const Field& f : fields) {
    // A tag is free text and may contain the key's own separators. Writing its length first keeps
    // keys unambiguous: the tag a;b becomes "3:a;b".
    key += f.name + " " + ptrKey(f.type) + " " + f.pkgPath + (f.embedded ? " e " : " - ") +
           std::to_string(f.tag.size()) + ":" + f.tag + ";";
  }
  return TypeRegistry::get().intern(key, [&](auto create) {
    Type* t = create(Kind::Struct);
    uint32_t off = 0;
    for (Field& f : fields) {
      // Offsets count words, not bytes: fields of type int, any and string get 0, 1 and 3. The
      // final sum equals the contentWords_ that computeLayout finds.
      f.offset = off;
      off += f.type->valueWords();
    }
    t->fields_ = std::move(fields);
    return t;
  });
}

const Type* interfaceOf(std::vector<InterfaceMethod> methods) {
  // Method order does not matter to Go, so sorting before the key is built makes both spellings of
  // an interface the same type.
  std::sort(methods.begin(), methods.end(),
            [](const InterfaceMethod& a, const InterfaceMethod& b) { return a.name < b.name; });
  std::string key = "i{";
  for (const InterfaceMethod& m : methods) key += m.name + " " + m.pkgPath + " " + ptrKey(m.sig) + ";";
  return TypeRegistry::get().intern(key, [&](auto create) {
    Type* t = create(Kind::Interface);
    t->imethods_ = std::move(methods);
    return t;
  });
}

// Named types are not interned: two calls with the same name give two different types. With no
// underlying type the result stays Kind::Invalid until setUnderlying is called, which lets a type
// be created first and then used in its own definition.
Type* newNamed(std::string name, std::string pkgPath, std::string pkgName, const Type* underlying) {
  Type* t = TypeRegistry::get().create(Kind::Invalid);
  t->name_ = std::move(name);
  t->pkgPath_ = std::move(pkgPath);
  t->pkgName_ = std::move(pkgName);
  t->underlying_ = nullptr;
  t->string_ = t->computeString();
  if (underlying) t->setUnderlying(underlying);
  return t;
}

// Makes a named struct type without visible fields, whose values are opaque native objects.
// Equality and hashing are left to the two callbacks, either of which may be null.
Type* newNativeType(std::string name, std::string pkgPath, std::string pkgName,
                    bool (*equal)(const Object*, const Object*), uint64_t (*hash)(const Object*)) {
  Type* t = TypeRegistry::get().create(Kind::Struct);
  t->name_ = std::move(name);
  t->pkgPath_ = std::move(pkgPath);
  t->pkgName_ = std::move(pkgName);
  // Must be set before computeLayout, which would otherwise lay the type out as an ordinary boxed
  // struct.
  t->native_ = true;
  t->nativeEqual = equal;
  t->nativeHash = hash;
  t->computeLayout();
  t->string_ = t->computeString();
  return t;
}

}  // namespace govalue
