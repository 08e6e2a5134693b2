// This file implements assignability, conversion and layout rules for package reflect.
#include "gointerp/stdlib/reflect_rules.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "govalue/memory.h"
#include "govalue/methods.h"
#include "govalue/utf8.h"
#include "gointerp/bind/values.h"

namespace gointerp::stdlib::reflectrules {

namespace {

using govalue::Kind;
using govalue::Type;
using govalue::Value;
using govalue::Word;

// Identical types when struct tags are ignored (conversions allow differing tags).
bool identicalIgnoringTags(const Type* a, const Type* b) {
  if (a == b) return true;
  // A named type matches only itself, which the line above has settled, so only unnamed types are
  // compared by structure.
  if (named(a) || named(b) || a->kind() != b->kind()) return false;
  switch (a->kind()) {
    case Kind::Struct: {
      auto fa = a->fields(), fb = b->fields();
      if (fa.size() != fb.size()) return false;
      for (size_t i = 0; i < fa.size(); ++i) {
        // Name, package path and embedding must all agree; the tag is the one part of a field left
        // out.
        if (fa[i].name != fb[i].name || fa[i].pkgPath != fb[i].pkgPath || fa[i].embedded != fb[i].embedded ||
            !identicalIgnoringTags(fa[i].type, fb[i].type))
          return false;
      }
      return true;
    }
    case Kind::Pointer:
    case Kind::Slice: return identicalIgnoringTags(a->elem(), b->elem());
    case Kind::Array: return a->len() == b->len() && identicalIgnoringTags(a->elem(), b->elem());
    case Kind::Map: return identicalIgnoringTags(a->key(), b->key()) && identicalIgnoringTags(a->elem(), b->elem());
    default: return false;
  }
}

bool isBytesOrRunes(const Type* t) {
  if (t->kind() != Kind::Slice) return false;
  // The element's underlying kind is used, so a slice of a type declared as byte also counts.
  Kind e = t->elem()->underlying()->kind();
  return e == Kind::Uint8 || e == Kind::Int32;
}

// Go's float-to-integer conversion is undefined out of range; keep it defined here.
int64_t floatToInt(double f) {
  if (std::isnan(f)) return std::numeric_limits<int64_t>::min();
  // The upper constant rounds to 2^63 as a double, so >= also rejects 2^63 itself, which int64_t
  // cannot hold. The lower bound -2^63 does fit and passes through to the cast.
  if (f >= 9223372036854775807.0 || f < -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return int64_t(f);
}

uint64_t floatToUint(double f) {
  // Negative input goes through the signed conversion and wraps: -1.0 becomes int64 -1, then 2^64
  // - 1. NaN is not below 0, so it falls to the next test.
  if (f < 0) return uint64_t(floatToInt(f));
  if (std::isnan(f) || f >= 18446744073709551615.0) return uint64_t(1) << 63;
  return uint64_t(f);
}

std::complex<double> complexOf(const Value& x) { return x.toComplex(); }

Value makeComplex(const Type* t, std::complex<double> c) {
  Word w[2];
  if (t->kind() == Kind::Complex64) {
    float re = float(c.real()), im = float(c.imag());
    uint32_t r, i;
    std::memcpy(&r, &re, 4);
    std::memcpy(&i, &im, 4);
    // Both halves share one word with the real part low: 1+2i packs 0x3F800000 and 0x40000000 into
    // 0x400000003F800000.
    w[0].u = uint64_t(r) | (uint64_t(i) << 32);
  } else {
    w[0].f = c.real();
    w[1].f = c.imag();
  }
  return Value::fromWords(t, w);
}

Value numeric(const Value& x, const Type* t) {
  Kind from = x.type()->underlying()->kind(), to = t->underlying()->kind();
  // A complex target implies a complex source, because convertible pairs complex types only with
  // each other.
  if (govalue::isComplex(to)) return makeComplex(t, complexOf(x));
  if (govalue::isFloat(to)) {
    // Signed and unsigned sources are read separately, since a uint64 of 2^63 or more would turn
    // negative if read as signed.
    if (govalue::isSignedInt(from)) return Value::ofFloat(t, double(x.toInt()));
    if (govalue::isUnsignedInt(from)) return Value::ofFloat(t, double(x.toUint()));
    return Value::ofFloat(t, x.toFloat());
  }
  if (govalue::isFloat(from)) {
    return govalue::isUnsignedInt(to) ? Value::ofUint(t, floatToUint(x.toFloat())) : Value::ofInt(t, floatToInt(x.toFloat()));
  }
  // The signedness of the source, not of the target, picks how the integer is read and rebuilt.
  return govalue::isUnsignedInt(from) ? Value::ofUint(t, x.toUint()) : Value::ofInt(t, x.toInt());
}

// An integer as a rune for string(x): out-of-range values become the replacement character.
govalue::utf8::Rune runeOf(int64_t r) {
  return r < 0 || r > govalue::utf8::MaxRune ? govalue::utf8::RuneError : govalue::utf8::Rune(r);
}

// Rounds n up to a multiple of a, which must not be zero: n = 5 and a = 4 give 8 / 4 * 4 = 8.
uint64_t roundUp(uint64_t n, uint64_t a) { return (n + a - 1) / a * a; }

}  // namespace

bool named(const Type* t) {
  if (t->isNamed()) return true;
  Kind k = t->kind();
  // Predeclared types are recognised by being the shared descriptor of their kind. The <= test
  // relies on the numeric kinds coming no later than Complex128 in the enum.
  return (k <= Kind::Complex128 || k == Kind::String || k == Kind::UnsafePointer) && t == govalue::types::basic(k);
}

bool assignable(const Type* v, const Type* t) {
  if (v == t) return true;
  if (t->kind() == Kind::Interface) return v->implements(t);
  // Descriptors are compared by address. []int assigns to a declared type over []int, but two
  // different declared types over []int need a conversion.
  if (v->underlying() == t->underlying() && (!named(v) || !named(t))) return true;
  // A bidirectional channel assigns to a channel type of any direction with the same element.
  return v->kind() == Kind::Chan && t->kind() == Kind::Chan && v->chanDir() == govalue::ChanDir::Both &&
         v->elem() == t->elem() && (!named(v) || !named(t));
}

bool convertible(const Type* v, const Type* t) {
  if (assignable(v, t)) return true;
  const Type* vu = v->underlying();
  const Type* tu = t->underlying();
  if (identicalIgnoringTags(vu, tu)) return true;
  // identicalIgnoringTags refuses named types, so pointers to two declared structs of the same
  // shape need this step, which compares what lies beneath the pointed-to types.
  if (vu->kind() == Kind::Pointer && tu->kind() == Kind::Pointer && !named(v) && !named(t) &&
      identicalIgnoringTags(vu->elem()->underlying(), tu->elem()->underlying()))
    return true;
  Kind vk = vu->kind(), tk = tu->kind();
  if ((govalue::isInteger(vk) || govalue::isFloat(vk)) && (govalue::isInteger(tk) || govalue::isFloat(tk))) return true;
  if (govalue::isComplex(vk) && govalue::isComplex(tk)) return true;
  if (tk == Kind::String && (govalue::isInteger(vk) || isBytesOrRunes(vu))) return true;
  if (vk == Kind::String && isBytesOrRunes(tu)) return true;
  // Only the types are judged here; whether the slice is long enough is known in convert, which
  // panics if it is not.
  if (vk == Kind::Slice && tk == Kind::Array && vu->elem() == tu->elem()) return true;
  return false;
}

Value retype(const Value& x, const Type* t) {
  if (x.type() == t || t->kind() == Kind::Interface) return x;
  Word w[2];
  x.toWords(x.type(), w);
  Value r = Value::fromWords(t, w);
  // The words in w are destroyed under the source type they were written with, and only after r
  // has been built from them.
  govalue::destroyWords(x.type(), w);
  return r;
}

Value convert(const Value& x, const Type* t) {
  if (x.isNil() || t->kind() == Kind::Interface) return x;
  const Type* vu = x.type()->underlying();
  const Type* tu = t->underlying();
  Kind vk = vu->kind(), tk = tu->kind();
  if (govalue::isNumeric(vk) && govalue::isNumeric(tk)) return numeric(x, t);
  if (tk == Kind::String && govalue::isInteger(vk)) {
    // An unsigned value above 0x10FFFF is turned into -1, which runeOf maps to RuneError; 65
    // passes unchanged and gives "A".
    int64_t r = govalue::isUnsignedInt(vk) ? (x.toUint() > 0x10FFFF ? -1 : int64_t(x.toUint())) : x.toInt();
    std::string s;
    govalue::utf8::AppendRune(s, runeOf(r));
    return Value::ofString(t, s);
  }
  if (tk == Kind::String && vk == Kind::Slice) {
    if (vu->elem()->underlying()->kind() == Kind::Uint8) return Value::ofString(t, bind::bytesOf(x));
    std::string s;
    for (const Value& r : bind::elementsOf(x)) govalue::utf8::AppendRune(s, runeOf(r.toInt()));
    return Value::ofString(t, s);
  }
  if (vk == Kind::String && tk == Kind::Slice) {
    if (tu->elem()->underlying()->kind() == Kind::Uint8) {
      std::string_view s = x.str();
      auto* so = govalue::SliceObj::make(tu->elem(), int64_t(s.size()), int64_t(s.size()));
      // The cast to uint8_t stops a byte such as 0xC3 from being sign-extended into the upper bits
      // of the word where char is signed.
      for (size_t i = 0; i < s.size(); ++i) so->at(int64_t(i))->u = uint8_t(s[i]);
      return Value::ofObject(t, so);
    }
    // Runes are collected first because the slice is made with its final length, and the byte
    // count does not give it: "é" is two bytes but one rune.
    std::vector<int64_t> runes;
    std::string_view s = x.str();
    for (size_t i = 0; i < s.size();) {
      govalue::utf8::Decoded d = govalue::utf8::DecodeRune(s.substr(i));
      runes.push_back(d.rune);
      // The loop ends only because a decode of non-empty input consumes at least one byte.
      i += size_t(d.size);
    }
    // An empty string still gets a slice object, so the result is empty but not nil.
    if (runes.empty()) return Value::ofObject(t, govalue::SliceObj::make(tu->elem(), 0, 0));
    auto* so = govalue::SliceObj::make(tu->elem(), int64_t(runes.size()), int64_t(runes.size()));
    for (size_t i = 0; i < runes.size(); ++i) so->at(int64_t(i))->i = runes[i];
    return Value::ofObject(t, so);
  }
  if (vk == Kind::Slice && tk == Kind::Array) {
    // A longer slice is fine: length 5 into an array of 3 copies elements 0 to 2, while length 2
    // panics.
    if (x.len() < tu->len())
      govalue::panicRuntime("cannot convert slice with length " + std::to_string(x.len()) + " to array or pointer to array with length " + std::to_string(tu->len()));
    Value arr = Value::zero(t);
    auto* box = const_cast<govalue::Box*>(arr.box());
    size_t w = tu->elem()->valueWords();
    // Elements lie w words apart in the box, so with w = 2 element 3 starts at word 6.
    for (int64_t i = 0; i < tu->len(); ++i)
      govalue::assignWords(tu->elem(), box->data() + size_t(i) * w, x.sliceObj()->at(i));
    return arr;
  }
  return retype(x, t);
}

// Sizes are those of compiled Go, not of the interpreter's words. For structs this works together
// with fieldOffset and alignOf, which call back into it for the field types.
uint64_t sizeOf(const Type* t) {
  const Type* u = t->underlying();
  switch (u->kind()) {
    case Kind::Bool: case Kind::Int8: case Kind::Uint8: return 1;
    case Kind::Int16: case Kind::Uint16: return 2;
    case Kind::Int32: case Kind::Uint32: case Kind::Float32: return 4;
    case Kind::Complex128: case Kind::String: case Kind::Interface: return 16;
    case Kind::Slice: return 24;
    case Kind::Array: return uint64_t(u->len()) * sizeOf(u->elem());
    case Kind::Struct: {
      auto fs = u->fields();
      if (fs.empty()) return 0;
      uint64_t end = fieldOffset(u, fs.size() - 1) + sizeOf(fs.back().type);
      // A final zero-size field gets a byte, so that its address stays inside the struct.
      if (sizeOf(fs.back().type) == 0 && end > 0) end += 1;
      // Rounding keeps array elements aligned: an int64 followed by a bool ends at 9 and takes 16.
      // A struct whose fields are all zero-size stays at 0.
      return roundUp(end, alignOf(u));
    }
    default: return 8;
  }
}

uint64_t alignOf(const Type* t) {
  const Type* u = t->underlying();
  switch (u->kind()) {
    case Kind::Array: return alignOf(u->elem());
    // Its size is 8, but it aligns like the two 4-byte floats it consists of.
    case Kind::Complex64: return 4;
    case Kind::Struct: {
      // Starting at 1 gives an empty struct a valid alignment, so roundUp never divides by zero.
      uint64_t a = 1;
      for (const govalue::Field& f : u->fields()) a = std::max(a, alignOf(f.type));
      return a;
    }
    // The cap matters for 16-byte kinds such as strings, which align to 8.
    default: return std::min<uint64_t>(sizeOf(u), 8);
  }
}

uint64_t fieldOffset(const Type* t, size_t i) {
  auto fs = t->underlying()->fields();
  uint64_t off = 0;
  for (size_t k = 0; k <= i && k < fs.size(); ++k) {
    // Padding goes in before each field: for bool, int64, bool the offsets are 0, 8 and 16.
    off = roundUp(off, alignOf(fs[k].type));
    if (k == i) return off;
    off += sizeOf(fs[k].type);
  }
  return off;
}

}  // namespace gointerp::stdlib::reflectrules
