// Variable cells that may hold function values, kept so that an interpreter's teardown can break closure cycles.
#pragma once

#include <mutex>
#include <vector>

#include "govalue/memory.h"
#include "govalue/type.h"

namespace gointerp::vm {

// Whether a value of type t can reach a function value (directly, or through
// interfaces, pointers, containers, channels or native objects).
bool mayHoldFunctions(const govalue::Type* t);

// A recursive closure refers to itself through the cell of its variable
// (closure -> cell -> closure), and reference counting alone never frees such
// a cycle. Cells of types that can hold functions are kept here; when the
// interpreter goes away, the contents of those still alive are cleared, which
// breaks every cycle that passes through a captured variable.
class CellRegistry {
 public:
  CellRegistry() = default;
  CellRegistry(const CellRegistry&) = delete;
  CellRegistry& operator=(const CellRegistry&) = delete;
  ~CellRegistry();

  // Keeps a reference to cell (a Box of one item, or a record or array box).
  void add(govalue::Box* cell);
  // Zeroes the contents of every kept cell that is still referenced elsewhere, then drops them all.
  void clearAll();
  // Cells kept at the moment (for tests).
  size_t size() const;

 private:
  // Drops the cells only the registry still refers to; returns them for release outside the lock.
  void sweepLocked(std::vector<govalue::Box*>& dead);

  mutable std::mutex mu_;
  std::vector<govalue::Box*> cells_;  // each holds one reference
  size_t sweepAt_ = kFirstSweep;
  static constexpr size_t kFirstSweep = 256;
};

}  // namespace gointerp::vm
