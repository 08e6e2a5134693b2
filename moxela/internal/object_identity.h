// What lists and tables share as objects: identity equality and hash for Go, and their time stamps.
#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>

#include "govalue/object.h"

namespace moxela::internal {

inline int64_t nowUnix() { return int64_t(std::time(nullptr)); }

// Two references are equal when they are the same object, as Go pointers are.
inline bool identityEqual(const govalue::Object* a, const govalue::Object* b) { return a == b; }
inline uint64_t identityHash(const govalue::Object* a) {
  return uint64_t(reinterpret_cast<uintptr_t>(a)) * 0x9E3779B97F4A7C15ULL;
}

// Moves the stamp up to now; it never goes back, even when the clock does.
inline void raiseToNow(std::atomic<int64_t>& stamp) {
  int64_t now = nowUnix();
  int64_t cur = stamp.load(std::memory_order_relaxed);
  while (cur < now && !stamp.compare_exchange_weak(cur, now)) {
  }
}

}  // namespace moxela::internal
