// Objects, scopes, packages and the universe of predeclared names.
#include "gointerp/types/object.h"

#include <utf8proc.h>

#include "gointerp/syntax/unicode.h"
#include "govalue/type.h"

namespace gointerp::types {

// Holds the named things of a program and the scopes they are found in. A Package allocates its
// objects, types and scope on its own heap, and its New functions build declarations from native
// code without source positions. Package scopes have the universe as parent, so LookupParent ends
// there. The universe is built in two steps: U() creates the basic types, and PopulatedU() then
// fills the scope with predeclared names. That order matters, because filling the scope already
// needs Typ().
syntax::Position DeclPos::Position() const {
  if (file == nullptr || !syntax::IsValid(pos)) return {};
  return file->PositionOf(pos);
}

// Decides by the first character alone: ASCII needs A to Z, anything else the Unicode category for
// uppercase letters. So "Read" and "Éa" are exported, "_x" and the empty name are not.
bool IsExportedName(std::string_view name) {
  if (name.empty()) return false;
  auto r = syntax::DecodeRune(name);
  if (r.rune < 0x80) return r.rune >= 'A' && r.rune <= 'Z';
  return utf8proc_category(r.rune) == UTF8PROC_CATEGORY_LU;
}

bool Object::Exported() const { return IsExportedName(name_); }

// Gives a key under which methods of different interfaces can be compared. Exported names stand
// alone, so Read is "Read" everywhere, while read in package a/b becomes "a/b.read" and differs
// from any other package's read.
std::string Object::Id() const {
  if (Exported()) return name_;
  std::string path = pkg_ != nullptr ? pkg_->path() : std::string("_");
  return path + "." + name_;
}

// Parameters made by NewParam are not put in a scope, so they do not count as global.
bool Var::isGlobal() const { return parent() != nullptr && pkg() != nullptr && parent() == pkg()->scope(); }

// Calls Typ(), so the basic types must be complete before a Nil is constructed.
Nil::Nil() : Object(kKind, {}, nullptr, "nil", Typ(BasicKind::UntypedNil)) {}

// ---- Scope ----

Scope::Scope(Scope* parent, std::string comment, bool isFunc)
    : parent_(parent), comment_(std::move(comment)), isFunc_(isFunc) {
  // The universe does not record its children: it is shared by all threads and outlives the
  // packages, so the list would be written concurrently and keep pointers to dead scopes. The null
  // test must come first, because the universe scope itself is built here and calling Universe()
  // then would re-enter its own initialization.
  if (parent_ != nullptr && parent_ != Universe()) parent_->children_.push_back(this);
}

Object* Scope::Lookup(std::string_view name) const {
  auto it = elems_.find(name);
  return it == elems_.end() ? nullptr : it->second;
}

// Walks outwards, so an inner declaration hides an outer one. found may be null; otherwise it
// receives the scope that holds the name, or null when there is no match.
Object* Scope::LookupParent(std::string_view name, Scope** found) const {
  for (const Scope* s = this; s != nullptr; s = s->parent_) {
    if (Object* o = s->Lookup(name)) {
      if (found) *found = const_cast<Scope*>(s);
      return o;
    }
  }
  if (found) *found = nullptr;
  return nullptr;
}

// Returns null on success. If the name is taken, it returns the object already there and changes
// nothing.
Object* Scope::Insert(Object* obj) {
  auto [it, inserted] = elems_.emplace(obj->name(), obj);
  if (!inserted) return it->second;
  order_.push_back(obj);
  // An object that already belongs to a scope keeps its parent when it is inserted into another
  // one.
  if (obj->parent() == nullptr) obj->SetParent(this);
  return nullptr;
}

// The new object goes to the end of order_ and does not take over the old one's place. SetParent
// is called explicitly because Insert leaves an existing parent alone.
void Scope::Replace(Object* obj) {
  Remove(obj->name());
  Insert(obj);
  obj->SetParent(this);
}

void Scope::Remove(std::string_view name) {
  auto it = elems_.find(name);
  if (it == elems_.end()) return;
  // The pointer is saved before the erase, which invalidates the iterator, and is then needed to
  // drop the object from order_.
  Object* old = it->second;
  elems_.erase(it);
  std::erase(order_, old);
}

// ---- Package ----

Package::Package(std::string path, std::string name)
    : path_(std::move(path)), name_(std::move(name)), heap_(std::make_unique<Heap>()) {
  // Runs after heap_ has been created, since the scope lives on it. The first package also
  // triggers the filling of the universe.
  scope_ = heap_->New<Scope>(Universe(), "package " + path_);
}

// Duplicates are recognized by pointer, not by path.
void Package::AddImport(std::shared_ptr<Package> p) {
  for (auto& q : imports_)
    if (q == p) return;
  imports_.push_back(std::move(p));
}

// As in the other New functions that insert, the result of Insert is not looked at. With a name
// already in the scope, the earlier object stays visible and the new one is merely returned.
TypeName* Package::NewTypeName(std::string name, Type* type) {
  auto* tn = heap_->New<TypeName>(DeclPos{}, this, std::move(name), type);
  scope_->Insert(tn);
  return tn;
}

Named* Package::NewNamed(std::string name, Type* underlying) {
  // The name and the type refer to each other, so the TypeName starts without a type and SetType
  // closes the circle.
  auto* tn = heap_->New<TypeName>(DeclPos{}, this, std::move(name), nullptr);
  auto* n = heap_->New<Named>(tn);
  // Stores the fully resolved type: passing a Named over int stores int. With null, underlying
  // stays unset until someone assigns it.
  n->underlying = underlying != nullptr ? underlying->Underlying() : nullptr;
  tn->SetType(n);
  scope_->Insert(tn);
  return n;
}

Var* Package::NewVar(std::string name, Type* type) {
  auto* v = heap_->New<Var>(DeclPos{}, this, std::move(name), type);
  scope_->Insert(v);
  return v;
}

Const* Package::NewConst(std::string name, Type* type, Constant val) {
  auto* c = heap_->New<Const>(DeclPos{}, this, std::move(name), type, std::move(val));
  scope_->Insert(c);
  return c;
}

Func* Package::NewFunc(std::string name, Signature* sig) {
  auto* f = heap_->New<Func>(DeclPos{}, this, std::move(name), sig);
  // ToUpper in package strings gets the key "strings/ToUpper". The name is read back from f
  // because the parameter has been moved from.
  f->nativeKey = path_ + "/" + f->name();
  scope_->Insert(f);
  return f;
}

Var* Package::NewParam(std::string name, Type* type) {
  auto* v = heap_->New<Var>(DeclPos{}, this, std::move(name), type);
  v->isParam = true;
  return v;
}

// The receiver starts as null and AddMethod fills it in. Parameters and results are unnamed.
Signature* Package::NewSignature(std::vector<Type*> params, std::vector<Type*> results, bool variadic) {
  std::vector<Var*> ps, rs;
  for (Type* t : params) ps.push_back(NewParam("", t));
  for (Type* t : results) rs.push_back(NewParam("", t));
  return heap_->New<Signature>(nullptr, heap_->New<Tuple>(std::move(ps)), heap_->New<Tuple>(std::move(rs)), variadic);
}

// Writes the receiver into sig, so every method needs a Signature of its own. The method goes into
// recvType's list and not into the package scope. ptrRecv ends up in hasPtrRecv, which
// Checker::Lookup tests, but the key has the form path/Type.Method either way.
Func* Package::AddMethod(Named* recvType, std::string name, Signature* sig, bool ptrRecv) {
  Type* rt = ptrRecv ? static_cast<Type*>(heap_->New<Pointer>(recvType)) : recvType;
  sig->recv = NewParam("", rt);
  auto* f = heap_->New<Func>(DeclPos{}, this, std::move(name), sig);
  f->hasPtrRecv = ptrRecv;
  f->nativeKey = path_ + "/" + recvType->obj->name() + "." + f->name();
  recvType->methods.push_back(f);
  return f;
}

// ---- Universe ----

namespace {

// Owns the basic types and the predeclared objects. typ is indexed by BasicKind, so kinds used as
// an index must not exceed UntypedNil.
struct UniverseData {
  Heap heap;
  Scope* scope = nullptr;
  Basic* typ[size_t(BasicKind::UntypedNil) + 1] = {};
  Basic* byteType = nullptr;
  Basic* runeType = nullptr;

  UniverseData() {
    struct B {
      BasicKind k;
      uint16_t info;
      const char* name;
    };
    static const B kBasics[] = {
        {BasicKind::Invalid, 0, "invalid type"},
        {BasicKind::Bool, kIsBoolean, "bool"},
        {BasicKind::Int, kIsInteger, "int"},
        {BasicKind::Int8, kIsInteger, "int8"},
        {BasicKind::Int16, kIsInteger, "int16"},
        {BasicKind::Int32, kIsInteger, "int32"},
        {BasicKind::Int64, kIsInteger, "int64"},
        {BasicKind::Uint, kIsInteger | kIsUnsigned, "uint"},
        {BasicKind::Uint8, kIsInteger | kIsUnsigned, "uint8"},
        {BasicKind::Uint16, kIsInteger | kIsUnsigned, "uint16"},
        {BasicKind::Uint32, kIsInteger | kIsUnsigned, "uint32"},
        {BasicKind::Uint64, kIsInteger | kIsUnsigned, "uint64"},
        {BasicKind::Uintptr, kIsInteger | kIsUnsigned, "uintptr"},
        {BasicKind::Float32, kIsFloat, "float32"},
        {BasicKind::Float64, kIsFloat, "float64"},
        {BasicKind::Complex64, kIsComplex, "complex64"},
        {BasicKind::Complex128, kIsComplex, "complex128"},
        {BasicKind::String, kIsString, "string"},
        {BasicKind::UnsafePointer, 0, "unsafe.Pointer"},
        {BasicKind::UntypedBool, kIsBoolean | kIsUntyped, "untyped bool"},
        {BasicKind::UntypedInt, kIsInteger | kIsUntyped, "untyped int"},
        {BasicKind::UntypedRune, kIsInteger | kIsUntyped, "untyped rune"},
        {BasicKind::UntypedFloat, kIsFloat | kIsUntyped, "untyped float"},
        {BasicKind::UntypedComplex, kIsComplex | kIsUntyped, "untyped complex"},
        {BasicKind::UntypedString, kIsString | kIsUntyped, "untyped string"},
        {BasicKind::UntypedNil, kIsUntyped, "untyped nil"},
    };
    // Each entry is stored under its kind, so the order of the table does not matter.
    for (const B& b : kBasics) typ[size_t(b.k)] = heap.New<Basic>(b.k, b.info, b.name);
    // byte and rune are separate Basic objects that carry their own names. They stay out of typ,
    // so Typ(BasicKind::Uint8) yields the one called uint8.
    byteType = heap.New<Basic>(BasicKind::Byte, kIsInteger | kIsUnsigned, "byte");
    runeType = heap.New<Basic>(BasicKind::Rune, kIsInteger, "rune");
  }

  // Must run after the constructor has finished and U() has returned, because creating Nil goes
  // back through Typ() to U().
  void Populate() {
    scope = heap.New<Scope>(nullptr, "universe");
    auto defType = [&](Type* t, const std::string& name, bool alias) {
      auto* tn = heap.New<TypeName>(DeclPos{}, nullptr, name, t);
      tn->isAlias = alias;
      scope->Insert(tn);
      return tn;
    };
    // Relies on the enum running without gaps from Bool to String. Kinds outside that range, such
    // as the invalid type, get no name that a program could refer to.
    for (size_t k = size_t(BasicKind::Bool); k <= size_t(BasicKind::String); k++) defType(typ[k], typ[k]->name, false);
    defType(byteType, "byte", true);
    defType(runeType, "rune", true);
    // any = interface{}
    auto* anyIface = heap.New<Interface>(std::vector<Func*>{}, std::vector<Type*>{});
    defType(anyIface, "any", true);
    // error = interface{ Error() string }
    {
      // The Named exists before its interface because the Error method needs it as receiver;
      // underlying is set once the interface is complete.
      auto* tn = heap.New<TypeName>(DeclPos{}, nullptr, "error", nullptr);
      auto* named = heap.New<Named>(tn);
      tn->SetType(named);
      auto* res = heap.New<Var>(DeclPos{}, nullptr, "", typ[size_t(BasicKind::String)]);
      auto* sig = heap.New<Signature>(nullptr, heap.New<Tuple>(std::vector<Var*>{}),
                                      heap.New<Tuple>(std::vector<Var*>{res}), false);
      auto* m = heap.New<Func>(DeclPos{}, nullptr, "Error", sig);
      auto* iface = heap.New<Interface>(std::vector<Func*>{m}, std::vector<Type*>{});
      m->ifaceRecv = named;
      sig->recv = heap.New<Var>(DeclPos{}, nullptr, "", named);
      named->underlying = iface;
      named->runtime = govalue::types::Error();  // set once here: the universe is shared by all threads
      scope->Insert(tn);
      iface->typeSet();
    }
    // comparable
    {
      auto* tn = heap.New<TypeName>(DeclPos{}, nullptr, "comparable", nullptr);
      auto* named = heap.New<Named>(tn);
      tn->SetType(named);
      auto* iface = heap.New<Interface>(std::vector<Func*>{}, std::vector<Type*>{});
      // Set before typeSet() is called, so that the computed set includes the requirement that
      // Implements tests.
      iface->isComparable = true;
      named->underlying = iface;
      scope->Insert(tn);
      iface->typeSet();
    }
    // As for error and comparable, the set is requested while the universe is still being built,
    // before other threads can see the interface.
    anyIface->typeSet();
    scope->Insert(heap.New<Const>(DeclPos{}, nullptr, "true", typ[size_t(BasicKind::UntypedBool)], Constant::Bool(true)));
    scope->Insert(heap.New<Const>(DeclPos{}, nullptr, "false", typ[size_t(BasicKind::UntypedBool)], Constant::Bool(false)));
    scope->Insert(heap.New<Const>(DeclPos{}, nullptr, "iota", typ[size_t(BasicKind::UntypedInt)], Constant::Int64(0)));
    scope->Insert(heap.New<Nil>());
    struct Bi {
      const char* name;
      BuiltinId id;
    };
    static const Bi kBuiltins[] = {
        {"append", BuiltinId::Append}, {"cap", BuiltinId::Cap},         {"clear", BuiltinId::Clear},
        {"close", BuiltinId::Close},   {"complex", BuiltinId::Complex}, {"copy", BuiltinId::Copy},
        {"delete", BuiltinId::Delete}, {"imag", BuiltinId::Imag},       {"len", BuiltinId::Len},
        {"make", BuiltinId::Make},     {"max", BuiltinId::Max},         {"min", BuiltinId::Min},
        {"new", BuiltinId::New},       {"panic", BuiltinId::Panic},     {"print", BuiltinId::Print},
        {"println", BuiltinId::Println}, {"real", BuiltinId::Real},     {"recover", BuiltinId::Recover},
    };
    for (const Bi& b : kBuiltins) scope->Insert(heap.New<Builtin>(b.name, b.id));
  }
};

// The static is initialized once, even with several threads calling. Populate is left out because
// it calls U() again, which is not allowed while this initializer is still running.
UniverseData& U() {
  static UniverseData* u = [] {
    auto* d = new UniverseData();  // immortal: referenced from every package
    return d;
  }();
  return *u;
}

// A second static makes Populate run exactly once, and other threads wait until it is done.
// Nothing inside Populate may call Universe(), as that would re-enter this initializer.
UniverseData& PopulatedU() {
  static UniverseData& u = [] () -> UniverseData& {
    UniverseData& d = U();
    d.Populate();
    return d;
  }();
  return u;
}

}  // namespace

// Needs just the first step, so it also works while the scope is being filled.
Basic* Typ(BasicKind k) { return U().typ[size_t(k)]; }
Basic* ByteType() { return U().byteType; }
Basic* RuneType() { return U().runeType; }
Scope* Universe() { return PopulatedU().scope; }
Object* UniverseLookup(std::string_view name) { return Universe()->Lookup(name); }

}  // namespace gointerp::types
