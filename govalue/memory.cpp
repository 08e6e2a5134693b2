// This file implements boxes, strings, slice headers and the typed word operations.
#include "govalue/memory.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "govalue/biased_counts.h"
#include "govalue/heap_budget.h"
#include "govalue/methods.h"
#include "govalue/slot_lock.h"

namespace govalue {

// --- Typed word operations ---

void zeroWords(const Type* t, Word* dst) {
  if (t->isBoxedValue()) {
    dst->obj = Box::makeValue(t);
    dst->obj->retain();
    return;
  }
  std::memset(dst, 0, t->valueWords() * sizeof(Word));
}

namespace {

// Copies the one or two words of a reference value (not a boxed record or array) and retains what they hold.
void copyRefWords(const Type* t, Word* dst, const Word* src) {
  if (t->kind() == Kind::Interface) {
    dst[0] = src[0];
    dst[1] = src[1];
    if (src[0].type && payloadIsRef(src[0].type)) retainObj(src[1].obj);
    return;
  }
  dst[0] = src[0];
  retainObj(src[0].obj);
}

// The same, reading a slot other goroutines may write (see slot_lock.h).
[[gnu::cold, gnu::noinline]] void copyRefWordsShared(const Type* t, Word* dst, const Word* src) {
  SlotLock lock(src);
  copyRefWords(t, dst, src);
}

// Puts the words of tmp into dst, a slot other goroutines may read, and
// releases the old value once the slot's lock is dropped: a reader holding
// the lock has retained it by then.
[[gnu::cold, gnu::noinline]] void swapIntoShared(const Type* t, Word* dst, const Word* tmp) {
  const size_t n = t->valueWords();
  Word old[2];
  {
    SlotLock lock(dst);
    std::memcpy(old, dst, n * sizeof(Word));
    std::memcpy(dst, tmp, n * sizeof(Word));
  }
  destroyWords(t, old);
}

}  // namespace

void copyWords(const Type* t, Word* dst, const Word* src) {
  if (!t->hasRefs()) {
    std::memcpy(dst, src, t->valueWords() * sizeof(Word));
    return;
  }
  if (t->isBoxedValue()) {
    // The box word of a record or array never changes; its fields are copied one by one.
    dst->obj = Box::clone(*static_cast<const Box*>(src->obj));
    dst->obj->retain();
    return;
  }
  if (slotsShared()) [[unlikely]] return copyRefWordsShared(t, dst, src);
  copyRefWords(t, dst, src);
}

void assignWords(const Type* t, Word* dst, const Word* src) {
  if (!t->hasRefs()) {
    std::memmove(dst, src, t->valueWords() * sizeof(Word));
    return;
  }
  if (t->isBoxedValue()) {
    if (dst->obj != src->obj) static_cast<Box*>(dst->obj)->assignFrom(*static_cast<const Box*>(src->obj));
    return;
  }
  Word tmp[2];
  copyWords(t, tmp, src);
  if (slotsShared()) [[unlikely]] return swapIntoShared(t, dst, tmp);
  destroyWords(t, dst);
  std::memcpy(dst, tmp, t->valueWords() * sizeof(Word));
}

void destroyWords(const Type* t, Word* w) {
  if (!t->hasRefs()) return;
  if (t->kind() == Kind::Interface) {
    if (w[0].type && payloadIsRef(w[0].type)) releaseObj(w[1].obj);
    w[0].type = nullptr;
    w[1].u = 0;
    return;
  }
  releaseObj(w->obj);
  w->obj = nullptr;
}

void swapItems(Word* a, Word* b, size_t n) {
  if (slotsShared()) [[unlikely]] {
    SlotLocks both(a, b);
    for (size_t k = 0; k < n; ++k) std::swap(a[k], b[k]);
    return;
  }
  for (size_t k = 0; k < n; ++k) std::swap(a[k], b[k]);
}

void swapValues(const Type* t, Word* a, Word* b) {
  if (!t->isBoxedValue()) return swapItems(a, b, t->valueWords());
  if (a->obj != b->obj) static_cast<Box*>(a->obj)->swapContents(*static_cast<Box*>(b->obj));
}

void visitWords(const Type* t, const Word* w, const GcVisitor& v) {
  if (!mayFormCycles(t)) return;
  if (t->kind() == Kind::Interface) {
    if (w[0].type && payloadIsRef(w[0].type)) v(w[1].obj);
    return;
  }
  v(w->obj);
}

void clearWords(const Type* t, Word* w) {
  // A record or array stored inline is part of this value: its box stays (the
  // collector clears it on its own when nothing else reaches it).
  if (!mayFormCycles(t) || t->isBoxedValue()) return;
  destroyWords(t, w);
}

// --- Box ---

Box* Box::tracked(Box* b) {
  if (mayFormCycles(b->type_)) {
    try {
      gc::track(b);
    } catch (...) {
      delete b;
      throw;
    }
  }
  return b;
}

void Box::gcVisitChildren(const GcVisitor& v) const {
  const Word* d = data();
  if (form_ == Form::Record) {
    for (const Field& fl : type_->underlying()->fields()) visitWords(fl.type, d + fl.offset, v);
    return;
  }
  const Type* e = itemType();
  size_t ew = e->valueWords();
  for (size_t i = 0; i < count_; ++i) visitWords(e, d + i * ew, v);
}

void Box::gcClearChildren() {
  Word* d = data();
  if (form_ == Form::Record) {
    for (const Field& fl : type_->underlying()->fields()) clearWords(fl.type, d + fl.offset);
    return;
  }
  const Type* e = itemType();
  size_t ew = e->valueWords();
  for (size_t i = 0; i < count_; ++i) clearWords(e, d + i * ew);
}

Box* Box::allocate(Form f, const Type* t, size_t count, size_t words) {
  if (words > (SIZE_MAX - sizeof(Box)) / sizeof(Word)) throw OutOfMemory();
  const size_t bytes = sizeof(Box) + words * sizeof(Word);
  // Objects other threads gave back are freed as new ones are made.
  mergeQueuedReleases();
  reserveHeap(bytes);
  void* mem;
  try {
    mem = ::operator new(bytes);
  } catch (...) {
    releaseHeap(bytes);
    throw;
  }
  return ::new (mem) Box(f, t, count, words);
}

void Box::swapContents(Box& other) {
  Word* a = data();
  Word* b = other.data();
  if (form_ == Form::Record) {
    const auto& fields = type_->underlying()->fields();
    // Fields held inline (no nested record or array boxes) swap as the plain words they are,
    // unless other goroutines may race on them: those take each field's lock.
    if (!slotsShared() &&
        std::none_of(fields.begin(), fields.end(), [](const Field& f) { return f.type->isBoxedValue(); })) {
      std::swap_ranges(a, a + words_, b);
      return;
    }
    for (const Field& fl : fields) swapValues(fl.type, a + fl.offset, b + fl.offset);
    return;
  }
  const Type* e = itemType();
  if (!e->isBoxedValue()) return swapItems(a, b, words_);
  for (size_t i = 0; i < count_; ++i) swapValues(e, a + i, b + i);
}

const Type* Box::itemType() const {
  switch (form_) {
    case Form::Array: return type_->elem();
    case Form::Items: return type_;
    case Form::Record: break;
  }
  return nullptr;
}

Box* Box::makeValue(const Type* t) {
  const Type* u = t->underlying();
  Form f = u->kind() == Kind::Struct ? Form::Record : Form::Array;
  Box* b = allocate(f, t, f == Form::Array ? size_t(u->len()) : 1, t->contentWords());
  Word* d = b->data();
  if (f == Form::Record) {
    for (const Field& fl : u->fields()) zeroWords(fl.type, d + fl.offset);
  } else {
    const Type* e = u->elem();
    size_t ew = e->valueWords();
    if (!e->isBoxedValue()) {
      std::memset(d, 0, b->words_ * sizeof(Word));
    } else {
      for (size_t i = 0; i < b->count_; ++i) zeroWords(e, d + i * ew);
    }
  }
  return tracked(b);
}

Box* Box::makeItems(const Type* elem, size_t count) {
  size_t ew = elem->valueWords();
  Box* b = allocate(Form::Items, elem, count, count * ew);
  Word* d = b->data();
  if (!elem->isBoxedValue()) {
    std::memset(d, 0, b->words_ * sizeof(Word));
  } else {
    for (size_t i = 0; i < count; ++i) zeroWords(elem, d + i * ew);
  }
  return tracked(b);
}

Box* Box::clone(const Box& src) {
  Box* b = allocate(src.form_, src.type_, src.count_, src.words_);
  const Word* s = src.data();
  Word* d = b->data();
  if (src.form_ == Form::Record) {
    for (const Field& fl : src.type_->underlying()->fields()) copyWords(fl.type, d + fl.offset, s + fl.offset);
  } else {
    const Type* e = src.itemType();
    if (!e->hasRefs()) {
      std::memcpy(d, s, src.words_ * sizeof(Word));
    } else {
      size_t ew = e->valueWords();
      for (size_t i = 0; i < src.count_; ++i) copyWords(e, d + i * ew, s + i * ew);
    }
  }
  return tracked(b);
}

void Box::assignFrom(const Box& src) {
  const Word* s = src.data();
  Word* d = data();
  if (form_ == Form::Record) {
    for (const Field& fl : type_->underlying()->fields()) assignWords(fl.type, d + fl.offset, s + fl.offset);
    return;
  }
  const Type* e = itemType();
  if (!e->hasRefs()) {
    std::memmove(d, s, words_ * sizeof(Word));
    return;
  }
  size_t ew = e->valueWords();
  for (size_t i = 0; i < count_; ++i) assignWords(e, d + i * ew, s + i * ew);
}

Box::~Box() {
  releaseHeap(sizeof(Box) + words_ * sizeof(Word));
  Word* d = data();
  if (form_ == Form::Record) {
    for (const Field& fl : type_->underlying()->fields()) destroyWords(fl.type, d + fl.offset);
    return;
  }
  const Type* e = itemType();
  if (!e->hasRefs()) return;
  size_t ew = e->valueWords();
  for (size_t i = 0; i < count_; ++i) destroyWords(e, d + i * ew);
}

// --- Pointers ---

Word* pointerTarget(Object* p) {
  if (p->objKind() == ObjKind::Interior) {
    auto* ip = static_cast<InteriorPtr*>(p);
    return ip->owner()->data() + ip->offset();
  }
  // A pointer to a library object (*DataList) is the object itself: it has no words to read.
  if (p->objKind() == ObjKind::Native) panicRuntime("invalid indirect of a library object: use its methods");
  return static_cast<Box*>(p)->data();
}

PointerIdentity pointerIdentity(const Object* p) {
  if (!p) return {nullptr, 0};
  if (p->objKind() == ObjKind::Interior) {
    auto* ip = static_cast<const InteriorPtr*>(p);
    return {ip->owner(), ip->offset()};
  }
  return {p, 0};
}

// --- Strings ---

StrObj* StrObj::make(std::string_view s) {
  char* bytes = nullptr;
  StrObj* o = makeUninit(s.size(), &bytes);
  if (!s.empty()) std::memcpy(bytes, s.data(), s.size());
  return o;
}

StrObj* StrObj::makeUninit(size_t n, char** bytes) {
  if (n > SIZE_MAX - sizeof(StrObj)) throw OutOfMemory();
  mergeQueuedReleases();
  reserveHeap(sizeof(StrObj) + n);
  void* mem;
  try {
    mem = ::operator new(sizeof(StrObj) + n);
  } catch (...) {
    releaseHeap(sizeof(StrObj) + n);
    throw;
  }
  char* d = static_cast<char*>(mem) + sizeof(StrObj);
  *bytes = d;
  return ::new (mem) StrObj(d, n, nullptr);
}

StrObj::~StrObj() {
  // A substring shares its base's bytes; only a string owning its bytes counted them.
  if (!base_ && data_ == reinterpret_cast<const char*>(this + 1)) releaseHeap(sizeof(StrObj) + len_);
}

StrObj* StrObj::substr(StrObj* base, size_t off, size_t len) {
  StrObj* root = base->base_ ? base->base_.get() : base;
  void* mem = ::operator new(sizeof(StrObj));
  return ::new (mem) StrObj(base->data_ + off, len, root);
}

// --- Slices ---

void SliceObj::gcClearChildren() {
  backing_ = nullptr;
  ptr_ = nullptr;
  len_ = cap_ = 0;
}

SliceObj* SliceObj::make(const Type* elem, int64_t len, int64_t cap) {
  Ref<Box> b = Ref<Box>(Box::makeItems(elem, size_t(cap)));
  return new SliceObj(b.get(), 0, len, cap);
}

}  // namespace govalue
