// The dynamic value: a Go interface value (dynamic type + one payload word).
//
// A Value is what the library takes and returns for "a value of any kind",
// and what the interpreter stores in variables of interface type, so values
// cross between scripts and C++ without conversion. 16 bytes; scalars inline.
// Records, arrays and complex128 sit in a Box that is never changed once it
// belongs to a Value, so copies of a Value share it.
#pragma once

#include <complex>
#include <cstdint>
#include <exception>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "govalue/func.h"
#include "govalue/memory.h"
#include "govalue/type.h"

namespace govalue {

class MapObj;

class Value {
 public:
  Value() = default;  // untyped nil
  Value(const Value& o) : type_(o.type_), w_(o.w_) { retainPayload(); }
  Value(Value&& o) noexcept : type_(o.type_), w_(o.w_) {
    o.type_ = nullptr;
    o.w_.u = 0;
  }
  Value& operator=(const Value& o) {
    Value tmp(o);
    swap(tmp);
    return *this;
  }
  Value& operator=(Value&& o) noexcept {
    Value tmp(std::move(o));
    swap(tmp);
    return *this;
  }
  ~Value() { releasePayload(); }
  void swap(Value& o) noexcept {
    std::swap(type_, o.type_);
    std::swap(w_, o.w_);
  }

  // --- Construction ---
  static Value Bool(bool b) { return raw(types::Bool(), uint64_t(b)); }
  static Value Int(int64_t v) { return raw(types::Int(), uint64_t(v)); }
  static Value Int8(int8_t v) { return raw(types::Int8(), uint64_t(int64_t(v))); }
  static Value Int16(int16_t v) { return raw(types::Int16(), uint64_t(int64_t(v))); }
  static Value Int32(int32_t v) { return raw(types::Int32(), uint64_t(int64_t(v))); }
  static Value Int64(int64_t v) { return raw(types::Int64(), uint64_t(v)); }
  static Value Uint(uint64_t v) { return raw(types::Uint(), v); }
  static Value Uint8(uint8_t v) { return raw(types::Uint8(), v); }
  static Value Uint16(uint16_t v) { return raw(types::Uint16(), v); }
  static Value Uint32(uint32_t v) { return raw(types::Uint32(), v); }
  static Value Uint64(uint64_t v) { return raw(types::Uint64(), v); }
  static Value Uintptr(uint64_t v) { return raw(types::Uintptr(), v); }
  static Value Float32(float v);
  static Value Float64(double v);
  static Value Complex64(std::complex<float> v);
  static Value Complex128(std::complex<double> v);
  static Value String(std::string_view s);
  // A value of any integer, float or bool kind (named or not) from its number.
  static Value ofInt(const Type* t, int64_t v);
  static Value ofUint(const Type* t, uint64_t v);
  static Value ofFloat(const Type* t, double v);
  static Value ofString(const Type* t, std::string_view s);
  // The zero value of t (nil for interface types).
  static Value zero(const Type* t);
  // A typed nil of a pointer, slice, map, chan or func type.
  static Value nilOf(const Type* t) { return raw(t, 0); }
  // Boxes the value held in storage words of type t (copying records and arrays).
  static Value fromWords(const Type* t, const Word* src);
  // Takes a reference the caller owns (payload word already retained).
  static Value adopt(const Type* t, Word w) {
    Value v;
    v.type_ = t;
    v.w_ = w;
    return v;
  }
  // Shares an object (retains it).
  static Value ofObject(const Type* t, Object* o) {
    Value v;
    v.type_ = t;
    v.w_.obj = o;
    v.retainPayload();
    return v;
  }

  // Writes this value into uninitialised storage of type t: t is the value's
  // type or an interface type it is stored under.
  void toWords(const Type* t, Word* dst) const;

  // --- Inspection ---
  const Type* type() const { return type_; }
  Kind kind() const { return type_ ? type_->kind() : Kind::Invalid; }
  bool isNil() const { return type_ == nullptr; }  // untyped nil (a nil interface)
  // Untyped nil, or a nil pointer, slice, map, chan or func.
  bool isNilLike() const;
  Word word() const { return w_; }
  Object* object() const { return w_.obj; }

  bool toBool() const { return w_.u != 0; }
  int64_t toInt() const { return w_.i; }      // signed integer kinds
  uint64_t toUint() const { return w_.u; }    // unsigned integer kinds
  double toFloat() const { return w_.f; }     // float kinds
  std::complex<double> toComplex() const;     // complex kinds
  std::string_view str() const { return strView(w_); }  // string kinds
  std::string toString() const { return std::string(str()); }

  // Strings, slices, arrays, maps and channels.
  int64_t len() const;
  // Element i of a slice or array (a byte for a string).
  Value index(int64_t i) const;
  // Field i of a record.
  Value field(size_t i) const;
  Value fieldByName(std::string_view name) const;
  // Map lookup; nil Value when absent.
  Value mapGet(const Value& key, bool* found = nullptr) const;
  // For pointers: the value pointed at (nil Value for a nil pointer).
  Value deref() const;
  SliceObj* sliceObj() const { return static_cast<SliceObj*>(w_.obj); }
  MapObj* mapObj() const { return reinterpret_cast<MapObj*>(w_.obj); }
  const Box* box() const { return static_cast<const Box*>(w_.obj); }

 private:
  static Value raw(const Type* t, uint64_t bits) {
    Value v;
    v.type_ = t;
    v.w_.u = bits;
    return v;
  }
  void retainPayload() const {
    if (type_ && payloadIsRef(type_)) retainObj(w_.obj);
  }
  void releasePayload() const {
    if (type_ && payloadIsRef(type_)) releaseObj(w_.obj);
  }

  const Type* type_ = nullptr;
  Word w_{};
};
static_assert(sizeof(Value) == 16);

// Raised when == or hashing meets a type Go cannot compare (slices, maps,
// funcs, or records and arrays holding them). The interpreter turns it into
// "runtime error: comparing uncomparable type T" or "hash of unhashable type T";
// library helpers may treat it as "not equal".
class UncomparableError : public std::exception {
 public:
  explicit UncomparableError(const Type* t) : type_(t) {}
  const Type* type() const { return type_; }
  const char* what() const noexcept override { return "uncomparable type"; }

 private:
  const Type* type_;
};

// Go's == on two interface values: equal dynamic types and equal values.
// Throws UncomparableError.
bool equal(const Value& a, const Value& b);
// The same, answering false instead of throwing.
bool equalNoThrow(const Value& a, const Value& b);
// == on storage words of one type. Throws UncomparableError.
bool wordsEqual(const Type* t, const Word* a, const Word* b);
// A hash consistent with wordsEqual (0 and -0 alike; each NaN its own).
uint64_t wordsHash(const Type* t, const Word* w);
uint64_t hash(const Value& v);

// Hash of bytes (strings and keys).
uint64_t hashBytes(const void* data, size_t n, uint64_t seed = 0);

}  // namespace govalue
