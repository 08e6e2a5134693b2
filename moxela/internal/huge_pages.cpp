// This file implements the huge-page advice for large blocks.
#include "moxela/internal/huge_pages.h"

#include <sys/mman.h>

#include <cstdint>

namespace moxela::internal {

void adviseHugePages(const void* p, size_t bytes) {
  constexpr uintptr_t kHuge = uintptr_t(2) << 20;
  auto begin = reinterpret_cast<uintptr_t>(p);
  uintptr_t alignedBegin = (begin + kHuge - 1) & ~(kHuge - 1), alignedEnd = (begin + bytes) & ~(kHuge - 1);
  if (alignedEnd > alignedBegin)
    madvise(reinterpret_cast<void*>(alignedBegin), alignedEnd - alignedBegin, MADV_HUGEPAGE);
}

}  // namespace moxela::internal
