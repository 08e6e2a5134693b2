// This file implements construction and inspection of dynamic values.
#include "govalue/value.h"

#include <bit>
#include <cstring>
#include <stdexcept>

#include "govalue/map.h"

namespace govalue {

namespace {

// The real part takes the low 32 bits and the imaginary part the high 32, as raw float bits. 1+2i
// packs to 0x400000003F800000.
uint64_t packComplex64(std::complex<float> c) {
  uint32_t re = std::bit_cast<uint32_t>(c.real());
  uint32_t im = std::bit_cast<uint32_t>(c.imag());
  return uint64_t(re) | (uint64_t(im) << 32);
}

std::complex<float> unpackComplex64(uint64_t u) {
  return {std::bit_cast<float>(uint32_t(u)), std::bit_cast<float>(uint32_t(u >> 32))};
}

// Keeps an integer of a sized kind in its canonical 64-bit form.
uint64_t normaliseInt(Kind k, uint64_t v) {
  // Truncates to the kind's width, then sign- or zero-extends, so equal values have equal words.
  // For Int8, 200 becomes -56, stored as 0xFFFFFFFFFFFFFFC8; for Uint8, 300 becomes 44.
  switch (k) {
    case Kind::Int8: return uint64_t(int64_t(int8_t(v)));
    case Kind::Int16: return uint64_t(int64_t(int16_t(v)));
    case Kind::Int32: return uint64_t(int64_t(int32_t(v)));
    case Kind::Uint8: return uint8_t(v);
    case Kind::Uint16: return uint16_t(v);
    case Kind::Uint32: return uint32_t(v);
    default: return v;
  }
}

}  // namespace

Value Value::Float32(float v) {
  Value r = raw(types::Float32(), 0);
  // A Float32 payload is held as a double, the same form ofFloat produces.
  r.w_.f = double(v);
  return r;
}

Value Value::Float64(double v) {
  Value r = raw(types::Float64(), 0);
  r.w_.f = v;
  return r;
}

Value Value::Complex64(std::complex<float> v) { return raw(types::Complex64(), packComplex64(v)); }

Value Value::Complex128(std::complex<double> v) {
  Word w[2];
  w[0].f = v.real();
  w[1].f = v.imag();
  return fromWords(types::Complex128(), w);
}

Value Value::String(std::string_view s) { return ofString(types::String(), s); }

Value Value::ofString(const Type* t, std::string_view s) {
  Value r = raw(t, 0);
  // An empty string keeps a null object word, so no StrObj is made for it.
  if (!s.empty()) {
    r.w_.obj = StrObj::make(s);
    r.w_.obj->retain();
  }
  return r;
}

Value Value::ofInt(const Type* t, int64_t v) {
  Kind k = t->kind();
  // Float kinds keep a double in the word, so the integer has to be converted, not stored as bits.
  if (isFloat(k)) return ofFloat(t, double(v));
  return raw(t, normaliseInt(k, uint64_t(v)));
}

Value Value::ofUint(const Type* t, uint64_t v) {
  Kind k = t->kind();
  if (isFloat(k)) return ofFloat(t, double(v));
  return raw(t, normaliseInt(k, v));
}

Value Value::ofFloat(const Type* t, double v) {
  Value r = raw(t, 0);
  // Going through float rounds to Float32 precision: 0.1 is stored as about 0.10000000149.
  r.w_.f = t->kind() == Kind::Float32 ? double(float(v)) : v;
  return r;
}

Value Value::zero(const Type* t) {
  if (t->kind() == Kind::Interface) return Value();
  Word w[2];
  zeroWords(t, w);
  Value v = fromWords(t, w);
  // fromWords took its own copy or reference, so what zeroWords put in the temporary slot must be
  // released here.
  destroyWords(t, w);
  return v;
}

// Builds a Value from a slot of type t. The result holds its own reference or copy, so the slot
// keeps what it had and can be destroyed separately.
Value Value::fromWords(const Type* t, const Word* src) {
  Value v;
  // Library code reads script memory through here (elements of a []T argument,
  // fields): copyWords reads a slot other goroutines may write under its lock.
  if (t->kind() == Kind::Interface) {
    Word w[2];
    copyWords(t, w, src);
    if (!w[0].type) return v;
    // The Value takes the dynamic type, not the interface type; a nil interface has returned above
    // as a typeless Value.
    v.type_ = w[0].type;
    v.w_ = w[1];  // retained by the copy when it is a reference
    return v;
  }
  v.type_ = t;
  if (t->valueWords() == 2) {
    // Interfaces are handled above, so this is complex128. Its two words don't fit the single
    // payload word and go into a Box; they are plain floats, so memcpy needs no reference
    // counting.
    Box* b = Box::makeItems(t, 1);
    std::memcpy(b->data(), src, 2 * sizeof(Word));
    v.w_.obj = b;
    b->retain();
    return v;
  }
  if (t->isBoxedValue()) {
    // Records and arrays are values in Go, so the contents are cloned; sharing the Box would let
    // later writes to the slot show through.
    v.w_.obj = Box::clone(*static_cast<const Box*>(src->obj));
    v.w_.obj->retain();
    return v;
  }
  copyWords(t, &v.w_, src);
  return v;
}

// The reverse of fromWords. dst is overwritten without releasing earlier contents, and the caller
// owns the reference written there, to be given up with destroyWords as mapGet does.
void Value::toWords(const Type* t, Word* dst) const {
  if (t->kind() == Kind::Interface) {
    dst[0].type = type_;
    dst[1] = type_ ? w_ : Word{};
    retainPayload();
    return;
  }
  // Nothing is converted here: an Int value is refused for an Int64 slot.
  if (type_ != t) throw std::logic_error("Value::toWords: type mismatch: " + (type_ ? type_->string() : "nil") +
                                         " into " + t->string());
  if (t->valueWords() == 2) {
    std::memcpy(dst, box()->data(), 2 * sizeof(Word));
    return;
  }
  if (t->isBoxedValue()) {
    dst->obj = Box::clone(*box());
    dst->obj->retain();
    return;
  }
  dst[0] = w_;
  retainPayload();
}

bool Value::isNilLike() const {
  if (!type_) return true;
  switch (type_->kind()) {
    case Kind::Pointer:
    case Kind::Slice:
    case Kind::Map:
    case Kind::Chan:
    case Kind::Func:
    case Kind::UnsafePointer:
      return w_.u == 0;
    default:
      return false;
  }
}

std::complex<double> Value::toComplex() const {
  if (kind() == Kind::Complex64) {
    auto c = unpackComplex64(w_.u);
    return {double(c.real()), double(c.imag())};
  }
  // Any kind other than Complex64 is read as a boxed pair of doubles, so callers must pass only
  // complex values.
  const Word* d = box()->data();
  return {d[0].f, d[1].f};
}

int64_t Value::len() const {
  switch (kind()) {
    // Counts bytes, not runes, as Go's len does.
    case Kind::String: return int64_t(str().size());
    case Kind::Slice: return w_.obj ? sliceObj()->len() : 0;
    case Kind::Array: return type_->len();
    case Kind::Map: return w_.obj ? int64_t(mapObj()->size()) : 0;
    default: return 0;
  }
}

Value Value::index(int64_t i) const {
  switch (kind()) {
    case Kind::String: return Value::Uint8(uint8_t(str()[size_t(i)]));
    case Kind::Slice: return fromWords(type_->elem(), sliceObj()->at(i));
    // Elements lie side by side in words: element 3 of a complex128 array starts at word 6.
    case Kind::Array: return fromWords(type_->elem(), box()->data() + i * type_->elem()->valueWords());
    default: throw std::logic_error("Value::index on " + (type_ ? type_->string() : "nil"));
  }
}

Value Value::field(size_t i) const {
  const Field& f = type_->fields()[i];
  return fromWords(f.type, box()->data() + f.offset);
}

Value Value::fieldByName(std::string_view name) const {
  auto fs = type_->fields();
  for (size_t i = 0; i < fs.size(); ++i)
    if (fs[i].name == name) return field(i);
  // Only direct fields are searched, and an unknown name gives a typeless Value.
  return Value();
}

Value Value::mapGet(const Value& key, bool* found) const {
  const MapObj* m = mapObj();
  const Type* kt = type_->key();
  Word kw[2];
  // The key must have exactly the map's key type unless that is an interface type; otherwise
  // toWords throws, even for a nil map.
  key.toWords(kt, kw);
  const Word* vw = m ? m->find(kw) : nullptr;
  destroyWords(kt, kw);
  // Lets callers tell a missing key from a stored zero value, since both return the element type's
  // zero.
  if (found) *found = vw != nullptr;
  if (!vw) return Value::zero(type_->elem());
  return fromWords(type_->elem(), vw);
}

Value Value::deref() const {
  if (!w_.obj) return Value();
  const Type* e = type_->elem();
  if (e->isBoxedValue()) {
    Word w;
    // A pointer to a record or array holds the Box itself, so the pointer word can pass as a slot
    // of type e. fromWords clones the Box, and this borrowed word needs no release.
    w.obj = w_.obj;
    return fromWords(e, &w);
  }
  return fromWords(e, pointerTarget(w_.obj));
}

}  // namespace govalue
