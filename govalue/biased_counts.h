// Owner indices for biased reference counts (object.h).
//
// A thread that runs script code holds an owner index while it does: objects
// it makes are owned by it, and it counts them with plain instructions. Other
// threads count on the object's shared count, atomically. When another thread
// lets go of a reference the owner had counted, it cannot touch the owner's
// count: it puts the object in the owner's queue, and the owner merges the two
// counts (then everyone counts atomically) the next time it frees an object or
// when it gives its index back. An index given back is reused by the next
// thread that takes one, which then owns what the old holder made; objects
// queued for an index nobody holds are merged by the thread that queues them.
//
// Threads without an index (library workers, the IDE's own threads) make
// objects that are merged from the start, so nothing ever waits for them.
#pragma once

#include <atomic>
#include <cstdint>

#include "govalue/object.h"

namespace govalue {

namespace detail {
// Set for an owner index when other threads queued objects for it (slot 0xFF, for
// threads without an index, is never set).
struct alignas(64) QueuePending {
  std::atomic<bool> set{false};
};
extern QueuePending gQueuePending[256];
void mergeOwnQueue() noexcept;

// Takes an owner index for the calling thread; false when it already had one
// (or all are taken: the thread then counts atomically, as before).
bool claimOwnerIndex() noexcept;
// Merges what other threads queued for the calling thread, then gives its index back.
void returnOwnerIndex() noexcept;
}  // namespace detail

// Merges the objects other threads queued for the calling thread (and frees
// those nobody holds any more). Cheap when none wait: called where a thread
// makes or frees objects, and where goroutines hand values over.
inline void mergeQueuedReleases() noexcept {
  if (detail::gQueuePending[detail::tOwnerIndex].set.load(std::memory_order_relaxed)) [[unlikely]]
    detail::mergeOwnQueue();
}

// Holds an owner index for the calling thread for the life of the object
// (nested ones do nothing).
class CountOwner {
 public:
  CountOwner() : claimed_(detail::claimOwnerIndex()) {}
  ~CountOwner() {
    if (claimed_) detail::returnOwnerIndex();
  }
  CountOwner(const CountOwner&) = delete;
  CountOwner& operator=(const CountOwner&) = delete;

 private:
  bool claimed_;
};

// Runs a thread in place of another that waits for it to end (a continuation
// on a larger stack): for the life of the object it counts as the waiting
// thread, whose owner index it uses. Thread start and join order the two.
class StandInCountOwner {
 public:
  // The index to pass, read on the waiting thread.
  static uint8_t current() { return detail::tOwnerIndex; }
  explicit StandInCountOwner(uint8_t index) : saved_(detail::tOwnerIndex) { detail::tOwnerIndex = index; }
  ~StandInCountOwner() { detail::tOwnerIndex = saved_; }
  StandInCountOwner(const StandInCountOwner&) = delete;
  StandInCountOwner& operator=(const StandInCountOwner&) = delete;

 private:
  uint8_t saved_;
};

}  // namespace govalue
