// A goroutine's stock of zeroed array boxes for large local arrays whose element writes are tracked.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "govalue/memory.h"

namespace gointerp::vm {

// A local array the compiler proves is only read and written element by element (no
// address, slice or copy of it is ever taken) has its writes recorded as a range of
// element indexes. When the variable goes out of use, clearing that range makes its box
// all zero again, and the next declaration of such an array takes it from here instead
// of allocating and clearing the whole array: `var buf [1024]byte` in a recursive
// function costs what the function writes, not the array's size.
// Only the owning goroutine's thread touches its stock, and a stocked box has no other
// reference, so nothing here needs to be atomic.
class ZeroedArrays {
 public:
  ZeroedArrays() = default;
  ZeroedArrays(const ZeroedArrays&) = delete;
  ZeroedArrays& operator=(const ZeroedArrays&) = delete;
  ~ZeroedArrays() {
    for (Shelf& s : shelves_) {
      for (govalue::Box* b : s.boxes) b->release();
    }
  }

  // A zero box of array type t holding one reference.
  govalue::Box* take(const govalue::Type* t) {
    for (Shelf& s : shelves_) {
      if (s.type == t && !s.boxes.empty()) {
        govalue::Box* b = s.boxes.back();
        s.boxes.pop_back();
        words_ -= b->words();
        return b;
      }
    }
    govalue::Box* b = govalue::Box::makeValue(t);
    b->retain();
    return b;
  }

  // Gives up one reference to o, an array box of plain words that is zero outside the
  // element range [lo, hi): when nothing else refers to it, it is cleared and stocked.
  void give(govalue::Object* o, uint64_t lo, uint64_t hi) {
    if (!o) return;
    auto* b = static_cast<govalue::Box*>(o);
    if (o->objKind() != govalue::ObjKind::Box || !o->unique() || b->words() > kMaxWords - words_) {
      o->release();
      return;
    }
    Shelf* shelf = shelfFor(b->type());
    if (!shelf) {
      o->release();
      return;
    }
    if (hi > b->words()) hi = b->words();
    if (lo < hi) std::memset(static_cast<void*>(b->data() + lo), 0, (hi - lo) * sizeof(govalue::Word));
    shelf->boxes.push_back(b);
    words_ += b->words();
  }

 private:
  // At most this many words (2 MB) are kept, over at most kShelves array types.
  static constexpr size_t kMaxWords = size_t(1) << 18;
  static constexpr size_t kShelves = 8;

  struct Shelf {
    const govalue::Type* type = nullptr;
    std::vector<govalue::Box*> boxes;
  };

  Shelf* shelfFor(const govalue::Type* t) {
    for (Shelf& s : shelves_) {
      if (s.type == t) return &s;
    }
    for (Shelf& s : shelves_) {
      if (s.boxes.empty()) {
        s.type = t;
        return &s;
      }
    }
    if (shelves_.size() == kShelves) return nullptr;
    shelves_.push_back(Shelf{t, {}});
    return &shelves_.back();
  }

  std::vector<Shelf> shelves_;
  size_t words_ = 0;  // words of the stocked boxes
};

}  // namespace gointerp::vm
