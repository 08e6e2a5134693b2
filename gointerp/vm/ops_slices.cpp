// This file implements slice growth (Go's capacities), append, copy, reslicing and typed register copies.
#include <algorithm>
#include <cstring>

#include "gointerp/vm/errors.h"
#include "gointerp/vm/slowpath.h"

namespace gointerp::vm {

using govalue::Box;
using govalue::Kind;
using govalue::SliceObj;

namespace {

// The size in bytes Go gives a value of type t (for capacity rounding only).
int64_t goSize(const Type* t, int64_t* align) {
  // Named types are measured by their underlying type. The defaults of 8 serve the kinds that are
  // one machine word, such as int, pointers and maps.
  const Type* u = t->underlying();
  int64_t a = 8, s = 8;
  switch (u->kind()) {
    case Kind::Bool: case Kind::Int8: case Kind::Uint8: a = s = 1; break;
    case Kind::Int16: case Kind::Uint16: a = s = 2; break;
    case Kind::Int32: case Kind::Uint32: case Kind::Float32: a = s = 4; break;
    case Kind::Complex64: a = 4; s = 8; break;
    case Kind::Complex128: a = 8; s = 16; break;
    case Kind::String: case Kind::Interface: s = 16; break;
    case Kind::Slice: s = 24; break;
    case Kind::Array: {
      int64_t ea = 1;
      int64_t es = goSize(u->elem(), &ea);
      a = ea;
      s = es * u->len();
      break;
    }
    case Kind::Struct: {
      int64_t off = 0, maxA = 1;
      for (const govalue::Field& f : u->fields()) {
        int64_t fa = 1;
        int64_t fs = goSize(f.type, &fa);
        // Rounds the offset up to the field's alignment, then adds its size. For a struct of bool,
        // int32, bool the offset goes 1, 8, 9.
        off = (off + fa - 1) / fa * fa + fs;
        maxA = std::max(maxA, fa);
      }
      a = maxA;
      // Pads the end so that array items stay aligned: the 9 bytes above become 12 with alignment
      // 4.
      s = (off + maxA - 1) / maxA * maxA;
      break;
    }
    default: break;
  }
  if (align) *align = a;
  return s;
}

// Go's malloc size classes, so that capacities after growth match Go's.
int64_t roundUpSize(int64_t size) {
  static const int32_t classes[] = {
      0,     8,     16,    24,    32,    48,    64,    80,    96,    112,   128,   144,   160,   176,
      192,   208,   224,   240,   256,   288,   320,   352,   384,   416,   448,   480,   512,   576,
      640,   704,   768,   896,   1024,  1152,  1280,  1408,  1536,  1792,  2048,  2304,  2688,  3072,
      3200,  3456,  4096,  4864,  5376,  6144,  6528,  6784,  6912,  8192,  9472,  9728,  10240, 10880,
      12288, 13568, 14336, 16384, 18432, 19072, 20480, 21760, 24576, 27264, 28672, 32768};
  if (size <= 32768) {
    // The table ascends, so the first class that fits is the smallest: 40 bytes become 48.
    for (int32_t c : classes) {
      if (c >= size) return c;
    }
  }
  const int64_t page = 8192;
  // Larger sizes go up to whole pages: 40000 becomes 5 * 8192 = 40960.
  return (size + page - 1) / page * page;
}

SliceObj* slice(const Reg& r) { return static_cast<SliceObj*>(r.w0.obj); }

// Retains the new slice before releasing the old one; with the reverse order, storing the slice
// dst already holds could free it.
void setSlice(Reg& dst, SliceObj* s) {
  govalue::Object* old = dst.w0.obj;
  if (s) s->retain();
  dst.w0.obj = s;
  govalue::releaseObj(old);
}

// The start of the slice in items, not words: with two-word items, a pointer 6 words into the
// backing gives 3.
size_t offsetOf(const SliceObj* s) {
  return s->backing() ? size_t(s->ptr() - s->backing()->data()) / s->itemWords() : 0;
}

// Copies n values of t from src into initialised storage dst (overlap allowed).
void assignRange(const Type* t, Word* dst, const Word* src, int64_t n) {
  // Values without references can be moved as raw words. The others go through assignWords, which
  // also releases what each destination item held.
  const uint32_t ew = t->valueWords();
  if (!t->hasRefs()) {
    std::memmove(dst, src, size_t(n) * ew * sizeof(Word));
    return;
  }
  // When dst starts inside the source range, a forward loop would overwrite items not yet read.
  // Copying a, b, c one place up therefore moves c first.
  if (dst > src && dst < src + n * ew) {
    for (int64_t i = n - 1; i >= 0; --i) govalue::assignWords(t, dst + i * ew, src + i * ew);
  } else {
    for (int64_t i = 0; i < n; ++i) govalue::assignWords(t, dst + i * ew, src + i * ew);
  }
}

// A backing of newCap items of t holding the first len items of s.
SliceObj* grown(const SliceObj* s, const Type* t, int64_t len, int64_t newCap) {
  govalue::Ref<Box> nb(Box::makeItems(t, size_t(newCap)));
  if (len > 0) assignRange(t, nb->data(), s->ptr(), len);
  return new SliceObj(nb.get(), 0, len, newCap);
}

// Room for extra more items at the end of dst; returns the slot of the first new one.
Word* extend(Reg& dst, const Type* t, int64_t extra) {
  // extra must be at least 1. With a nil dst and extra 0 the first branch would be taken and s
  // dereferenced; appendMany returns early for empty sources for this reason.
  SliceObj* s = slice(dst);
  const int64_t len = s ? s->len() : 0, cap = s ? s->cap() : 0;
  const uint32_t ew = t->valueWords();
  if (len + extra <= cap) {
    // A slice object held only by dst can have its length changed in place. If it is shared, the
    // other holders must keep their length, so dst gets a new object over the same backing, and
    // writes to the items remain visible to both, as in Go.
    if (s->unique()) {
      s->setLen(len + extra);
    } else {
      setSlice(dst, new SliceObj(s->backing(), offsetOf(s), len + extra, cap));
    }
  } else {
    int64_t newCap = growCapacity(cap, len + extra, goSize(t, nullptr));
    SliceObj* ns = grown(s, t, len, newCap);
    // grown copies only the old items and sets the old length, so the length is raised here to
    // take in the new slots.
    ns->setLen(len + extra);
    setSlice(dst, ns);
  }
  return slice(dst)->ptr() + len * ew;
}

}  // namespace

// Picks a capacity by Go's growth rule, then rounds the byte size up to an allocation class and
// uses the room gained. Growing 512 items of 8 bytes by one adds (512 + 768) / 4 = 320, giving
// 832; 6656 bytes round up to 6784, so the result is 848.
int64_t growCapacity(int64_t oldCap, int64_t needed, int64_t elemBytes) {
  int64_t newCap = oldCap;
  int64_t doubled = oldCap + oldCap;
  // Covers a first append too: 5 items of 8 bytes onto a nil slice need 40 bytes, which round to
  // 48 and give capacity 6.
  if (needed > doubled) {
    newCap = needed;
  } else if (oldCap < 256) {
    newCap = doubled;
  } else {
    while (0 < newCap && newCap < needed) newCap += (newCap + 3 * 256) / 4;
    if (newCap <= 0) newCap = needed;
  }
  // Items of size zero, such as empty structs, would otherwise cause a division by zero below.
  if (elemBytes <= 0) return newCap;
  return roundUpSize(newCap * elemBytes) / elemBytes;
}

// Copies the source before destroying the old value, because src may lie in storage that only r
// keeps alive, as in x = x.next. The final memcpy hands the copy's references to r, so tmp is not
// destroyed. r must hold a valid value of type t on entry.
void regSetTyped(const Type* t, Reg& r, const Word* src) {
  Word tmp[2];
  govalue::copyWords(t, tmp, src);
  govalue::destroyWords(t, &r.w0);
  std::memcpy(&r.w0, tmp, t->valueWords() * sizeof(Word));
}

void makeSlice(Reg& dst, const Type* sliceType, int64_t len, int64_t cap) {
  // The length is checked first, so a call with both arguments bad reports the length. Both are
  // capped at 2^40 items.
  if (len < 0 || len > (int64_t(1) << 40)) panicMakeSlice(true);
  if (cap < len || cap > (int64_t(1) << 40)) panicMakeSlice(false);
  setSlice(dst, SliceObj::make(sliceType->underlying()->elem(), len, cap));
}

void appendOne(Reg& dst, const Word* elem, const Type* t) {
  // elem may live in the slice itself (append(s, s[0])): copy it first.
  Word tmp[2];
  govalue::copyWords(t, tmp, elem);
  Word* slot = extend(dst, t, 1);
  govalue::assignWords(t, slot, tmp);
  // assignWords gave the slot references of its own, so those taken by tmp are dropped here.
  govalue::destroyWords(t, tmp);
}

void appendMany(Reg& dst, const Reg& src, const Type* t, bool srcIsString) {
  if (srcIsString) {
    std::string_view s = govalue::strView(src.w0);
    if (s.empty()) return;
    std::string keep(s);
    Word* slot = extend(dst, t, int64_t(keep.size()));
    // Each byte fills a whole word. The cast keeps bytes above 127 positive where char is signed:
    // 0xC3 is stored as 195.
    for (size_t i = 0; i < keep.size(); ++i) slot[i].u = uint8_t(keep[i]);
    return;
  }
  // Keeps the source alive while extend replaces the object in dst, as in append(s, s...). The
  // extra reference also makes a shared object fail unique(), so extend does not change the
  // source's length in place.
  govalue::Ref<SliceObj> from(slice(src));
  int64_t n = from ? from->len() : 0;
  if (n == 0) {
    // append(nil, empty...) stays nil; a non-nil empty source makes dst non-nil only if it has room.
    return;
  }
  govalue::Ref<Box> keepBacking(from->backing());
  Word* srcWords = from->ptr();
  Word* slot = extend(dst, t, n);
  assignRange(t, slot, srcWords, n);
}

// Copies up to the shorter length and returns that count. A nil slice on either side gives 0, and
// the destination's length never changes.
int64_t copyElems(const Reg& dst, const Reg& src, bool srcIsString) {
  SliceObj* d = slice(dst);
  if (!d) return 0;
  if (srcIsString) {
    std::string_view s = govalue::strView(src.w0);
    int64_t n = std::min<int64_t>(d->len(), int64_t(s.size()));
    for (int64_t i = 0; i < n; ++i) d->ptr()[i].u = uint8_t(s[size_t(i)]);
    return n;
  }
  SliceObj* s = slice(src);
  if (!s) return 0;
  int64_t n = std::min(d->len(), s->len());
  if (n > 0) assignRange(d->elem(), d->ptr(), s->ptr(), n);
  return n;
}

// form 2 slices a string, form 1 an array reached through its box, and any other value a slice.
// Bits 1, 2 and 4 of given say whether b[0], b[1] and b[2] hold the low, high and max bounds;
// missing ones default to 0, the length and the capacity.
void reslice(Reg& dst, const Reg& src, const Reg* b, unsigned given, unsigned form, const Type* resultType) {
  if (form == 2) {
    std::string_view s = govalue::strView(src.w0);
    int64_t len = int64_t(s.size());
    unsigned g = given;
    int64_t lo = (g & 1) ? b[0].w0.i : 0;
    int64_t hi = (g & 2) ? b[1].w0.i : len;
    if (hi < 0 || hi > len || lo < 0 || lo > hi) panicSliceBounds(lo, hi, len, len, false, true);
    stringSlice(dst, src, lo, hi);
    return;
  }
  Box* backing = nullptr;
  size_t offset = 0;
  int64_t len = 0, cap = 0;
  if (form == 1) {
    backing = static_cast<Box*>(src.w0.obj);
    if (!backing) panicNilDeref();
    len = cap = int64_t(backing->count());
  } else if (SliceObj* s = slice(src)) {
    backing = s->backing();
    offset = offsetOf(s);
    len = s->len();
    cap = s->cap();
  }
  int64_t lo = (given & 1) ? b[0].w0.i : 0;
  int64_t hi = (given & 2) ? b[1].w0.i : len;
  int64_t max = (given & 4) ? b[2].w0.i : cap;
  bool three = given & 4;
  // The upper limit is the capacity, not the length, so a slice can be extended again: with length
  // 2 and capacity 5, s[1:4] passes and yields length 3 and capacity 4.
  if (max < 0 || max > cap || hi < 0 || hi > max || lo < 0 || lo > hi) {
    panicSliceBounds(lo, hi, max, cap, three, form == 1);
  }
  (void)resultType;
  // A nil slice has capacity 0, so only zero bounds get this far, and the result stays nil.
  if (!backing) {
    setSlice(dst, nullptr);
    return;
  }
  setSlice(dst, new SliceObj(backing, offset + size_t(lo), hi - lo, max - lo));
}

void addressOfWord(Reg& dst, Box* owner, uint32_t offset) {
  regSetRef(dst, new govalue::InteriorPtr(owner, offset));
}

}  // namespace gointerp::vm
