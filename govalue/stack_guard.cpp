// This file implements finding the lowest stack address a thread's recursion may reach.
#include "govalue/stack_guard.h"

#include <pthread.h>

#include <algorithm>

namespace govalue::detail {

thread_local uintptr_t tStackFloor = 0;

uintptr_t computeStackFloor() {
  // The part of the stack kept free: room for the code that reports the error and
  // for one non-recursive native call (a quarter of a small stack).
  constexpr size_t kReserve = 256 * 1024;
  pthread_attr_t attr;
  void* low = nullptr;
  size_t size = 0;
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    pthread_attr_getstack(&attr, &low, &size);
    pthread_attr_destroy(&attr);
  }
  if (!low || size == 0) {
    // Unknown: assume the smallest common stack below the current frame.
    auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    tStackFloor = here - 1024 * 1024 + kReserve;
    return tStackFloor;
  }
  tStackFloor = reinterpret_cast<uintptr_t>(low) + std::min(kReserve, size / 4);
  return tStackFloor;
}

}  // namespace govalue::detail
