// A library function variable that scripts can assign as well (ToFloat64, ToFloat64Safe, ReadSlice2D).
#pragma once

#include <atomic>

#include "govalue/func.h"
#include "govalue/memory.h"
#include "govalue/object.h"

namespace moxela::internal {

// The scripts' side of the variable is one cell holding a Go function value, shared by every
// interpreter. While the cell holds the function it started with, the library keeps its own
// C++ helper; once a script stores another function, the library calls that one.
class ScriptFuncView {
 public:
  // Once, before scripts run; the view keeps the cell and its first function alive.
  void attach(govalue::Box* cell, govalue::Object* initial) {
    cell->retain();
    if (initial) initial->retain();
    initial_ = initial;
    cell_.store(cell, std::memory_order_release);
  }
  // The function a script stored, or null while the variable holds its first function.
  // A script that stores nil gets a null function value back with changed set.
  govalue::Ref<govalue::FuncObj> scriptFunc(bool* changed) const {
    govalue::Box* cell = cell_.load(std::memory_order_acquire);
    govalue::Object* f = cell ? cell->data()[0].obj : initial_;
    *changed = f != initial_;
    if (!*changed) return {};
    return govalue::Ref<govalue::FuncObj>(static_cast<govalue::FuncObj*>(f));
  }
  bool unchanged() const {
    govalue::Box* cell = cell_.load(std::memory_order_acquire);
    return !cell || cell->data()[0].obj == initial_;
  }

 private:
  std::atomic<govalue::Box*> cell_{nullptr};
  govalue::Object* initial_ = nullptr;
};

}  // namespace moxela::internal
