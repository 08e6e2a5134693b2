// This file implements Go's == and the matching hash for typed words and values.
#include <atomic>
#include <bit>
#include <cstring>
#include <functional>

#include "govalue/stack_guard.h"
#include "govalue/value.h"

namespace govalue {

namespace {

// Each step can be undone (an xor with a shifted copy, a multiplication by an odd constant), so
// distinct inputs keep distinct results. 0 maps to 0.
inline uint64_t mix(uint64_t h) {
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  h ^= h >> 33;
  return h;
}

// The order of the arguments matters, so the sequences 1, 2 and 2, 1 normally hash differently.
// The added constant keeps two zeros from giving 0.
inline uint64_t combine(uint64_t seed, uint64_t h) { return mix(seed ^ (h + 0x9e3779b97f4a7c15ULL + (seed << 6))); }

uint64_t hashFloat(double f) {
  if (f == 0) return mix(0);  // +0 and -0 are one key
  if (f != f) {
    // Every NaN is a key of its own: give each a different hash.
    static std::atomic<uint64_t> nanSeed{0x12345};
    // Relaxed order is enough, since only the uniqueness of the fetched values counts. Hashing the
    // same NaN twice differs, which fits NaN being unequal to itself.
    return mix(nanSeed.fetch_add(0x9e3779b97f4a7c15ULL, std::memory_order_relaxed));
  }
  return mix(std::bit_cast<uint64_t>(f));
}

// Identity comes first, so without a comparison callback an object equals only itself. Null equals
// only null.
bool nativeEqual(const Type* t, const Object* a, const Object* b) {
  if (a == b) return true;
  if (!a || !b) return false;
  return t->nativeEqual ? t->nativeEqual(a, b) : false;
}

}  // namespace

uint64_t hashBytes(const void* data, size_t n, uint64_t seed) {
  return combine(seed, std::hash<std::string_view>{}(std::string_view(static_cast<const char*>(data), n)));
}

// Compares two values of type t in place or through their boxes, and throws UncomparableError
// where Go would panic. Values that are equal here must get the same hash from wordsHash, so the
// two functions have to change together.
bool wordsEqual(const Type* t, const Word* a, const Word* b) {
  switch (t->kind()) {
    case Kind::Float32:
    case Kind::Float64:
      // Compared as numbers, not as bits: NaN differs from itself and +0 equals -0.
      return a->f == b->f;
    case Kind::Complex64: {
      float ar, ai, br, bi;
      uint32_t x;
      x = uint32_t(a->u); std::memcpy(&ar, &x, 4);
      x = uint32_t(a->u >> 32); std::memcpy(&ai, &x, 4);
      x = uint32_t(b->u); std::memcpy(&br, &x, 4);
      x = uint32_t(b->u >> 32); std::memcpy(&bi, &x, 4);
      return ar == br && ai == bi;
    }
    case Kind::Complex128:
      return a[0].f == b[0].f && a[1].f == b[1].f;
    case Kind::String:
      return a->obj == b->obj || strView(*a) == strView(*b);
    case Kind::Pointer:
      // Two distinct pointer objects are still equal when they have the same identity, which the
      // hash takes as owner and offset.
      return a->obj == b->obj || pointerIdentity(a->obj) == pointerIdentity(b->obj);
    case Kind::Chan:
    case Kind::UnsafePointer:
      return a->u == b->u;
    case Kind::Interface: {
      // Through interfaces, values nest as deep as the program makes them.
      if (nativeStackLow()) [[unlikely]] {
        bool same = false;
        onDeepStack([&] { same = wordsEqual(t, a, b); });
        return same;
      }
      // Different dynamic types are simply unequal, even if neither is comparable; the throw below
      // needs both types to be the same.
      if (a[0].type != b[0].type) return false;
      if (!a[0].type) return true;
      const Type* dt = a[0].type;
      if (!dt->comparable()) throw UncomparableError(dt);
      // An interface has one word for its data, so a two-word value is reached through a Box,
      // while a one-word value lies in the second word itself.
      if (dt->valueWords() == 2) return wordsEqual(dt, static_cast<const Box*>(a[1].obj)->data(),
                                                   static_cast<const Box*>(b[1].obj)->data());
      return wordsEqual(dt, &a[1], &b[1]);
    }
    case Kind::Struct: {
      if (t->isNative()) return nativeEqual(t, a->obj, b->obj);
      if (!t->comparable()) throw UncomparableError(t);
      const Word* da = static_cast<const Box*>(a->obj)->data();
      const Word* db = static_cast<const Box*>(b->obj)->data();
      for (const Field& f : t->underlying()->fields()) {
        if (f.name == "_") continue;
        // The first unequal field ends the comparison, so an uncomparable value in a later
        // interface field no longer throws.
        if (!wordsEqual(f.type, da + f.offset, db + f.offset)) return false;
      }
      return true;
    }
    case Kind::Array: {
      // Tested before the loop, so even an array of length 0 throws when its type is not
      // comparable.
      if (!t->comparable()) throw UncomparableError(t);
      const Type* e = t->underlying()->elem();
      size_t ew = e->valueWords();
      const Word* da = static_cast<const Box*>(a->obj)->data();
      const Word* db = static_cast<const Box*>(b->obj)->data();
      for (int64_t i = 0; i < t->len(); ++i)
        if (!wordsEqual(e, da + i * ew, db + i * ew)) return false;
      return true;
    }
    case Kind::Slice:
    case Kind::Map:
    case Kind::Func:
      throw UncomparableError(t);
    default:
      // The whole word is compared, so types handled here need one fixed bit pattern per value.
      return a->u == b->u;
  }
}

// Goes through the same cases as wordsEqual and must leave out whatever that ignores, such as
// fields named "_"; otherwise equal keys would get different hashes.
uint64_t wordsHash(const Type* t, const Word* w) {
  switch (t->kind()) {
    case Kind::Float32:
    case Kind::Float64:
      return hashFloat(w->f);
    case Kind::Complex64: {
      float re, im;
      uint32_t x = uint32_t(w->u);
      std::memcpy(&re, &x, 4);
      x = uint32_t(w->u >> 32);
      std::memcpy(&im, &x, 4);
      return combine(hashFloat(re), hashFloat(im));
    }
    case Kind::Complex128:
      return combine(hashFloat(w[0].f), hashFloat(w[1].f));
    case Kind::String: {
      auto s = strView(*w);
      return hashBytes(s.data(), s.size());
    }
    case Kind::Pointer: {
      auto id = pointerIdentity(w->obj);
      return combine(mix(reinterpret_cast<uintptr_t>(id.owner)), id.offset);
    }
    case Kind::Interface: {
      if (nativeStackLow()) [[unlikely]] {  // as deep as the program nests values
        uint64_t h = 0;
        onDeepStack([&] { h = wordsHash(t, w); });
        return h;
      }
      const Type* dt = w[0].type;
      if (!dt) return 0;
      if (!dt->comparable()) throw UncomparableError(dt);
      // The type's address enters the hash, so equal bits under different types normally differ,
      // and hashes hold for this process only.
      uint64_t th = mix(reinterpret_cast<uintptr_t>(dt));
      if (dt->valueWords() == 2) return combine(th, wordsHash(dt, static_cast<const Box*>(w[1].obj)->data()));
      return combine(th, wordsHash(dt, &w[1]));
    }
    case Kind::Struct: {
      // Without a callback, or for a null object, the hash is 0: lookups stay correct, but such
      // keys collide.
      if (t->isNative()) return t->nativeHash && w->obj ? t->nativeHash(w->obj) : 0;
      if (!t->comparable()) throw UncomparableError(t);
      const Word* d = static_cast<const Box*>(w->obj)->data();
      uint64_t h = 0x51;
      for (const Field& f : t->underlying()->fields()) {
        if (f.name == "_") continue;
        h = combine(h, wordsHash(f.type, d + f.offset));
      }
      return h;
    }
    case Kind::Array: {
      if (!t->comparable()) throw UncomparableError(t);
      const Type* e = t->underlying()->elem();
      size_t ew = e->valueWords();
      const Word* d = static_cast<const Box*>(w->obj)->data();
      uint64_t h = 0xa7;
      for (int64_t i = 0; i < t->len(); ++i) h = combine(h, wordsHash(e, d + i * ew));
      return h;
    }
    case Kind::Slice:
    case Kind::Map:
    case Kind::Func:
      throw UncomparableError(t);
    default:
      return mix(w->u);
  }
}

bool equal(const Value& a, const Value& b) {
  if (a.type() != b.type()) return false;
  if (!a.type()) return true;
  const Type* t = a.type();
  if (!t->comparable()) throw UncomparableError(t);
  Word wa = a.word(), wb = b.word();
  if (t->valueWords() == 2) return wordsEqual(t, a.box()->data(), b.box()->data());
  return wordsEqual(t, &wa, &wb);
}

// Only UncomparableError turns into false; other exceptions pass through.
bool equalNoThrow(const Value& a, const Value& b) {
  try {
    return equal(a, b);
  } catch (const UncomparableError&) {
    return false;
  }
}

// Lays v out as an interface, so a value hashes the same here as inside an Any. A Value without a
// type gives 0, and an uncomparable one throws.
uint64_t hash(const Value& v) {
  Word w[2];
  w[0].type = v.type();
  w[1] = v.word();
  return wordsHash(types::Any(), w);
}

}  // namespace govalue

