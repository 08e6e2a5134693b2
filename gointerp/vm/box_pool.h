// A goroutine's cache of dropped record boxes, reused by its next allocation of the same type.
#pragma once

#include <cstring>
#include <utility>

#include "govalue/memory.h"

namespace gointerp::vm {

// Records of plain words (no references inside) are made and dropped at a high rate
// by value-returning methods (p = p.Moved(d)). A box the goroutine held alone can
// serve its next record of the same type without a trip through the allocator.
// Only the owning goroutine's thread touches its pool, and a pooled box has no
// other reference, so nothing here needs to be atomic.
class BoxPool {
 public:
  BoxPool() = default;
  BoxPool(const BoxPool&) = delete;
  BoxPool& operator=(const BoxPool&) = delete;
  ~BoxPool() {
    for (Slot& s : slots_) govalue::releaseObj(s.box);
  }

  // Whether a record or array type holds only plain words (its zero value is all zero bits).
  static bool plainContents(const govalue::Type* t) {
    const govalue::Type* u = t->underlying();
    if (u->kind() == govalue::Kind::Array) return !u->elem()->hasRefs();
    for (const govalue::Field& f : u->fields()) {
      if (!f.type || f.type->hasRefs()) return false;
    }
    return true;
  }

  // Whether t is a record whose fields are all held inline (none is a record or array box):
  // a box of it returns to its zero value by releasing its fields and clearing its words.
  static bool inlineFields(const govalue::Type* t) {
    const govalue::Type* u = t->underlying();
    if (u->kind() != govalue::Kind::Struct) return false;
    for (const govalue::Field& f : u->fields()) {
      if (!f.type || f.type->isBoxedValue()) return false;
    }
    return true;
  }
  // Returns a box of such a record to its zero value.
  static void resetInlineFields(govalue::Box* b) {
    for (const govalue::Field& f : b->type()->underlying()->fields()) govalue::destroyWords(f.type, b->data() + f.offset);
    clearWords(b->data(), b->words());
  }

  // A zero box of plain type t holding one reference: a kept one when there is one.
  // Remembers t, so that boxes of t dropped later are kept.
  govalue::Box* makeZero(const govalue::Type* t) {
    if (govalue::Box* b = takeKept(t)) {
      clearWords(b->data(), b->words());
      return b;
    }
    return fresh(t);
  }

  // A copy of src holding one reference; src's type need not be plain.
  govalue::Box* copyOf(const govalue::Box& src) {
    const govalue::Type* t = src.type();
    for (Slot& s : slots_) {
      if (s.type == t && src.form() != govalue::Box::Form::Items) {
        govalue::Box* b = std::exchange(s.box, nullptr);
        if (!b) {
          b = govalue::Box::makeValue(t);
          b->retain();
        }
        copyWords(b->data(), src.data(), src.words());
        return b;
      }
    }
    govalue::Box* b = govalue::Box::clone(src);
    b->retain();
    return b;
  }

  // Gives up one reference to o: a box of a remembered type that nothing else refers to
  // is kept for reuse, anything else is released.
  void drop(govalue::Object* o) {
    if (!o) return;
    if (o->objKind() == govalue::ObjKind::Box && o->unique()) {
      auto* b = static_cast<govalue::Box*>(o);
      for (Slot& s : slots_) {
        if (s.type == b->type() && b->form() != govalue::Box::Form::Items) {
          if (s.box) break;
          s.box = b;
          return;
        }
      }
    }
    o->release();
  }

  // Small records, the pool's usual ones, take plain stores: a call of memset or memcpy
  // costs more than the copy itself.
  static void clearWords(govalue::Word* d, size_t n) {
    switch (n) {
      case 4: d[3].u = 0; [[fallthrough]];
      case 3: d[2].u = 0; [[fallthrough]];
      case 2: d[1].u = 0; [[fallthrough]];
      case 1: d[0].u = 0; [[fallthrough]];
      case 0: return;
      default: std::memset(static_cast<void*>(d), 0, n * sizeof(govalue::Word));
    }
  }

 private:
  static constexpr int kSlots = 4;

  static void copyWords(govalue::Word* d, const govalue::Word* src, size_t n) {
    switch (n) {
      case 4: d[3] = src[3]; [[fallthrough]];
      case 3: d[2] = src[2]; [[fallthrough]];
      case 2: d[1] = src[1]; [[fallthrough]];
      case 1: d[0] = src[0]; [[fallthrough]];
      case 0: return;
      default: std::memcpy(static_cast<void*>(d), src, n * sizeof(govalue::Word));
    }
  }
  struct Slot {
    const govalue::Type* type = nullptr;
    govalue::Box* box = nullptr;
  };

  govalue::Box* takeKept(const govalue::Type* t) {
    for (Slot& s : slots_) {
      if (s.type == t) return std::exchange(s.box, nullptr);
    }
    return nullptr;
  }

  // A new box of t; t gets a slot (the oldest one goes) so that its boxes are kept from now on.
  govalue::Box* fresh(const govalue::Type* t) {
    govalue::Box* b = govalue::Box::makeValue(t);
    b->retain();
    bool known = false;
    for (const Slot& s : slots_) known = known || s.type == t;
    if (!known) {
      Slot& s = slots_[next_];
      next_ = (next_ + 1) % kSlots;
      govalue::releaseObj(std::exchange(s.box, nullptr));
      s.type = t;
    }
    return b;
  }

  Slot slots_[kSlots];
  int next_ = 0;
};

}  // namespace gointerp::vm
