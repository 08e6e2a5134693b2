// This file implements cycle collection at the interpreter's safe points.
#include "govalue/cycle_collector.h"
#include "govalue/slot_lock.h"
#include "gointerp/vm/slowpath.h"

namespace gointerp::vm {

void collectCyclesNow() {
  // With other goroutines running, their containers may be half changed: the
  // collection waits until this goroutine is alone again (or the run's end).
  if (govalue::scriptThreads() <= 1) govalue::gc::collect();
}

}  // namespace gointerp::vm
