// Go type descriptors: one immutable, interned descriptor per Go type.
//
// Composite types are hash-consed, so type identity as Go defines it is
// pointer equality. Named types are unique per declaration (newNamed); their
// underlying type and methods are filled in once while the declaring package
// is set up, before any value of the type exists.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "govalue/func.h"
#include "govalue/object.h"

namespace govalue {

class Type;
class FuncObj;
class Value;

// Same order as Go's reflect.Kind.
enum class Kind : uint8_t {
  Invalid,
  Bool,
  Int, Int8, Int16, Int32, Int64,
  Uint, Uint8, Uint16, Uint32, Uint64, Uintptr,
  Float32, Float64,
  Complex64, Complex128,
  Array, Chan, Func, Interface, Map, Pointer, Slice, String, Struct,
  UnsafePointer,
};

std::string_view kindName(Kind k);  // "int", "struct", ... as reflect.Kind.String()

inline bool isSignedInt(Kind k) { return k >= Kind::Int && k <= Kind::Int64; }
inline bool isUnsignedInt(Kind k) { return k >= Kind::Uint && k <= Kind::Uintptr; }
inline bool isInteger(Kind k) { return k >= Kind::Int && k <= Kind::Uintptr; }
inline bool isFloat(Kind k) { return k == Kind::Float32 || k == Kind::Float64; }
inline bool isComplex(Kind k) { return k == Kind::Complex64 || k == Kind::Complex128; }
inline bool isNumeric(Kind k) { return k >= Kind::Int && k <= Kind::Complex128; }

enum class ChanDir : uint8_t { Both, Send, Recv };

// One field of a record type.
struct Field {
  std::string name;     // field name; for an embedded field, the type's name
  const Type* type = nullptr;
  std::string pkgPath;  // package path for an unexported name, empty when exported
  bool embedded = false;
  std::string tag;
  uint32_t offset = 0;  // word offset of the field inside the record's box
};

// One method of an interface type.
struct InterfaceMethod {
  std::string name;
  std::string pkgPath;  // set for unexported names: they only match within a package
  const Type* sig = nullptr;  // a func type without receiver
};

// One method of a concrete type. impl takes the receiver as its first argument
// (a pointer for pointer receivers, the value otherwise).
struct Method {
  std::string name;
  std::string pkgPath;
  const Type* sig = nullptr;  // without receiver
  bool pointerReceiver = false;
  Ref<FuncObj> impl;
};

class Type {
 public:
  Kind kind() const { return kind_; }

  // Named types: name ("Point", "Pair[int,string]"), package path and package
  // name (the name %T prints: "main.Point"). Predeclared named types (int,
  // error, ...) have an empty package path.
  bool isNamed() const { return !name_.empty(); }
  const std::string& name() const { return name_; }
  const std::string& pkgPath() const { return pkgPath_; }
  const std::string& pkgName() const { return pkgName_; }

  // For a named type its underlying type; otherwise the type itself.
  const Type* underlying() const { return underlying_; }

  // Array, chan, map (value), pointer and slice element type.
  const Type* elem() const { return elem_; }
  const Type* key() const { return key_; }  // map key
  int64_t len() const { return len_; }      // array length
  ChanDir chanDir() const { return dir_; }

  std::span<const Field> fields() const { return fields_; }
  const Field* fieldByName(std::string_view name) const;

  std::span<const Type* const> params() const { return params_; }
  std::span<const Type* const> results() const { return results_; }
  bool isVariadic() const { return variadic_; }

  // Interface method set, sorted by name, embedded interfaces flattened.
  std::span<const InterfaceMethod> interfaceMethods() const { return imethods_; }
  bool isEmptyInterface() const { return kind_ == Kind::Interface && imethods_.empty(); }

  // Methods declared on this type (value and pointer receivers), sorted by name.
  // Each Method stays at its address for the life of the type, so call-site
  // caches may keep pointers to it while later declarations add methods.
  const std::vector<std::unique_ptr<Method>>& methods() const { return methods_; }
  // The method of that name in the method set of this type: for a pointer
  // type, the methods of its element type with either receiver; for other
  // types, the value-receiver methods only. pkgPath matters for unexported names.
  const Method* findMethod(std::string_view name, std::string_view pkgPath = {}) const;
  // The method of T itself, whatever its receiver (for calls on addressable values).
  const Method* findDeclaredMethod(std::string_view name, std::string_view pkgPath = {}) const;

  // Whether values of this type implement the interface type iface.
  bool implements(const Type* iface) const;

  // Go's text for the type, as %T prints it.
  const std::string& string() const { return string_; }

  bool comparable() const { return comparable_; }
  // Words the value takes in a slot: 2 for interfaces and complex128, 1 otherwise.
  uint32_t valueWords() const { return valueWords_; }
  // Records and arrays hold their contents in a Box; this is the content size.
  uint64_t contentWords() const { return contentWords_; }
  bool isBoxedValue() const { return boxed_; }
  // Whether a value of this type contains references that must be counted.
  bool hasRefs() const { return hasRefs_; }
  // Whether the one-word form of this type is a (possibly null) Object pointer.
  bool wordIsRef() const { return wordIsRef_; }
  // Whether a value of this type can refer, directly or not, to a container that can
  // refer back (see cycle_collector.h): pointers, slices, maps, functions and
  // interfaces, or records and arrays holding one. Strings, numbers and channels cannot.
  bool mayFormCycles() const {
    uint8_t known = cycles_.load(std::memory_order_relaxed);
    if (known >= kCyclesNo) [[likely]] return known == kCyclesYes;
    return computeMayFormCycles();
  }
  static constexpr uint8_t kCyclesNo = 2, kCyclesYes = 3;

  // *T, cached.
  const Type* pointerTo() const;

  // Type arguments of an instantiated generic type, in order.
  std::span<const Type* const> typeArgs() const { return typeArgs_; }

  // Opaque C++ values (time.Time, ...): a record type whose one word is a
  // NativeObj. Copies share it, since such values are immutable.
  bool isNative() const { return native_; }
  // Equality and hash for native types (set by newNativeType).
  bool (*nativeEqual)(const Object* a, const Object* b) = nullptr;
  uint64_t (*nativeHash)(const Object* a) = nullptr;
  // For library objects held through pointers (*DataList): the record %v prints after "&",
  // as Go prints a pointer to a record; null when the object prints as its address.
  Value (*nativeView)(const Object* o) = nullptr;

  // --- Set-up of named types (before first use, from one thread) ---
  void setUnderlying(const Type* u);
  void addMethod(Method m);
  void setTypeArgs(std::vector<const Type*> args) { typeArgs_ = std::move(args); }

  // Constructors are for the type registry only.
  struct Private {};
  Type(Private, Kind k) : kind_(k) {}

 private:
  friend class TypeRegistry;
  friend const Type* sliceOf(const Type*);
  friend const Type* arrayOf(int64_t, const Type*);
  friend const Type* pointerTo(const Type*);
  friend const Type* mapOf(const Type*, const Type*);
  friend const Type* chanOf(ChanDir, const Type*);
  friend const Type* funcOf(std::vector<const Type*>, std::vector<const Type*>, bool);
  friend const Type* structOf(std::vector<Field>);
  friend const Type* interfaceOf(std::vector<InterfaceMethod>);
  friend Type* newNamed(std::string, std::string, std::string, const Type*);
  friend Type* newNativeType(std::string, std::string, std::string, bool (*)(const Object*, const Object*),
                             uint64_t (*)(const Object*));
  void computeLayout();
  std::string computeString() const;

  Kind kind_;
  ChanDir dir_ = ChanDir::Both;
  bool variadic_ = false;
  bool comparable_ = true;
  bool boxed_ = false;
  bool hasRefs_ = false;
  bool wordIsRef_ = false;
  bool native_ = false;
  uint32_t valueWords_ = 1;
  uint64_t contentWords_ = 0;  // 64 bits: an array type may be larger than any heap
  int64_t len_ = 0;
  std::string name_, pkgPath_, pkgName_;
  const Type* underlying_ = this;
  const Type* elem_ = nullptr;
  const Type* key_ = nullptr;
  std::vector<Field> fields_;
  std::vector<const Type*> params_, results_;
  std::vector<InterfaceMethod> imethods_;
  std::vector<std::unique_ptr<Method>> methods_;
  std::vector<const Type*> typeArgs_;
  std::string string_;
  // *T and []T, once made: the compiler asks for them again and again, and interning goes
  // through a text key under a lock. Set by whichever thread makes them first.
  mutable std::atomic<const Type*> ptrTo_{nullptr};
  mutable std::atomic<const Type*> sliceOf_{nullptr};
  // Whether values may form reference cycles: worked out on first use (cycle_collector.cpp).
  bool computeMayFormCycles() const;
  mutable std::atomic<uint8_t> cycles_{0};
};

// --- Predeclared types ---
namespace types {
const Type* basic(Kind k);  // bool, int..., float64, complex128, string, unsafe.Pointer
inline const Type* Bool() { return basic(Kind::Bool); }
inline const Type* Int() { return basic(Kind::Int); }
inline const Type* Int8() { return basic(Kind::Int8); }
inline const Type* Int16() { return basic(Kind::Int16); }
inline const Type* Int32() { return basic(Kind::Int32); }
inline const Type* Int64() { return basic(Kind::Int64); }
inline const Type* Uint() { return basic(Kind::Uint); }
inline const Type* Uint8() { return basic(Kind::Uint8); }
inline const Type* Uint16() { return basic(Kind::Uint16); }
inline const Type* Uint32() { return basic(Kind::Uint32); }
inline const Type* Uint64() { return basic(Kind::Uint64); }
inline const Type* Uintptr() { return basic(Kind::Uintptr); }
inline const Type* Float32() { return basic(Kind::Float32); }
inline const Type* Float64() { return basic(Kind::Float64); }
inline const Type* Complex64() { return basic(Kind::Complex64); }
inline const Type* Complex128() { return basic(Kind::Complex128); }
inline const Type* String() { return basic(Kind::String); }
const Type* Any();    // interface {}
const Type* Error();  // the predeclared error interface
}  // namespace types

// --- Composite types (interned) ---
const Type* sliceOf(const Type* elem);
const Type* arrayOf(int64_t len, const Type* elem);
const Type* pointerTo(const Type* elem);
const Type* mapOf(const Type* key, const Type* elem);
const Type* chanOf(ChanDir dir, const Type* elem);
const Type* funcOf(std::vector<const Type*> params, std::vector<const Type*> results, bool variadic);
// Field offsets are computed; pass name, type, pkgPath, embedded, tag.
const Type* structOf(std::vector<Field> fields);
// Methods are sorted and must already be flattened (no embedded interfaces).
const Type* interfaceOf(std::vector<InterfaceMethod> methods);

// A new named type, unique by this call. pkgName is what %T prints before the dot.
Type* newNamed(std::string name, std::string pkgPath, std::string pkgName, const Type* underlying = nullptr);

// A named type whose values are immutable C++ objects (NativeObj<T>).
Type* newNativeType(std::string name, std::string pkgPath, std::string pkgName,
                    bool (*equal)(const Object*, const Object*), uint64_t (*hash)(const Object*));

}  // namespace govalue
