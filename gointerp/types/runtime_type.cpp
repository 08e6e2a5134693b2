// Mapping of checker types to the runtime's interned type descriptors.
#include "gointerp/types/object.h"
#include "gointerp/types/type.h"
#include "govalue/type.h"

namespace gointerp::types {

namespace {

// Kinds without a case of their own become Invalid, which RuntimeType turns into a null
// descriptor.
govalue::Kind BasicRuntimeKind(BasicKind k) {
  switch (k) {
    case BasicKind::Bool: return govalue::Kind::Bool;
    case BasicKind::Int: return govalue::Kind::Int;
    case BasicKind::Int8: return govalue::Kind::Int8;
    case BasicKind::Int16: return govalue::Kind::Int16;
    case BasicKind::Int32: return govalue::Kind::Int32;
    case BasicKind::Int64: return govalue::Kind::Int64;
    case BasicKind::Uint: return govalue::Kind::Uint;
    case BasicKind::Uint8: return govalue::Kind::Uint8;
    case BasicKind::Uint16: return govalue::Kind::Uint16;
    case BasicKind::Uint32: return govalue::Kind::Uint32;
    case BasicKind::Uint64: return govalue::Kind::Uint64;
    case BasicKind::Uintptr: return govalue::Kind::Uintptr;
    case BasicKind::Float32: return govalue::Kind::Float32;
    case BasicKind::Float64: return govalue::Kind::Float64;
    case BasicKind::Complex64: return govalue::Kind::Complex64;
    case BasicKind::Complex128: return govalue::Kind::Complex128;
    case BasicKind::String: return govalue::Kind::String;
    case BasicKind::UnsafePointer: return govalue::Kind::UnsafePointer;
    default: return govalue::Kind::Invalid;
  }
}

// Keeps the order of the tuple. A type without a descriptor stays in the list as null, so later
// positions do not shift. A null tuple gives an empty list.
std::vector<const govalue::Type*> TupleTypes(Tuple* t) {
  std::vector<const govalue::Type*> out;
  if (t == nullptr) return out;
  for (Var* v : t->vars) out.push_back(RuntimeType(v->type()));
  return out;
}

// Go treats unexported names from different packages as different, so these carry their package
// path. Exported names, and objects without a package, get an empty one.
std::string PkgPathOf(Object* o) {
  if (o->Exported() || o->pkg() == nullptr) return "";
  return o->pkg()->path();
}

}  // namespace

// Builds the descriptor bottom up by recursing into element, field and parameter types. The result
// is null for a null type, a basic type with no runtime kind, and tuples, unions and type
// parameters.
const govalue::Type* RuntimeType(Type* t) {
  if (t == nullptr) return nullptr;
  switch (t->kind()) {
    case TypeKind::Basic: {
      // Default comes first because the kind table has no untyped entries; an untyped int, for
      // example, is looked up as int.
      Type* d = Default(t);
      auto* b = static_cast<Basic*>(d);
      govalue::Kind k = BasicRuntimeKind(b->basic);
      if (k == govalue::Kind::Invalid) return nullptr;
      return govalue::types::basic(k);
    }
    case TypeKind::Pointer: return govalue::pointerTo(RuntimeType(static_cast<Pointer*>(t)->elem));
    case TypeKind::Slice: return govalue::sliceOf(RuntimeType(static_cast<Slice*>(t)->elem));
    case TypeKind::Array: {
      auto* a = static_cast<Array*>(t);
      return govalue::arrayOf(a->len, RuntimeType(a->elem));
    }
    case TypeKind::Map: {
      auto* m = static_cast<Map*>(t);
      return govalue::mapOf(RuntimeType(m->key), RuntimeType(m->elem));
    }
    case TypeKind::Chan: {
      auto* c = static_cast<Chan*>(t);
      govalue::ChanDir d = c->dir == ChanDir::SendOnly   ? govalue::ChanDir::Send
                           : c->dir == ChanDir::RecvOnly ? govalue::ChanDir::Recv
                                                         : govalue::ChanDir::Both;
      return govalue::chanOf(d, RuntimeType(c->elem));
    }
    case TypeKind::Signature: {
      auto* s = static_cast<Signature*>(t);
      return govalue::funcOf(TupleTypes(s->params), TupleTypes(s->results), s->variadic);
    }
    case TypeKind::Struct: {
      auto* s = static_cast<Struct*>(t);
      std::vector<govalue::Field> fields;
      for (size_t i = 0; i < s->fields.size(); i++) {
        Var* f = s->fields[i];
        govalue::Field rf;
        rf.name = f->name();
        rf.type = RuntimeType(f->type());
        rf.pkgPath = PkgPathOf(f);
        rf.embedded = f->embedded;
        // The tag list may be shorter than the field list. With three fields and one tag, fields 1
        // and 2 get an empty tag.
        rf.tag = i < s->tags.size() ? s->tags[i] : std::string();
        fields.push_back(std::move(rf));
      }
      return govalue::structOf(std::move(fields));
    }
    case TypeKind::Interface: {
      auto* it = static_cast<Interface*>(t);
      // Compared by identity with the universe's own type. Another empty interface object goes on
      // to interfaceOf with an empty method list.
      if (t == UniverseLookup("any")->type()) return govalue::types::Any();
      std::vector<govalue::InterfaceMethod> ms;
      for (Func* m : it->typeSet().methods) {
        govalue::InterfaceMethod im;
        im.name = m->name();
        im.pkgPath = PkgPathOf(m);
        Signature* sig = m->sig();
        im.sig = govalue::funcOf(TupleTypes(sig->params), TupleTypes(sig->results), sig->variadic);
        ms.push_back(std::move(im));
      }
      return govalue::interfaceOf(std::move(ms));
    }
    case TypeKind::Named: {
      auto* n = static_cast<Named*>(t);
      // The descriptor is cached on the Named type, so repeated requests return the same pointer.
      // The cache also ends the recursion for types that refer to themselves.
      if (n->runtime != nullptr) return n->runtime;
      // The predeclared error has no package, which tells it apart from a type called error
      // declared in user code.
      if (n->obj != nullptr && n->obj->pkg() == nullptr && n->obj->name() == "error") {
        n->runtime = govalue::types::Error();
        return n->runtime;
      }
      std::string name = n->obj != nullptr ? n->obj->name() : "?";
      // Type arguments become part of the name, joined by commas without spaces: Pair with
      // arguments printing as int and string is named "Pair[int,string]".
      if (!n->typeArgs.empty()) {
        name += '[';
        for (size_t i = 0; i < n->typeArgs.size(); i++) {
          if (i > 0) name += ',';
          const govalue::Type* a = RuntimeType(n->typeArgs[i]);
          name += a != nullptr ? a->string() : std::string("?");
        }
        name += ']';
      }
      Package* p = n->obj != nullptr ? n->obj->pkg() : nullptr;
      govalue::Type* rt = govalue::newNamed(name, p ? p->path() : "", p ? p->name() : "", nullptr);
      // Must be stored before the underlying type is converted. For "type Node struct { next *Node
      // }", converting the struct asks for Node again and finds this entry; without it the
      // recursion would not end. Until setUnderlying runs below, the descriptor that such inner
      // requests receive has no underlying type yet.
      n->runtime = rt;
      std::vector<const govalue::Type*> args;
      for (Type* a : n->typeArgs) args.push_back(RuntimeType(a));
      if (!args.empty()) rt->setTypeArgs(std::move(args));
      rt->setUnderlying(RuntimeType(n->Underlying()));
      return rt;
    }
    case TypeKind::Tuple:
    case TypeKind::Union:
    case TypeKind::TypeParam:
      return nullptr;
  }
  return nullptr;
}

}  // namespace gointerp::types
