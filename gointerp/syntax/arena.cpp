// Block refill for the bump allocator.
#include "gointerp/syntax/arena.h"

#include <algorithm>
#include <cstdint>

namespace gointerp::syntax {

// Starts a new block when the current one cannot fit a request, abandoning its unused tail;
// earlier pointers stay valid because blocks_ keeps every old block.
void* Arena::AllocateSlow(size_t size, size_t align) {
  // The extra align bytes cover the worst padding.
  size_t want = std::max(next_block_, size + align);
  blocks_.push_back(std::make_unique_for_overwrite<std::byte[]>(want));
  reserved_ += want;
  cur_ = blocks_.back().get();
  end_ = cur_ + want;
  next_block_ = std::min<size_t>(next_block_ * 2, 1 << 20);
  auto cur = reinterpret_cast<uintptr_t>(cur_);
  uintptr_t aligned = (cur + align - 1) & ~(uintptr_t{align} - 1);
  cur_ = reinterpret_cast<std::byte*>(aligned + size);
  return reinterpret_cast<void*>(aligned);
}

}  // namespace gointerp::syntax
