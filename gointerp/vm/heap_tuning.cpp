// This file implements the allocator settings for interpreted programs and the release of free memory after a run.
#include "gointerp/vm/heap_tuning.h"

#include <malloc.h>
#include <unistd.h>

#include <cstdio>

#include <mutex>

namespace gointerp::vm {

namespace {
// By default glibc gives the top of a heap back once 128 KB of it is free, and
// takes it again at the next allocation: a working set that crosses that line
// costs a system call per allocation (a recursion with a kilobyte array per
// frame did millions). Free memory up to these sizes stays with the process
// while a program runs; returnFreeMemory gives it back afterwards.
constexpr int kTrimThreshold = 64 << 20;
constexpr int kTopPad = 4 << 20;
// Fixing the trim threshold also fixes the size above which blocks are mapped
// one by one; keep blocks up to 32 MB in the heaps, so that a loop making large
// slices does not map and unmap them on every iteration.
constexpr int kMmapThreshold = 32 << 20;
// Growth of resident memory during an evaluation above which it is worth trimming.
constexpr size_t kTrimGrowth = size_t(32) << 20;
}  // namespace

void tuneAllocatorOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    mallopt(M_MMAP_THRESHOLD, kMmapThreshold);
    mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
    mallopt(M_TOP_PAD, kTopPad);
  });
}

size_t residentBytes() {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  unsigned long size = 0, resident = 0;
  int got = std::fscanf(f, "%lu %lu", &size, &resident);
  std::fclose(f);
  return got == 2 ? size_t(resident) * size_t(sysconf(_SC_PAGESIZE)) : 0;
}

void returnFreeMemory(size_t residentBefore) {
  size_t now = residentBytes();
  if (now == 0 || residentBefore == 0 || now > residentBefore + kTrimGrowth) malloc_trim(0);
}

}  // namespace gointerp::vm
