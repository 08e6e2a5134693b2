// Racing reads and writes of reference slots.
//
// Go lets goroutines race on a variable: a reader may see a stale value, but a
// word-sized read or write is never torn and never corrupts memory. With
// reference counts, a reader that loads a slot's reference while a writer
// replaces it and releases the old one could retain an object that is already
// freed. Once a second thread may run script code, reads that retain a slot's
// reference and writes that replace one hold a lock striped by the slot's
// address, so a writer releases the old reference only after every reader that
// saw it has retained it. A lone goroutine pays one predictable branch.
#pragma once

#include <atomic>
#include <cstdint>

namespace govalue {

namespace detail {
extern std::atomic<bool> gSlotsShared;
void lockSlot(const void* slot) noexcept;
void unlockSlot(const void* slot) noexcept;
}  // namespace detail

// True once script memory may be reached from two threads.
inline bool slotsShared() { return detail::gSlotsShared.load(std::memory_order_relaxed); }
// Call before a second thread may touch script memory (the flag stays set: the
// new thread is started after it, so it sees it too).
void shareSlots();

// Holds the stripe lock of one slot (the first word of a two-word value).
// Keep the locked section to loads, stores and retains: never release or
// allocate under it.
class SlotLock {
 public:
  explicit SlotLock(const void* slot) : slot_(slot) { detail::lockSlot(slot_); }
  ~SlotLock() { detail::unlockSlot(slot_); }
  SlotLock(const SlotLock&) = delete;
  SlotLock& operator=(const SlotLock&) = delete;

 private:
  const void* slot_;
};

}  // namespace govalue
