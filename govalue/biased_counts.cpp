// This file implements biased reference counts: the counting slow paths, owner
// indices, and the queues through which other threads hand objects back to
// their owner for merging.
#include "govalue/biased_counts.h"

#include <array>
#include <atomic>
#include <mutex>
#include <vector>

#include "govalue/object.h"

namespace govalue {

namespace detail {
thread_local constinit uint8_t tOwnerIndex = kNoOwner;
QueuePending gQueuePending[256];
}  // namespace detail

// Index 0 marks merged objects and kNoOwner threads without one: 1..254 are handed out.
constexpr unsigned kIndices = 254;

namespace {

// The objects other threads let go of for one owner index.
struct alignas(64) OwnerQueue {
  std::mutex mu;
  bool held = false;  // a thread holds the index
  std::vector<const Object*> items;
};
// Never destroyed: a thread still running at exit gives its index back through them.
std::array<OwnerQueue, kIndices + 1>& queues() {
  static auto* all = new std::array<OwnerQueue, kIndices + 1>();
  return *all;
}

std::atomic<bool>& pendingFor(uint8_t index) { return detail::gQueuePending[index].set; }

// Indices given back (reused last first, so a thread that takes one again soon
// finds the objects it made still its own), and the next never used.
std::mutex gIndicesMu;
std::array<uint8_t, kIndices> gReturned;
unsigned gReturnedCount = 0;
unsigned gNextFresh = 1;

// Set while this thread merges its queue: frees during the merge do not start another.
thread_local bool tMerging = false;

}  // namespace

struct BiasedCounts {
  // Merges the owner's count of o into the shared one, for the owner or in place
  // of an owner that is gone. The queue held one reference (the one let go of),
  // which goes here. True when that was the last: o is then to be destroyed.
  static bool mergeQueued(const Object* o) noexcept {
    const int32_t biased = o->biased_;
    o->biased_ = 0;
    // No owner from here on; set first, since once merged the last holder may free it at once.
    o->owner_.store(0, std::memory_order_release);
    int32_t s = o->shared_.load(std::memory_order_relaxed);
    int32_t n;
    do {
      n = (s >> Object::kFlagBits) + biased - 1;
    } while (!o->shared_.compare_exchange_weak(s, (n << Object::kFlagBits) | Object::kMerged,
                                               std::memory_order_acq_rel, std::memory_order_relaxed));
    return n == 0;
  }

  static void destroy(const Object* o) noexcept { Object::destroy(o); }

  static uint8_t owner(const Object* o) noexcept { return o->owner_.load(std::memory_order_acquire); }
};

namespace {

// Merges what waits in q; with close, also marks the index free of a holder once
// the queue is empty (under the queue's lock, so a late arrival is merged by its sender).
void mergeQueue(uint8_t index, bool close) noexcept {
  OwnerQueue& q = queues()[index];
  const bool nested = tMerging;
  tMerging = true;
  std::vector<const Object*> items;
  for (;;) {
    {
      std::lock_guard lock(q.mu);
      items.swap(q.items);
      pendingFor(index).store(false, std::memory_order_relaxed);
      if (items.empty() && close) q.held = false;
    }
    if (items.empty()) break;
    for (const Object* o : items)
      if (BiasedCounts::mergeQueued(o)) BiasedCounts::destroy(o);
    items.clear();
  }
  tMerging = nested;
}

// o's last shared reference went while its owner may still count it: the owner
// merges. (Index 0, an owner that just let go of its last reference, is never held.)
void queueForOwner(const Object* o) noexcept {
  const uint8_t index = BiasedCounts::owner(o);
  OwnerQueue& q = queues()[index];
  std::unique_lock lock(q.mu);
  if (q.held) {
    try {
      q.items.push_back(o);
      pendingFor(index).store(true, std::memory_order_relaxed);
    } catch (...) {
      // Out of memory for the queue: the object is kept rather than risked.
    }
    return;
  }
  // Nobody holds the index, so nobody counts plainly on o: merge here. The lock
  // keeps the index from being taken again until the merge is done.
  const bool last = BiasedCounts::mergeQueued(o);
  lock.unlock();
  if (last) BiasedCounts::destroy(o);
}

}  // namespace

void Object::retainPastBiased() const noexcept {
  // The owner's count would wrap: this reference is counted as shared instead.
  biased_ = UINT16_MAX;
  shared_.fetch_add(kOne, std::memory_order_relaxed);
}

void Object::retainShared() const noexcept { shared_.fetch_add(kOne, std::memory_order_relaxed); }

void Object::releaseLastBiased() const noexcept {
  int32_t s = shared_.load(std::memory_order_acquire);
  if (s == 0) {
    destroy(this);
    return;
  }
  // The queue holds a reference: the merge happens when the queue is taken.
  if (s & kQueued) return;
  // Other threads hold references and count on alone from now on. No owner
  // from here on; set first, since once merged the last holder may free it at
  // once. (A thread that queues it meanwhile finds no owner and merges it itself.)
  owner_.store(0, std::memory_order_release);
  while (!shared_.compare_exchange_weak(s, s | kMerged, std::memory_order_acq_rel, std::memory_order_acquire))
    if (s & kQueued) return;
}

void Object::releaseShared() const noexcept {
  int32_t s = shared_.load(std::memory_order_relaxed);
  int32_t n;
  bool queue;
  do {
    // Neither merged nor queued, with at most this reference shared: the owner
    // may hold the rest (or none), which only it can tell.
    queue = (s & (kMerged | kQueued)) == 0 && s <= kOne;
    n = queue ? (s | kQueued) : s - kOne;
  } while (!shared_.compare_exchange_weak(s, n, std::memory_order_acq_rel, std::memory_order_relaxed));
  if (queue) {
    queueForOwner(this);
  } else if (n == kMerged) {
    destroy(this);
  }
}

// The caller holds a reference, so the object outlives this even once others count it.
void Object::shareOwned() const noexcept {
  int32_t s = shared_.load(std::memory_order_relaxed);
  const int32_t biased = biased_;
  do {
    // A queued object is merged when its queue is taken.
    if (s & kQueued) return;
  } while (!shared_.compare_exchange_weak(s, (s + biased * kOne) | kMerged, std::memory_order_acq_rel,
                                          std::memory_order_relaxed));
  biased_ = 0;
  owner_.store(0, std::memory_order_relaxed);
}

namespace detail {

bool claimOwnerIndex() noexcept {
  if (tOwnerIndex != kNoOwner) return false;
  uint8_t index = 0;
  {
    std::lock_guard lock(gIndicesMu);
    if (gReturnedCount > 0) {
      index = gReturned[--gReturnedCount];
    } else if (gNextFresh <= kIndices) {
      index = uint8_t(gNextFresh++);
    }
  }
  if (index == 0) return false;
  {
    std::lock_guard lock(queues()[index].mu);
    queues()[index].held = true;
  }
  tOwnerIndex = index;
  return true;
}

void returnOwnerIndex() noexcept {
  const uint8_t index = tOwnerIndex;
  if (index == kNoOwner) return;
  mergeQueue(index, true);
  tOwnerIndex = kNoOwner;
  std::lock_guard lock(gIndicesMu);
  gReturned[gReturnedCount++] = index;
}

}  // namespace detail

void detail::mergeOwnQueue() noexcept {
  if (!tMerging) mergeQueue(detail::tOwnerIndex, false);
}

}  // namespace govalue
