// Closures whose captured variables may hold functions, kept so that an interpreter's teardown can break cycles.
#pragma once

#include <mutex>
#include <vector>

#include "govalue/type.h"

namespace gointerp::vm {

class Closure;

// Whether a value of type t can reach a function value (directly, or through
// interfaces, pointers, containers, channels or native objects).
bool mayHoldFunctions(const govalue::Type* t);

// A recursive closure refers to itself through the cell of its variable
// (closure -> cell -> closure), and reference counting alone never frees such
// a cycle. Closures that capture variables able to hold functions are listed
// here (the list does not keep them alive); when the interpreter goes away the
// captures of those still alive are dropped, which breaks every such cycle.
class ClosureRegistry {
 public:
  ClosureRegistry() = default;
  ClosureRegistry(const ClosureRegistry&) = delete;
  ClosureRegistry& operator=(const ClosureRegistry&) = delete;

  void add(Closure* c);
  void remove(Closure* c);
  // Drops the captured variables of every listed closure. For teardown only:
  // none of them may be running.
  void dropCaptures();
  size_t size() const;

 private:
  mutable std::mutex mu_;
  Closure* head_ = nullptr;  // intrusive list through Closure::prev_/next_
  size_t size_ = 0;
};

}  // namespace gointerp::vm
