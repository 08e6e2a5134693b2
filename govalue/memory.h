// Typed memory: words, boxes, strings and slice headers, and the copy,
// assign and destroy operations that follow a type's layout.
//
// Layout: every value takes one 8-byte word in a slot, except interfaces
// (dynamic type word + payload word) and complex128 (two float64 words).
//   bool, integers    : the value, sign- or zero-extended to 64 bits
//   float32, float64  : a double (float32 values are kept rounded to float)
//   complex64         : real in the low 32 bits, imaginary in the high 32 bits (floats)
//   string            : StrObj* (null for "")
//   slice             : SliceObj* (null for a nil slice)
//   map, chan, func   : the object (null for nil)
//   pointer           : the target: for a record or array element type, the
//                       target's own Box; otherwise a Box cell or an InteriorPtr
//   struct, array     : Box* holding the contents (never null); copying a
//                       record or array value copies the box
//   interface         : [dynamic type or null][payload], where the payload is the
//                       dynamic type's word, or a Box for two-word types; boxed
//                       payloads inside an interface are never changed, so copies share them
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>

#include "govalue/cycle_collector.h"
#include "govalue/object.h"
#include "govalue/type.h"

namespace govalue {

union Word {
  uint64_t u;
  int64_t i;
  double f;
  Object* obj;
  const Type* type;
  void* p;
};
static_assert(sizeof(Word) == 8);

// Whether the payload word of a value of dynamic type t (inside an interface
// or a Value) holds an Object reference.
inline bool payloadIsRef(const Type* t) { return t->wordIsRef() || t->valueWords() == 2; }

// Prepares the object a value of type t refers to for another goroutine (Object::share).
inline void shareWords(const Type* t, const Word* w) {
  if (!t->hasRefs()) return;
  if (t->kind() == Kind::Interface) {
    if (w[0].type && payloadIsRef(w[0].type)) shareObj(w[1].obj);
  } else {
    shareObj(w->obj);
  }
}

// A run of words on the heap, typed by its form:
//   Record: the fields of a struct type
//   Array:  the elements of an array type
//   Items:  count values of an element type (slice backing arrays, variable cells)
class Box final : public Object {
 public:
  enum class Form : uint8_t { Record, Array, Items };

  // A zero-valued box for a record or array type.
  static Box* makeValue(const Type* t);
  // count zero-valued items of elem.
  static Box* makeItems(const Type* elem, size_t count);
  // A deep copy (records and arrays inside are copied too; references are shared).
  static Box* clone(const Box& src);

  Form form() const { return form_; }
  const Type* type() const { return type_; }  // struct or array type, or the item type
  size_t count() const { return count_; }     // items (Items form)
  size_t words() const { return words_; }
  Word* data() { return reinterpret_cast<Word*>(this + 1); }
  const Word* data() const { return reinterpret_cast<const Word*>(this + 1); }

  // Copies the contents of src (same type) into this box, value by value.
  void assignFrom(const Box& src);
  // Exchanges the contents with other (same type), value by value: records and arrays
  // inside keep their own boxes, as they are the storage pointers to them see.
  void swapContents(Box& other);

  ~Box() override;
  static void operator delete(void* p) { ::operator delete(p); }

  uint32_t* gcIndexSlot() override { return &gcIndex_; }
  void gcVisitChildren(const GcVisitor& v) const override;
  void gcClearChildren() override;

 private:
  Box(Form f, const Type* t, size_t count, size_t words)
      : Object(ObjKind::Box), form_(f), type_(t), count_(count), words_(words) {}
  static Box* allocate(Form f, const Type* t, size_t count, size_t words);
  // Hands a box whose contents are set to the cycle collector when they may refer back to it.
  static Box* tracked(Box* b);
  const Type* itemType() const;

  Form form_;
  uint32_t gcIndex_ = 0;
  const Type* type_;
  size_t count_;
  size_t words_;
};
static_assert(sizeof(Box) % 8 == 0);

// A pointer to a word inside a box (a field of a record, an element of an array or slice).
class InteriorPtr final : public Object {
 public:
  InteriorPtr(Box* owner, uint32_t offset) : Object(ObjKind::Interior), owner_(owner), offset_(offset) {
    if (owner && owner->gcTracked()) gc::track(this);
  }
  Box* owner() const { return owner_.get(); }
  uint32_t offset() const { return offset_; }

  uint32_t* gcIndexSlot() override { return &gcIndex_; }
  void gcVisitChildren(const GcVisitor& v) const override { v(owner_.get()); }
  void gcClearChildren() override { owner_ = nullptr; }

 private:
  Ref<Box> owner_;
  uint32_t offset_;
  uint32_t gcIndex_ = 0;
};

// The storage a pointer word points at (the words of the pointee). For a
// pointer to a record or array, this is the target box's contents.
Word* pointerTarget(Object* p);
// Identity of a pointer target, for ==: the owning object (a box, or a library object a
// pointer refers to as a whole) and the word offset inside it.
struct PointerIdentity {
  const Object* owner;
  uint32_t offset;
  bool operator==(const PointerIdentity&) const = default;
};
PointerIdentity pointerIdentity(const Object* p);

// Immutable bytes of a Go string. Substrings share the bytes of their base.
class StrObj final : public Object {
 public:
  static StrObj* make(std::string_view s);
  static StrObj* substr(StrObj* base, size_t off, size_t len);
  // An uninitialised string of n bytes, for builders; fill it before sharing it.
  static StrObj* makeUninit(size_t n, char** bytes);

  std::string_view view() const { return {data_, len_}; }
  size_t size() const { return len_; }
  const char* data() const { return data_; }

  static void operator delete(void* p) { ::operator delete(p); }

 private:
  StrObj(const char* d, size_t n, StrObj* base) : Object(ObjKind::String), data_(d), len_(n), base_(base) {}
  ~StrObj() override;
  const char* data_;
  size_t len_;
  Ref<StrObj> base_;
};

inline std::string_view strView(const Word& w) {
  return w.obj ? static_cast<const StrObj*>(w.obj)->view() : std::string_view();
}

// A slice header: a window onto a backing box of items. Headers are values:
// they are not changed once shared (the interpreter may change one it holds alone).
class SliceObj final : public Object {
 public:
  SliceObj(Box* backing, size_t offset, int64_t len, int64_t cap)
      : Object(ObjKind::Slice), backing_(backing), len_(len), cap_(cap) {
    ptr_ = backing ? backing->data() + offset * itemWords() : nullptr;
    if (backing && backing->gcTracked()) gc::track(this);
  }
  // A new slice of len zero values (cap >= len).
  static SliceObj* make(const Type* elem, int64_t len, int64_t cap);

  Box* backing() const { return backing_.get(); }
  // The backing box is a run of items, or an array's own box when an array is sliced.
  const Type* elem() const {
    return backing_->form() == Box::Form::Array ? backing_->type()->underlying()->elem() : backing_->type();
  }
  size_t itemWords() const { return backing_ ? elem()->valueWords() : 1; }
  Word* ptr() const { return ptr_; }
  int64_t len() const { return len_; }
  int64_t cap() const { return cap_; }
  Word* at(int64_t i) const { return ptr_ + i * itemWords(); }

  // For the owner of a unique header only.
  void setLen(int64_t n) { len_ = n; }

  uint32_t* gcIndexSlot() override { return &gcIndex_; }
  void gcVisitChildren(const GcVisitor& v) const override { v(backing_.get()); }
  void gcClearChildren() override;

 private:
  Ref<Box> backing_;
  Word* ptr_;
  int64_t len_, cap_;
  uint32_t gcIndex_ = 0;
};

// --- Operations on typed words ---
// dst is uninitialised: write the zero value of t.
void zeroWords(const Type* t, Word* dst);
// dst is uninitialised: write a copy of src (records and arrays are copied deep).
void copyWords(const Type* t, Word* dst, const Word* src);
// dst holds a value of t: replace it by a copy of src. Records and arrays are
// copied into dst's existing box, so pointers to dst see the new value.
void assignWords(const Type* t, Word* dst, const Word* src);
// Release what the words of a value of t hold.
void destroyWords(const Type* t, Word* w);
// Swaps the words of two items of n words each (slice elements, by library sorts):
// counts do not change, and while goroutines run both slots are locked, so that a
// racing write never puts back a value it has released.
void swapItems(Word* a, Word* b, size_t n);
// Swaps two values of t in place (slice elements, by library sorts). A record or array
// keeps its box, which is the slot's storage: its contents are exchanged instead, so a
// pointer to a slot sees the value that moved into it, as in Go.
void swapValues(const Type* t, Word* a, Word* b);
// For the cycle collector: calls v for what the words of a value of t refer to that may
// close a cycle, and drops those references (records and arrays stored inline keep their box).
void visitWords(const Type* t, const Word* w, const GcVisitor& v);
void clearWords(const Type* t, Word* w);

}  // namespace govalue
