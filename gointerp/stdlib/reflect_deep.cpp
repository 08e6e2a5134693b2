// This file implements reflect.DeepEqual and the zero test over values.
#include "gointerp/stdlib/reflect_deep.h"

#include <cstring>
#include <set>
#include <tuple>

#include "govalue/map.h"
#include "govalue/memory.h"
#include "govalue/stack_guard.h"

namespace gointerp::stdlib::reflectdeep {

namespace {

using govalue::Kind;
using govalue::Type;
using govalue::Value;
using govalue::Word;

// Compares two values by walking both in step, and tests a single value for zero by walking its
// parts. Each deepEqual call starts one Comparer, whose equal calls itself on elements, fields,
// map entries and pointer targets. On the way, identity supplies the addresses that visited_ keeps
// as Visit entries, which is what ends the walk on cyclic data. isZero needs no such record: it
// goes into arrays and structs only and never follows a pointer.
struct Visit {
  const void* a;
  const void* b;
  const Type* t;
  bool operator<(const Visit& o) const { return std::tie(a, b, t) < std::tie(o.a, o.b, o.t); }
};

// The address a reference-kind value refers to, for cycle detection and the same-object shortcut.
const void* identity(const Value& v) {
  if (v.kind() == Kind::Slice) return v.object() ? static_cast<const void*>(v.sliceObj()->ptr()) : nullptr;
  if (v.kind() == Kind::Pointer && v.object()) {
    govalue::PointerIdentity id = govalue::pointerIdentity(v.object());
    // Owner plus word offset names the variable pointed at, so two pointer objects aimed at the
    // same place give the same address.
    return reinterpret_cast<const Word*>(id.owner) + id.offset;
  }
  return v.object();
}

class Comparer {
 public:
  bool equal(const Value& a, const Value& b) {
    govalue::checkStack();
    // This has to come before type() is read: an untyped nil equals only another one.
    if (a.isNil() || b.isNil()) return a.isNil() && b.isNil();
    if (a.type() != b.type()) return false;
    const Type* t = a.type();
    Kind k = t->underlying()->kind();
    if (k == Kind::Map || k == Kind::Slice || k == Kind::Pointer) {
      const void* ia = identity(a);
      const void* ib = identity(b);
      if (ia && ib) {
        // The smaller address goes first, so (a, b) and (b, a) are one entry. The type is part of
        // the key because a struct and its first field can share an address. For a node whose next
        // pointer is itself, the second visit finds the entry and returns true instead of
        // recursing forever.
        if (!visited_.insert(Visit{ia < ib ? ia : ib, ia < ib ? ib : ia, t}).second) return true;
      }
    }
    switch (k) {
      case Kind::Array: {
        for (int64_t i = 0; i < a.len(); ++i)
          if (!equal(a.index(i), b.index(i))) return false;
        return true;
      }
      case Kind::Slice: {
        // A nil slice and an empty non-nil slice are different here, although both have length 0.
        if (a.isNilLike() != b.isNilLike()) return false;
        if (a.len() != b.len()) return false;
        // Lengths already match, so the same start means the same elements; they count as equal
        // even if they hold NaN or functions.
        if (identity(a) == identity(b)) return true;
        for (int64_t i = 0; i < a.len(); ++i)
          if (!equal(a.index(i), b.index(i))) return false;
        return true;
      }
      case Kind::Pointer:
        if (identity(a) == identity(b)) return true;
        if (!a.object() || !b.object()) return false;
        return equal(a.deref(), b.deref());
      case Kind::Struct: {
        if (t->isNative()) return govalue::equalNoThrow(a, b);
        for (size_t i = 0; i < t->underlying()->fields().size(); ++i)
          if (!equal(a.field(i), b.field(i))) return false;
        return true;
      }
      case Kind::Map: {
        if (a.isNilLike() != b.isNilLike()) return false;
        if (a.len() != b.len()) return false;
        if (a.object() == b.object()) return true;
        const govalue::MapObj* ma = a.mapObj();
        if (!ma) return true;
        const Type* kt = t->underlying()->key();
        const Type* et = t->underlying()->elem();
        for (size_t pos = 0; pos < ma->positions(); ++pos) {
          const Word* key;
          Word* val;
          if (!const_cast<govalue::MapObj*>(ma)->entry(pos, &key, &val)) continue;
          // With equal lengths, finding each key of a in b is enough; b cannot hold an extra key.
          const Word* other = b.mapObj()->find(key);
          if (!other) return false;
          if (!equal(Value::fromWords(et, val), Value::fromWords(et, other))) return false;
        }
        (void)kt;
        return true;
      }
      // Functions are equal only when both are nil, so a non-nil function differs even from
      // itself.
      case Kind::Func: return a.isNilLike() && b.isNilLike();
      default: return govalue::equalNoThrow(a, b);
    }
  }

 private:
  std::set<Visit> visited_;
};

}  // namespace

bool deepEqual(const Value& a, const Value& b) { return Comparer().equal(a, b); }

// An interface-typed element is zero only when it is nil, whatever it holds.
static bool isZeroAs(const Value& v, const Type* staticType) {
  return staticType->kind() == Kind::Interface ? v.isNil() : isZero(v);
}

bool isZero(const Value& v) {
  govalue::checkStack();
  if (v.isNil()) return true;
  const Type* t = v.type();
  switch (t->underlying()->kind()) {
    case Kind::Float32:
    case Kind::Float64: {
      double f = v.toFloat();
      uint64_t bits;
      std::memcpy(&bits, &f, 8);
      // Testing the bits rather than f == 0 makes -0.0 nonzero, since its sign bit is set.
      return bits == 0;
    }
    case Kind::Complex64:
    case Kind::Complex128: {
      std::complex<double> c = v.toComplex();
      double re = c.real(), im = c.imag();
      uint64_t br, bi;
      std::memcpy(&br, &re, 8);
      std::memcpy(&bi, &im, 8);
      return br == 0 && bi == 0;
    }
    case Kind::String: return v.str().empty();
    case Kind::Array:
      for (int64_t i = 0; i < v.len(); ++i)
        if (!isZeroAs(v.index(i), t->underlying()->elem())) return false;
      return true;
    case Kind::Struct:
      if (t->isNative()) return govalue::equalNoThrow(v, Value::zero(t));
      for (size_t i = 0; i < t->underlying()->fields().size(); ++i)
        if (!isZeroAs(v.field(i), t->underlying()->fields()[i].type)) return false;
      return true;
    case Kind::Interface: return false;
    // What is left here, such as integers, booleans, pointers and maps, is zero when its word is
    // zero.
    default: return v.word().u == 0;
  }
}

}  // namespace gointerp::stdlib::reflectdeep
