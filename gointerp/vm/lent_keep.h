// The references a goroutine read borrowed (LoadB) while other goroutines ran, kept counted.
#pragma once

#include <cstddef>

#include "govalue/object.h"

namespace gointerp::vm {

// A borrowed read is used by the very next element or field read, before any other borrowed
// read of a variable is made: holding the last few such references keeps each alive for as
// long as it is used, even when another goroutine replaces the variable meanwhile.
class LentKeep {
 public:
  LentKeep() = default;
  LentKeep(const LentKeep&) = delete;
  LentKeep& operator=(const LentKeep&) = delete;
  ~LentKeep() {
    for (govalue::Object* o : slots_) govalue::releaseObj(o);
  }

  // Takes over the counted reference o, releasing the oldest one kept.
  void keep(govalue::Object* o) {
    govalue::Object*& slot = slots_[next_++ % kSlots];
    govalue::Object* old = slot;
    slot = o;
    govalue::releaseObj(old);
  }

 private:
  static constexpr size_t kSlots = 4;
  govalue::Object* slots_[kSlots] = {};
  size_t next_ = 0;
};

}  // namespace gointerp::vm
