// This file implements the destruction of objects through a per-thread work list.
#include "govalue/object.h"

#include <cstdlib>
#include <new>

#include "govalue/biased_counts.h"
#include "govalue/cycle_collector.h"

namespace govalue {

namespace {

// Objects waiting to be deleted by the outermost destroy() of this thread. Plain
// data, so that it stays usable while other thread-locals release objects at
// thread exit; the buffer is given back whenever a drain ends with a large one,
// and at thread exit by PendingOwner (after which deletions happen in place).
struct PendingDeletes {
  const Object** items;
  size_t size;
  size_t capacity;
  bool draining;
  bool closed;
};
thread_local PendingDeletes tPending{nullptr, 0, 0, false, false};

struct PendingOwner {
  ~PendingOwner() {
    std::free(tPending.items);
    tPending.items = nullptr;
    tPending.capacity = tPending.size = 0;
    tPending.closed = true;
  }
};
thread_local PendingOwner tPendingOwner;

constexpr size_t kKeptCapacity = 4096;

bool push(PendingDeletes& q, const Object* o) noexcept {
  if (q.size == q.capacity) {
    if (q.closed) return false;
    if (!q.items) (void)&tPendingOwner;  // registers the buffer's release at thread exit
    size_t n = q.capacity ? q.capacity * 2 : 64;
    auto* bigger = static_cast<const Object**>(std::realloc(q.items, n * sizeof(const Object*)));
    if (!bigger) return false;
    q.items = bigger;
    q.capacity = n;
  }
  q.items[q.size++] = o;
  return true;
}

// Deletes what the first deletion queued (and what those queue in turn), then
// gives back a large buffer.
__attribute__((noinline)) void drain(PendingDeletes& q) noexcept {
  while (q.size > 0) delete q.items[--q.size];
  if (q.capacity > kKeptCapacity) {
    std::free(q.items);
    q.items = nullptr;
    q.capacity = 0;
  }
}

}  // namespace

void Object::destroy(const Object* o) noexcept {
  // Out of the collector's lists before anything is torn down.
  if (o->gcTracked()) gc::untrack(const_cast<Object*>(o));
  PendingDeletes& q = tPending;
  if (q.draining) {
    // Out of memory for the list: delete in place (recursive, but never lost).
    if (!push(q, o)) delete o;
    return;
  }
  q.draining = true;
  delete o;
  if (q.size > 0) drain(q);
  q.draining = false;
  // A thread that frees objects also takes back those other threads let go of.
  mergeQueuedReleases();
}

}  // namespace govalue
