// This file implements the striped slot locks.
#include "govalue/slot_lock.h"

#include <cstddef>
#include <thread>
#include <utility>

namespace govalue {

namespace detail {

std::atomic<int> gScriptThreads{0};

namespace {

constexpr size_t kStripes = 512;

struct alignas(64) Stripe {
  std::atomic<bool> held{false};
};
Stripe gStripes[kStripes];

}  // namespace

size_t stripeIndex(const void* slot) noexcept {
  uint64_t a = reinterpret_cast<uintptr_t>(slot) >> 3;
  return (a * 0x9E3779B97F4A7C15ull) >> 55;  // top 9 bits: 512 stripes
}
static_assert(kStripes == size_t(1) << (64 - 55));

namespace {
Stripe& stripeOf(const void* slot) { return gStripes[stripeIndex(slot)]; }
}  // namespace

void lockSlot(const void* slot) noexcept {
  Stripe& s = stripeOf(slot);
  for (unsigned spins = 0;;) {
    if (!s.held.exchange(true, std::memory_order_acquire)) return;
    while (s.held.load(std::memory_order_relaxed)) {
      // The holder only loads, stores and counts; if it is still holding, it was preempted.
      if (++spins < 64) {
        __builtin_ia32_pause();
      } else {
        std::this_thread::yield();
      }
    }
  }
}

void unlockSlot(const void* slot) noexcept { stripeOf(slot).held.store(false, std::memory_order_release); }

}  // namespace detail

SlotLocks::SlotLocks(const void* a, const void* b) : first_(a), second_(b) {
  size_t sa = detail::stripeIndex(a), sb = detail::stripeIndex(b);
  if (sa == sb) {
    second_ = nullptr;
  } else if (sb < sa) {
    std::swap(first_, second_);
  }
  detail::lockSlot(first_);
  if (second_) detail::lockSlot(second_);
}

SlotLocks::~SlotLocks() {
  if (second_) detail::unlockSlot(second_);
  detail::unlockSlot(first_);
}

namespace {
thread_local bool tCounted = false;
}

void addScriptThread() { detail::gScriptThreads.fetch_add(1, std::memory_order_acq_rel); }
void dropScriptThread() { detail::gScriptThreads.fetch_sub(1, std::memory_order_acq_rel); }

ScriptThread::ScriptThread() : counted_(!tCounted) {
  if (counted_) {
    tCounted = true;
    addScriptThread();
  }
}

ScriptThread::ScriptThread(TakeOver) : counted_(true) {
  if (tCounted) {
    // Already counted on this thread: give back the count taken for it.
    counted_ = false;
    dropScriptThread();
    return;
  }
  tCounted = true;
}

ScriptThread::~ScriptThread() {
  if (!counted_) return;
  tCounted = false;
  dropScriptThread();
}

}  // namespace govalue
