// The checker's type family: basic (incl. untyped), composite, named, generic and tuple types.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace govalue {
class Type;
}

namespace gointerp::types {

class Object;
class Var;
class Func;
class TypeName;
class Package;
class Interface;
class TypeParam;

// Everything the checker allocates (types, objects, scopes) lives in a Heap
// owned by a package; nothing is freed before the package goes away.
class HeapItem {
 public:
  virtual ~HeapItem() = default;
};

class Heap {
 public:
  template <class T, class... Args>
  T* New(Args&&... args) {
    auto item = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = item.get();
    items_.push_back(std::move(item));
    return raw;
  }

 private:
  std::vector<std::unique_ptr<HeapItem>> items_;
};

enum class TypeKind : uint8_t {
  Basic, Pointer, Slice, Array, Map, Chan, Struct, Tuple, Signature, Interface, Union, Named, TypeParam,
};

class Type : public HeapItem {
 public:
  TypeKind kind() const { return kind_; }
  // Named: its underlying type; TypeParam: its constraint's underlying interface; else itself.
  Type* Underlying();
  // Go's text for the type, package-qualified ("main.Point", "[]int", "func(x int) string").
  std::string String();

 protected:
  explicit Type(TypeKind k) : kind_(k) {}

 private:
  TypeKind kind_;
};

// The type as T when it is one (no unwrapping), else null.
template <class T>
T* As(Type* t) {
  return t != nullptr && t->kind() == T::kKind ? static_cast<T*>(t) : nullptr;
}
// The underlying type as T when it is one, else null.
template <class T>
T* UnderAs(Type* t) {
  return t != nullptr ? As<T>(t->Underlying()) : nullptr;
}

// ---- Basic types ----

enum class BasicKind : uint8_t {
  Invalid,
  Bool, Int, Int8, Int16, Int32, Int64, Uint, Uint8, Uint16, Uint32, Uint64, Uintptr,
  Float32, Float64, Complex64, Complex128, String, UnsafePointer,
  // Types of untyped values.
  UntypedBool, UntypedInt, UntypedRune, UntypedFloat, UntypedComplex, UntypedString, UntypedNil,
  Byte = Uint8,
  Rune = Int32,
};

enum BasicInfo : uint16_t {
  kIsBoolean = 1 << 0,
  kIsInteger = 1 << 1,
  kIsUnsigned = 1 << 2,
  kIsFloat = 1 << 3,
  kIsComplex = 1 << 4,
  kIsString = 1 << 5,
  kIsUntyped = 1 << 6,
  kIsOrdered = kIsInteger | kIsFloat | kIsString,
  kIsNumeric = kIsInteger | kIsFloat | kIsComplex,
  kIsConstType = kIsBoolean | kIsNumeric | kIsString,
};

class Basic final : public Type {
 public:
  static constexpr TypeKind kKind = TypeKind::Basic;
  Basic(BasicKind k, uint16_t info, std::string name) : Type(kKind), basic(k), info(info), name(std::move(name)) {}
  BasicKind basic;   // which basic type
  uint16_t info;     // BasicInfo bits
  std::string name;  // "int", "byte", "untyped int"...
};

// The predeclared basic type of that kind (Byte and Rune give the aliases' own objects: "byte", "rune").
Basic* Typ(BasicKind k);
Basic* ByteType();
Basic* RuneType();

// ---- Composite types ----

class Pointer final : public Type {
 public:
  static constexpr TypeKind kKind = TypeKind::Pointer;
  explicit Pointer(Type* elem) : Type(kKind), elem(elem) {}
  Type* elem;  // pointed-to type
};

class Slice final : public Type {
 public:
  static constexpr TypeKind kKind = TypeKind::Slice;
  explicit Slice(Type* elem) : Type(kKind), elem(elem) {}
  Type* elem;  // element type
};

class Array final : public Type {
 public:
  static constexpr TypeKind kKind = TypeKind::Array;
  Array(int64_t len, Type* elem) : Type(kKind), len(len), elem(elem) {}
  int64_t len;  // length; -1 while unknown after an error
  Type* elem;   // element type
};

class Map final : public Type {
 public:
  static constexpr TypeKind kKind = TypeKind::Map;
  Map(Type* key, Type* elem) : Type(kKind), key(key), elem(elem) {}
  Type* key;   // key type
  Type* elem;  // value type
};

enum class ChanDir : uint8_t { SendRecv, SendOnly, RecvOnly };

class Chan final : public Type {
 public:
  static constexpr TypeKind kKind = TypeKind::Chan;
  Chan(ChanDir dir, Type* elem) : Type(kKind), dir(dir), elem(elem) {}
  ChanDir dir;  // direction
  Type* elem;   // element type
};

class Struct final : public Type {
 public:
  static constexpr TypeKind kKind = TypeKind::Struct;
  Struct(std::vector<Var*> fields, std::vector<std::string> tags)
      : Type(kKind), fields(std::move(fields)), tags(std::move(tags)) {}
  std::vector<Var*> fields;       // fields in order (Var with isField)
  std::vector<std::string> tags;  // unquoted tag per field ("" when none); same length as fields
};

// An ordered list of variables: parameters, results, or the values of a multi-valued expression.
class Tuple final : public Type {
 public:
  static constexpr TypeKind kKind = TypeKind::Tuple;
  explicit Tuple(std::vector<Var*> vars) : Type(kKind), vars(std::move(vars)) {}
  std::vector<Var*> vars;
  size_t Len() const { return vars.size(); }
  Type* At(size_t i) const;  // type of the i-th variable
};

class Signature final : public Type {
 public:
  static constexpr TypeKind kKind = TypeKind::Signature;
  Signature(Var* recv, Tuple* params, Tuple* results, bool variadic)
      : Type(kKind), recv(recv), params(params), results(results), variadic(variadic) {}
  Var* recv;                               // receiver of a method, or null
  std::vector<TypeParam*> typeParams;      // type parameters of a generic function
  std::vector<TypeParam*> recvTypeParams;  // receiver type parameters of a method of a generic type
  Tuple* params;                           // parameters; never null
  Tuple* results;                          // results; never null
  bool variadic;                           // last parameter is ...T (its type is []T)
};

// One term of a union: T or ~T.
struct Term {
  bool tilde = false;
  Type* type = nullptr;
};

class Union final : public Type {
 public:
  static constexpr TypeKind kKind = TypeKind::Union;
  explicit Union(std::vector<Term> terms) : Type(kKind), terms(std::move(terms)) {}
  std::vector<Term> terms;
};

// The type set of an interface: its full method set and, for constraints, the allowed types.
struct TypeSet {
  std::vector<Func*> methods;  // all methods incl. embedded ones, sorted by Id
  bool allTypes = true;        // no type terms restrict the set
  std::vector<Term> terms;     // when !allTypes: the union of these terms (empty = empty set)
  bool comparable = false;     // restricted to comparable types (the comparable constraint)
};

class Interface final : public Type {
 public:
  static constexpr TypeKind kKind = TypeKind::Interface;
  Interface(std::vector<Func*> methods, std::vector<Type*> embeddeds)
      : Type(kKind), methods(std::move(methods)), embeddeds(std::move(embeddeds)) {}
  std::vector<Func*> methods;    // explicitly declared methods
  std::vector<Type*> embeddeds;  // embedded interfaces, types and unions
  bool implicit = false;         // written as a bare constraint like [T ~int]
  bool isComparable = false;     // the predeclared comparable interface

  // The computed type set (cached; computed once the embedded types are complete).
  const TypeSet& typeSet();
  bool Empty() { return typeSet().methods.empty() && typeSet().allTypes && !typeSet().comparable; }
  // Whether the interface can be the type of a variable (no type terms, not comparable).
  bool IsMethodSet() { return typeSet().allTypes && !typeSet().comparable; }
  void ResetTypeSet() { ts_.reset(); }

 private:
  std::unique_ptr<TypeSet> ts_;
  bool computing_ = false;
};

// ---- Named and generic types ----

class Named final : public Type {
 public:
  static constexpr TypeKind kKind = TypeKind::Named;
  explicit Named(TypeName* obj) : Type(kKind), obj(obj) {}
  TypeName* obj;                       // declaring type name (for instances: the generic type's name)
  Named* orig = this;                  // the generic type for an instance, else this
  Type* underlying = nullptr;          // underlying type (never Named once resolved)
  std::vector<TypeParam*> typeParams;  // type parameters of a generic type
  std::vector<Type*> typeArgs;         // type arguments of an instance
  std::vector<Func*> methods;          // declared methods (for instances: instantiated lazily)

  // Runtime descriptor cache (see RuntimeType). Filled once per declaration/instance; an importer
  // sets it beforehand for types whose values are native (govalue::newNativeType).
  const govalue::Type* runtime = nullptr;
  // Instances made of this generic type, so that each set of type arguments has one Named.
  std::vector<Named*> instances;

  bool IsGeneric() const { return !typeParams.empty() && typeArgs.empty(); }
  bool IsInstance() const { return orig != this; }
  size_t NumMethods();
  Func* Method(size_t i);  // instantiating an instance's method on first use
 private:
  friend class Checker;
  std::vector<Func*> instMethods_;
};

class TypeParam final : public Type {
 public:
  static constexpr TypeKind kKind = TypeKind::TypeParam;
  TypeParam(TypeName* obj, int index, Type* constraint) : Type(kKind), obj(obj), index(index), constraint(constraint) {}
  TypeName* obj;     // type parameter name
  int index;         // position in its list
  Type* constraint;  // constraint (an Interface, or a Named interface)
  uint32_t id = 0;   // unique number, for printing and identity in inference

  Interface* Iface();  // the constraint's underlying interface
};

// ---- Predicates (predicates.cpp) ----

bool Identical(Type* x, Type* y);
// Identity ignoring struct tags.
bool IdenticalIgnoreTags(Type* x, Type* y);
bool IsBoolean(Type* t);
bool IsInteger(Type* t);
bool IsUnsigned(Type* t);
bool IsFloat(Type* t);
bool IsComplex(Type* t);
bool IsNumeric(Type* t);
bool IsString(Type* t);
bool IsUntyped(Type* t);
bool IsOrdered(Type* t);
bool IsNumericOrString(Type* t);  // for +: each type of a type set numeric or string
bool IsConstType(Type* t);
bool IsInterface(Type* t);  // interface, not a type parameter
bool IsTypeParam(Type* t);
// Go's comparable (== defined), and strictly comparable (no interfaces inside).
bool Comparable(Type* t);
// Whether == and != are defined on values of type t (slices, maps and funcs only against nil).
bool HasNil(Type* t);
// The default type of an untyped type (untyped int -> int ...); others unchanged.
Type* Default(Type* t);
// Whether the type is generic or contains a type parameter.
bool ContainsTypeParam(Type* t);

// The type's text; `qualifier` names a package relative to which names are unqualified.
std::string TypeString(Type* t, Package* relativeTo = nullptr);

// Go's method set rules, for the compiler and for assignability.
// Whether type t implements interface iface (with type sets for constraints).
bool Implements(Type* t, Interface* iface);
// Whether a value of type v is assignable to type t (constants: see the checker).
bool AssignableTo(Type* v, Type* t);
// Whether a non-constant value of type v is convertible to t.
bool ConvertibleTo(Type* v, Type* t);

// The instance of generic type orig with these type arguments (created once per distinct list).
Named* Instantiate(Named* orig, const std::vector<Type*>& targs);

// Runtime type descriptor for a checker type: basic and composite types map to
// the interned govalue types, named types to one govalue::newNamed per
// declaration or instance (methods are attached by the compiler), untyped types
// to their default type. t must not contain type parameters (substitute first).
const govalue::Type* RuntimeType(Type* t);

}  // namespace gointerp::types
