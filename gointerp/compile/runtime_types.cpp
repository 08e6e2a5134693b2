// This file implements the mapping from checker types to the interned runtime type descriptors.
#include <algorithm>
#include <map>
#include <mutex>
#include <set>

#include "gointerp/compile/func_compiler.h"

namespace gointerp::compile {

namespace {

Kind basicKind(tc::BasicKind k) {
  switch (k) {
    case tc::BasicKind::Bool: case tc::BasicKind::UntypedBool: return Kind::Bool;
    case tc::BasicKind::Int: case tc::BasicKind::UntypedInt: return Kind::Int;
    case tc::BasicKind::Int8: return Kind::Int8;
    case tc::BasicKind::Int16: return Kind::Int16;
    case tc::BasicKind::Int32: case tc::BasicKind::UntypedRune: return Kind::Int32;
    case tc::BasicKind::Int64: return Kind::Int64;
    case tc::BasicKind::Uint: return Kind::Uint;
    case tc::BasicKind::Uint8: return Kind::Uint8;
    case tc::BasicKind::Uint16: return Kind::Uint16;
    case tc::BasicKind::Uint32: return Kind::Uint32;
    case tc::BasicKind::Uint64: return Kind::Uint64;
    case tc::BasicKind::Uintptr: return Kind::Uintptr;
    case tc::BasicKind::Float32: return Kind::Float32;
    case tc::BasicKind::Float64: case tc::BasicKind::UntypedFloat: return Kind::Float64;
    case tc::BasicKind::Complex64: return Kind::Complex64;
    case tc::BasicKind::Complex128: case tc::BasicKind::UntypedComplex: return Kind::Complex128;
    case tc::BasicKind::String: case tc::BasicKind::UntypedString: return Kind::String;
    case tc::BasicKind::UnsafePointer: return Kind::UnsafePointer;
    default: return Kind::Invalid;
  }
}

std::string pkgPathOf(const tc::Object* o) {
  if (o->Exported() || !o->pkg()) return "";
  return o->pkg()->path();
}

std::mutex gNamedMu;

// The program whose run-time types runtimeType gives (see ProgramTypes); none: the types
// are kept on the checker's named types.
thread_local Program* tCurrentProgram = nullptr;

// Packages whose named types exist once per process (a native library's packages): every
// interpreter that imports one gets the same descriptors, so values keep their types across
// interpreters and library objects meet the same interface types in all of them.
std::recursive_mutex gSharedMu;
std::set<std::string, std::less<>> gSharedPaths;
std::map<std::string, govalue::Type*, std::less<>> gSharedNamed;  // "path.Name"

bool sharedPath(const tc::Package* p) {
  if (!p) return false;
  std::lock_guard<std::recursive_mutex> lock(gSharedMu);
  return gSharedPaths.count(p->path()) != 0;
}

// A type with the representation of t's kind (its size in a slot), built without recursion.
const RType* provisional(tc::Type* t) {
  switch (t->kind()) {
    case tc::TypeKind::Basic: {
      Kind k = basicKind(static_cast<tc::Basic*>(t)->basic);
      return k == Kind::Invalid ? govalue::types::Int() : govalue::types::basic(k);
    }
    case tc::TypeKind::Interface: return govalue::types::Any();
    case tc::TypeKind::Struct: return govalue::structOf({});
    case tc::TypeKind::Array: return govalue::arrayOf(0, govalue::types::Int());
    case tc::TypeKind::Slice: return govalue::sliceOf(govalue::types::Int());
    case tc::TypeKind::Map: return govalue::mapOf(govalue::types::Int(), govalue::types::Int());
    case tc::TypeKind::Chan: return govalue::chanOf(govalue::ChanDir::Both, govalue::types::Int());
    case tc::TypeKind::Signature: return govalue::funcOf({}, {}, false);
    default: return govalue::pointerTo(govalue::types::Int());
  }
}

}  // namespace

const RType* runtimeType(tc::Type* t) {
  if (!t) throw CompileError("missing type");
  switch (t->kind()) {
    case tc::TypeKind::Basic: {
      auto* b = static_cast<tc::Basic*>(t);
      if (b->basic == tc::BasicKind::UntypedNil) return govalue::types::Any();
      Kind k = basicKind(b->basic);
      if (k == Kind::Invalid) throw CompileError("invalid type");
      return govalue::types::basic(k);
    }
    case tc::TypeKind::Pointer: return govalue::pointerTo(runtimeType(static_cast<tc::Pointer*>(t)->elem));
    case tc::TypeKind::Slice: return govalue::sliceOf(runtimeType(static_cast<tc::Slice*>(t)->elem));
    case tc::TypeKind::Array: {
      auto* a = static_cast<tc::Array*>(t);
      return govalue::arrayOf(a->len, runtimeType(a->elem));
    }
    case tc::TypeKind::Map: {
      auto* m = static_cast<tc::Map*>(t);
      return govalue::mapOf(runtimeType(m->key), runtimeType(m->elem));
    }
    case tc::TypeKind::Chan: {
      auto* c = static_cast<tc::Chan*>(t);
      govalue::ChanDir d = c->dir == tc::ChanDir::SendOnly   ? govalue::ChanDir::Send
                           : c->dir == tc::ChanDir::RecvOnly ? govalue::ChanDir::Recv
                                                             : govalue::ChanDir::Both;
      return govalue::chanOf(d, runtimeType(c->elem));
    }
    case tc::TypeKind::Struct: {
      auto* s = static_cast<tc::Struct*>(t);
      std::vector<govalue::Field> fields;
      for (size_t i = 0; i < s->fields.size(); ++i) {
        tc::Var* f = s->fields[i];
        govalue::Field gf;
        gf.name = f->name();
        gf.type = runtimeType(f->type());
        gf.pkgPath = pkgPathOf(f);
        gf.embedded = f->embedded;
        gf.tag = i < s->tags.size() ? s->tags[i] : "";
        fields.push_back(std::move(gf));
      }
      return govalue::structOf(std::move(fields));
    }
    case tc::TypeKind::Signature: {
      auto* s = static_cast<tc::Signature*>(t);
      std::vector<const RType*> params, results;
      for (tc::Var* p : s->params->vars) params.push_back(runtimeType(p->type()));
      for (tc::Var* r : s->results->vars) results.push_back(runtimeType(r->type()));
      return govalue::funcOf(std::move(params), std::move(results), s->variadic);
    }
    case tc::TypeKind::Interface: {
      auto* i = static_cast<tc::Interface*>(t);
      // An unnamed interface can mention itself through its methods' signatures
      // (type I interface{ F() interface{ I } }): inside its own description it
      // stands as an interface without methods.
      thread_local std::set<tc::Interface*> building;
      if (!building.insert(i).second) return provisional(t);
      struct Built {
        tc::Interface* i;
        ~Built() { building.erase(i); }
      } built{i};
      std::vector<govalue::InterfaceMethod> ms;
      for (tc::Func* m : i->typeSet().methods) {
        ms.push_back(govalue::InterfaceMethod{m->name(), pkgPathOf(m), runtimeType(m->sig())});
      }
      std::sort(ms.begin(), ms.end(), [](auto& a, auto& b) { return a.name < b.name; });
      return govalue::interfaceOf(std::move(ms));
    }
    case tc::TypeKind::Named: {
      auto* n = static_cast<tc::Named*>(t);
      {
        // Set beforehand for native types, which every program shares.
        std::lock_guard<std::mutex> lock(gNamedMu);
        if (n->runtime) return n->runtime;
      }
      Program* prog = tCurrentProgram;
      if (prog) {
        if (const RType* known = prog->namedType(n)) return known;
      }
      if (!n->obj->pkg() && n->obj->name() == "error") return n->runtime = govalue::types::Error();
      if (n->IsGeneric()) throw CompileError("generic type used without instantiation");
      std::string name = n->obj->name();
      std::vector<const RType*> args;
      if (!n->typeArgs.empty()) {
        name += "[";
        for (size_t i = 0; i < n->typeArgs.size(); ++i) {
          if (i) name += ",";
          args.push_back(runtimeType(n->typeArgs[i]));
          name += args.back()->string();
        }
        name += "]";
        // Another instance object with the same arguments (made by another check) is the same type.
        if (const RType* same = prog ? prog->instanceType(n->orig, args) : nullptr) {
          prog->setNamedType(n, same);
          return same;
        }
      }
      tc::Package* p = n->obj->pkg();
      std::unique_lock<std::recursive_mutex> shared(gSharedMu, std::defer_lock);
      std::string sharedKey;
      if (n->typeArgs.empty() && sharedPath(p)) {
        // Held while the type is built, so another interpreter never sees it half made.
        shared.lock();
        sharedKey = p->path() + "." + name;
        if (auto it = gSharedNamed.find(sharedKey); it != gSharedNamed.end()) {
          if (prog) {
            prog->setNamedType(n, it->second);
            return it->second;
          }
          std::lock_guard<std::mutex> lock(gNamedMu);
          return n->runtime = it->second;
        }
      }
      govalue::Type* rt = govalue::newNamed(name, p ? p->path() : "", p ? p->name() : "", nullptr);
      if (!sharedKey.empty()) gSharedNamed[sharedKey] = rt;
      // Recorded before the underlying type: it may refer back to this type.
      if (prog) {
        if (const RType* known = prog->namedType(n)) return known;
        prog->setNamedType(n, rt, args);
      } else {
        std::lock_guard<std::mutex> lock(gNamedMu);
        if (n->runtime) return n->runtime;
        n->runtime = rt;
      }
      // A stand-in of the same kind first: types built while the real underlying type is
      // worked out (recursive types) get the right value size for it.
      rt->setUnderlying(provisional(n->Underlying()));
      if (!args.empty()) rt->setTypeArgs(std::move(args));
      rt->setUnderlying(runtimeType(n->Underlying()));
      return rt;
    }
    default: throw CompileError("type " + t->String() + " has no run-time form");
  }
}

ProgramTypes::ProgramTypes(Program& prog) : saved_(tCurrentProgram) { tCurrentProgram = &prog; }
ProgramTypes::~ProgramTypes() { tCurrentProgram = saved_; }

void shareTypesOf(std::string_view pkgPath) {
  std::lock_guard<std::recursive_mutex> lock(gSharedMu);
  gSharedPaths.emplace(pkgPath);
}

}  // namespace gointerp::compile
