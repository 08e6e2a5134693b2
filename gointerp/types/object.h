// Named language entities (objects), the scopes that hold them, and packages.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gointerp/syntax/ast.h"
#include "gointerp/syntax/position.h"
#include "gointerp/types/constant.h"
#include "gointerp/types/type.h"

namespace gointerp::types {

class Scope;

enum class ObjKind : uint8_t { PkgName, Const, TypeName, Var, Func, Label, Builtin, Nil };

// Where something was declared: a position in one source file (null file: predeclared or native).
struct DeclPos {
  const syntax::SourceFile* file = nullptr;
  syntax::Pos pos = syntax::kNoPos;
  syntax::Position Position() const;
};

class Object : public HeapItem {
 public:
  ObjKind kind() const { return kind_; }
  const std::string& name() const { return name_; }
  Type* type() const { return type_; }
  Package* pkg() const { return pkg_; }  // null for predeclared objects
  const DeclPos& pos() const { return pos_; }
  Scope* parent() const { return parent_; }  // scope holding the object, or null (fields, methods)
  bool Exported() const;
  // Name qualified by package for unexported names: "name" or "path.name" (method and field matching).
  std::string Id() const;
  // Declaration order within its package, for init order and sorting.
  uint32_t order() const { return order_; }

  void SetType(Type* t) { type_ = t; }
  void SetParent(Scope* s) { parent_ = s; }
  void SetOrder(uint32_t o) { order_ = o; }
  void SetPos(DeclPos p) { pos_ = p; }

 protected:
  Object(ObjKind k, DeclPos pos, Package* pkg, std::string name, Type* type)
      : kind_(k), name_(std::move(name)), type_(type), pkg_(pkg), pos_(pos) {}

 private:
  ObjKind kind_;
  std::string name_;
  Type* type_;
  Package* pkg_;
  DeclPos pos_;
  Scope* parent_ = nullptr;
  uint32_t order_ = 0;
};

template <class T>
T* As(Object* o) {
  return o != nullptr && o->kind() == T::kKind ? static_cast<T*>(o) : nullptr;
}

class PkgName final : public Object {
 public:
  static constexpr ObjKind kKind = ObjKind::PkgName;
  PkgName(DeclPos pos, Package* pkg, std::string name, Package* imported)
      : Object(kKind, pos, pkg, std::move(name), nullptr), imported(imported) {}
  Package* imported;  // the package the name refers to
  bool used = false;
};

class Const final : public Object {
 public:
  static constexpr ObjKind kKind = ObjKind::Const;
  Const(DeclPos pos, Package* pkg, std::string name, Type* type, Constant val)
      : Object(kKind, pos, pkg, std::move(name), type), val(std::move(val)) {}
  Constant val;
};

class TypeName final : public Object {
 public:
  static constexpr ObjKind kKind = ObjKind::TypeName;
  TypeName(DeclPos pos, Package* pkg, std::string name, Type* type)
      : Object(kKind, pos, pkg, std::move(name), type) {}
  bool isAlias = false;  // declared with "type A = T" (or a predeclared alias: byte, rune, any)
};

class Var final : public Object {
 public:
  static constexpr ObjKind kKind = ObjKind::Var;
  Var(DeclPos pos, Package* pkg, std::string name, Type* type)
      : Object(kKind, pos, pkg, std::move(name), type) {}
  bool isField = false;      // struct field
  bool embedded = false;     // embedded struct field
  bool isParam = false;      // parameter, result or receiver
  bool used = false;         // read somewhere (for "declared and not used")
  bool captured = false;     // local variable referenced from a nested function literal
  bool addressTaken = false; // &x taken, or a method with pointer receiver called on it
  bool isGlobal() const;     // declared at package level
  Var* origin = this;        // for fields/params of instances: the generic declaration's var
};

class Func final : public Object {
 public:
  static constexpr ObjKind kKind = ObjKind::Func;
  Func(DeclPos pos, Package* pkg, std::string name, Signature* sig)
      : Object(kKind, pos, pkg, std::move(name), sig) {}
  Signature* sig() const { return static_cast<Signature*>(type()); }
  bool hasPtrRecv = false;               // method with a pointer receiver
  syntax::FuncDecl* decl = nullptr;      // declaration, or null (native, interface method)
  Func* origin = this;                   // for methods of instances: the generic method
  // Set for interface methods: the interface that declared it.
  Type* ifaceRecv = nullptr;
  // Native implementation key (importpath/name or importpath/Type.Method), set by importers.
  std::string nativeKey;
};

enum class BuiltinId : uint8_t {
  Append, Cap, Clear, Close, Complex, Copy, Delete, Imag, Len, Make, Max, Min, New, Panic,
  Print, Println, Real, Recover,
};

class Builtin final : public Object {
 public:
  static constexpr ObjKind kKind = ObjKind::Builtin;
  Builtin(std::string name, BuiltinId id) : Object(kKind, {}, nullptr, std::move(name), nullptr), id(id) {}
  BuiltinId id;
};

class Label final : public Object {
 public:
  static constexpr ObjKind kKind = ObjKind::Label;
  Label(DeclPos pos, Package* pkg, std::string name) : Object(kKind, pos, pkg, std::move(name), nullptr) {}
  bool used = false;
};

class Nil final : public Object {
 public:
  static constexpr ObjKind kKind = ObjKind::Nil;
  Nil();
};

// ---- Scopes ----

class Scope : public HeapItem {
 public:
  Scope(Scope* parent, std::string comment, bool isFunc = false);

  Scope* parent() const { return parent_; }
  const std::vector<Scope*>& children() const { return children_; }
  // Objects in insertion order.
  const std::vector<Object*>& objects() const { return order_; }
  size_t Len() const { return order_.size(); }
  bool isFunc() const { return isFunc_; }  // a function's outermost scope
  const std::string& comment() const { return comment_; }

  Object* Lookup(std::string_view name) const;
  // Looks the name up here and in enclosing scopes; sets *found to the scope holding it.
  Object* LookupParent(std::string_view name, Scope** found = nullptr) const;
  // Inserts obj unless the name is taken: returns the existing object then (obj is not inserted).
  Object* Insert(Object* obj);
  // Inserts obj, replacing any object of that name (REPL re-declaration).
  void Replace(Object* obj);
  void Remove(std::string_view name);

 private:
  Scope* parent_;
  std::vector<Scope*> children_;
  std::map<std::string, Object*, std::less<>> elems_;
  std::vector<Object*> order_;
  std::string comment_;
  bool isFunc_;
};

// The universe: predeclared types, constants, functions and nil.
Scope* Universe();
// Predeclared objects looked up by name: "error", "comparable", "any", "iota"...
Object* UniverseLookup(std::string_view name);

// ---- Packages ----

class Package {
 public:
  Package(std::string path, std::string name);
  Package(const Package&) = delete;
  Package& operator=(const Package&) = delete;

  const std::string& path() const { return path_; }
  const std::string& name() const { return name_; }
  Scope* scope() const { return scope_; }
  Heap& heap() { return *heap_; }
  // Imported packages (kept alive as long as this package).
  const std::vector<std::shared_ptr<Package>>& imports() const { return imports_; }
  void AddImport(std::shared_ptr<Package> p);
  bool complete = false;

  // For checks that extend the package (REPL): the file scope that persists
  // between fragments (imports stay visible), created on first use.
  Scope* replFileScope = nullptr;

  // Convenience for importers that describe native packages.
  TypeName* NewTypeName(std::string name, Type* type);
  Named* NewNamed(std::string name, Type* underlying);
  Var* NewVar(std::string name, Type* type);   // package variable
  Const* NewConst(std::string name, Type* type, Constant val);
  Func* NewFunc(std::string name, Signature* sig);
  Var* NewParam(std::string name, Type* type);
  Signature* NewSignature(std::vector<Type*> params, std::vector<Type*> results, bool variadic = false);
  // Adds a method to a named type declared in this package.
  Func* AddMethod(Named* recvType, std::string name, Signature* sig, bool ptrRecv);

 private:
  std::string path_, name_;
  std::unique_ptr<Heap> heap_;
  Scope* scope_;
  std::vector<std::shared_ptr<Package>> imports_;
};

}  // namespace gointerp::types
