// A channel's queue of waiting goroutines: a ring of tagged pointers in the channel's own memory.
#pragma once

#include <cstdint>
#include <memory>

namespace gointerp::vm {

struct ChanWaiter;

// Queueing and taking a waiter happen under the channel lock; keeping the queue
// in memory of the channel's (rather than linking the waiters, which live on
// the stacks of the waiting goroutines) keeps them from touching another
// processor's cache lines there. Each entry says whether its waiter belongs to
// a select, which must be claimed before it is served.
class WaitQueue {
 public:
  WaitQueue() = default;
  WaitQueue(const WaitQueue&) = delete;
  WaitQueue& operator=(const WaitQueue&) = delete;

  bool empty() const { return size_ == 0; }
  uint32_t size() const { return size_; }

  void push(ChanWaiter* w, bool inSelect) {
    if (size_ == cap_) grow();
    at(size_++) = reinterpret_cast<uintptr_t>(w) | uintptr_t(inSelect);
  }

  // The first waiter, or null; *inSelect tells whether it belongs to a select.
  ChanWaiter* pop(bool* inSelect) {
    if (size_ == 0) return nullptr;
    uintptr_t e = ring_[head_];
    head_ = (head_ + 1) & (cap_ - 1);
    --size_;
    *inSelect = (e & kSelectBit) != 0;
    return reinterpret_cast<ChanWaiter*>(e & ~kSelectBit);
  }

  // Takes w out wherever it is; false when it was not queued (someone took it).
  bool remove(const ChanWaiter* w) {
    for (uint32_t i = 0; i < size_; ++i) {
      if ((at(i) & ~kSelectBit) != reinterpret_cast<uintptr_t>(w)) continue;
      for (uint32_t j = i; j + 1 < size_; ++j) at(j) = at(j + 1);
      --size_;
      return true;
    }
    return false;
  }

 private:
  static constexpr uintptr_t kSelectBit = 1;
  static constexpr uint32_t kInline = 16;  // a power of two, as every capacity

  uintptr_t& at(uint32_t i) { return ring_[(head_ + i) & (cap_ - 1)]; }

  void grow() {
    const uint32_t n = cap_ * 2;
    auto bigger = std::make_unique<uintptr_t[]>(n);
    for (uint32_t i = 0; i < size_; ++i) bigger[i] = at(i);
    heap_ = std::move(bigger);
    ring_ = heap_.get();
    head_ = 0;
    cap_ = n;
  }

  uintptr_t* ring_ = inline_;
  uint32_t head_ = 0, size_ = 0, cap_ = kInline;
  uintptr_t inline_[kInline];
  std::unique_ptr<uintptr_t[]> heap_;
};

}  // namespace gointerp::vm
