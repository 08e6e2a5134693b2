// This file implements the count of large heap blocks against the process's bound.
#include "govalue/heap_budget.h"

#include <unistd.h>

#include <atomic>

namespace govalue {

namespace {

// Keeps one process-wide count of bytes held in large blocks and refuses a reservation that would
// pass the limit. A limit of 0 means unset, and heapLimit then fills it from physical memory, or 1
// TiB if the system cannot tell. Each successful reservation needs a release of the same size.
size_t machineMemory() {
  long pages = sysconf(_SC_PHYS_PAGES);
  long pageSize = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return size_t(1) << 40;
  return size_t(pages) * size_t(pageSize);
}

std::atomic<size_t> gLimit{0};
std::atomic<size_t> gCounted{0};

}  // namespace

size_t heapLimit() {
  size_t limit = gLimit.load(std::memory_order_relaxed);
  if (limit == 0) {
    limit = machineMemory();
    gLimit.store(limit, std::memory_order_relaxed);
  }
  return limit;
}

void setHeapLimit(size_t bytes) { gLimit.store(bytes, std::memory_order_relaxed); }

void reserveLargeBlock(size_t bytes) {
  const size_t limit = heapLimit();
  size_t used = gCounted.load(std::memory_order_relaxed);
  do {
    // Comparing with limit - bytes avoids overflow in used + bytes, and the first test keeps that
    // subtraction from wrapping.
    if (bytes > limit || used > limit - bytes) throw OutOfMemory();
  } while (!gCounted.compare_exchange_weak(used, used + bytes, std::memory_order_relaxed));
}

void releaseLargeBlock(size_t bytes) {
  gCounted.fetch_sub(bytes, std::memory_order_relaxed);
}

}  // namespace govalue
