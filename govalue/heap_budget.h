// The bounded heap of a process: large blocks are counted against the machine's memory,
// so that a huge allocation ends a run with Go's out-of-memory error instead of
// overcommitting the machine.
#pragma once

#include <cstddef>
#include <new>

namespace govalue {

// Thrown when an allocation would pass the heap bound. The interpreter turns any
// std::bad_alloc into Go's "fatal error: runtime: out of memory".
class OutOfMemory : public std::bad_alloc {
 public:
  const char* what() const noexcept override { return "runtime: out of memory"; }
};

// Blocks below this size are not counted: they cannot pass the bound alone, and
// counting them would cost every allocation an atomic operation.
inline constexpr size_t kCountedBlock = size_t(1) << 20;

void reserveLargeBlock(size_t bytes);
void releaseLargeBlock(size_t bytes);

// Counts a block of bytes (when large) against the bound; throws OutOfMemory past it.
inline void reserveHeap(size_t bytes) {
  if (bytes >= kCountedBlock) [[unlikely]] reserveLargeBlock(bytes);
}
// Gives back what reserveHeap counted for a block of bytes.
inline void releaseHeap(size_t bytes) {
  if (bytes >= kCountedBlock) [[unlikely]] releaseLargeBlock(bytes);
}
// The bound: the machine's physical memory unless set.
size_t heapLimit();
void setHeapLimit(size_t bytes);

}  // namespace govalue
