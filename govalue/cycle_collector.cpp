// This file implements the tracking of container objects and the trial-deletion cycle collection.
#include "govalue/cycle_collector.h"

#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

#include "govalue/biased_counts.h"
#include "govalue/type.h"

namespace govalue {

namespace {
constexpr uint8_t kCyclesWorking = 1, kCyclesNo = Type::kCyclesNo, kCyclesYes = Type::kCyclesYes;
}

bool Type::computeMayFormCycles() const {
  // A type met again while it is being worked out refers to itself: it can close a cycle.
  if (cycles_.load(std::memory_order_relaxed) == kCyclesWorking) return true;
  cycles_.store(kCyclesWorking, std::memory_order_relaxed);
  const Type* u = underlying();
  bool yes = false;
  switch (u->kind()) {
    case Kind::Interface:
    case Kind::Func:
    case Kind::Pointer:  // even *int: it may point into a record that can refer back
      yes = true;
      break;
    case Kind::Struct:
      if (isNative() || u->isNative()) break;
      for (const Field& f : u->fields()) yes = yes || (f.type && f.type->mayFormCycles());
      break;
    case Kind::Array:
    case Kind::Slice:
      yes = u->elem() && u->elem()->mayFormCycles();
      break;
    case Kind::Map:
      yes = u->key()->mayFormCycles() || u->elem()->mayFormCycles();
      break;
    default:  // numbers, strings; channels are never looked into, so no cycle runs through one
      break;
  }
  cycles_.store(yes ? kCyclesYes : kCyclesNo, std::memory_order_relaxed);
  return yes;
}

namespace gc {

namespace detail {
std::atomic<bool> gDue{false};
}

namespace {

// A collection is due once this many tracked objects were made since the last one,
// or twice as many as survived it, whichever is more: each collection looks at every
// tracked object, so its work stays in proportion to the allocation.
constexpr size_t kMinThreshold = 100'000;
// Stands for "held from outside" while counts are worked out, far above any count.
constexpr int64_t kHeldOutside = int64_t(1) << 40;
constexpr int64_t kReachable = INT64_MAX;

struct Entry {
  Object* obj;
  int64_t refs;  // scratch for a collection
};

struct alignas(64) Shard {
  std::atomic<bool> held{false};
  std::vector<Entry> entries;
  size_t made = 0;  // tracked since the last collection
  size_t peak = 0;

  void lock() {
    for (unsigned spins = 0; held.exchange(true, std::memory_order_acquire);) {
      while (held.load(std::memory_order_relaxed)) {
        if (++spins < 64) {
          __builtin_ia32_pause();
        } else {
          std::this_thread::yield();
        }
      }
    }
  }
  void unlock() { held.store(false, std::memory_order_release); }
};

// A shard's number + 1 fits the four bits the object header keeps for it.
constexpr size_t kShards = 15;
Shard gShards[kShards];
std::atomic<size_t> gThreshold{kMinThreshold};
std::atomic<size_t> gCollections{0};
std::atomic<size_t> gFreed{0};
std::atomic<unsigned> gNextShard{0};

// Each thread adds to a shard of its own (shared round-robin when there are many threads).
size_t myShard() {
  thread_local size_t shard = gNextShard.fetch_add(1, std::memory_order_relaxed) % kShards;
  return shard;
}

Entry& entryOf(const Object* o) {
  Object* m = const_cast<Object*>(o);
  return gShards[m->gcShard() - 1].entries[*m->gcIndexSlot()];
}

// The references of every tracked object minus those from other tracked objects.
void subtractInnerReferences() {
  for (Shard& s : gShards) {
    for (Entry& e : s.entries) {
      uint32_t n = e.obj->refCount();
      // A new object nobody holds yet belongs to code that is still building it.
      e.refs = n == 0 ? kHeldOutside : int64_t(n);
    }
  }
  GcVisitor dec{[](void*, const Object* child) { --entryOf(child).refs; }, nullptr};
  for (Shard& s : gShards) {
    for (Entry& e : s.entries) e.obj->gcVisitChildren(dec);
  }
}

// Marks what objects held from outside reach; without recursion.
void markReachable() {
  std::vector<Object*> work;
  GcVisitor mark{[](void* ctx, const Object* child) {
                   Entry& e = entryOf(child);
                   if (e.refs == kReachable) return;
                   e.refs = kReachable;
                   static_cast<std::vector<Object*>*>(ctx)->push_back(e.obj);
                 },
                 &work};
  for (Shard& s : gShards) {
    for (Entry& e : s.entries) {
      if (e.refs <= 0 || e.refs == kReachable) continue;
      e.refs = kReachable;
      work.push_back(e.obj);
      while (!work.empty()) {
        Object* o = work.back();
        work.pop_back();
        o->gcVisitChildren(mark);
      }
    }
  }
}

}  // namespace

void track(Object* o) {
  uint32_t* index = o->gcIndexSlot();
  if (!index) return;
  const size_t id = myShard();
  Shard& s = gShards[id];
  s.lock();
  *index = uint32_t(s.entries.size());
  try {
    s.entries.push_back(Entry{o, 0});
  } catch (...) {
    s.unlock();
    throw;
  }
  o->setGcShard(uint8_t(id + 1));
  s.peak = std::max(s.peak, s.entries.size());
  const bool due = ++s.made >= gThreshold.load(std::memory_order_relaxed);
  s.unlock();
  if (due) detail::gDue.store(true, std::memory_order_relaxed);
}

void untrack(Object* o) noexcept {
  Shard& s = gShards[o->gcShard() - 1];
  uint32_t* index = o->gcIndexSlot();
  s.lock();
  const uint32_t i = *index;
  if (i + 1 != s.entries.size()) {
    Entry moved = s.entries.back();
    s.entries[i] = moved;
    *moved.obj->gcIndexSlot() = i;
  }
  s.entries.pop_back();
  o->setGcShard(0);
  s.unlock();
}

size_t collect() {
  // Objects other threads gave back are merged first: a queued one counts as held.
  mergeQueuedReleases();
  // One collection at a time, also through its clearing of the garbage.
  static std::mutex running;
  std::lock_guard<std::mutex> one(running);
  std::vector<Object*> garbage;
  for (Shard& s : gShards) s.lock();
  try {
    subtractInnerReferences();
    markReachable();
    for (Shard& s : gShards) {
      for (Entry& e : s.entries) {
        if (e.refs != kReachable) garbage.push_back(e.obj);
      }
    }
  } catch (...) {
    // Out of memory for the work lists: nothing was changed; try again later.
    garbage.clear();
  }
  // The garbage leaves the lists here, in one pass, instead of one by one as it is freed.
  size_t alive = 0;
  for (Shard& s : gShards) {
    if (!garbage.empty()) {
      size_t kept = 0;
      for (Entry& e : s.entries) {
        if (e.refs == kReachable) {
          *e.obj->gcIndexSlot() = uint32_t(kept);
          s.entries[kept++] = e;
        } else {
          e.obj->setGcShard(0);
        }
      }
      s.entries.resize(kept);
      // Give back the room a large drop left unused.
      if (s.entries.capacity() > 4 * kept + 4096) {
        try {
          s.entries.shrink_to_fit();
        } catch (...) {
        }
      }
    }
    alive += s.entries.size();
    s.made = 0;
  }
  gThreshold.store(std::max(kMinThreshold, 2 * alive), std::memory_order_relaxed);
  // Held by the collection while their references are dropped, so that none is
  // destroyed while another still points at it.
  for (Object* o : garbage) o->retain();
  detail::gDue.store(false, std::memory_order_relaxed);
  for (Shard& s : gShards) s.unlock();

  for (Object* o : garbage) o->gcClearChildren();
  for (Object* o : garbage) o->release();
  gCollections.fetch_add(1, std::memory_order_relaxed);
  gFreed.fetch_add(garbage.size(), std::memory_order_relaxed);
  return garbage.size();
}

bool anyNew() {
  bool any = false;
  for (Shard& s : gShards) {
    s.lock();
    any = any || s.made > 0;
    s.unlock();
  }
  return any;
}

Stats stats() {
  Stats st{0, 0, gCollections.load(), gFreed.load()};
  for (Shard& s : gShards) {
    s.lock();
    st.tracked += s.entries.size();
    st.peakTracked += s.peak;
    s.unlock();
  }
  return st;
}

void resetPeak() {
  for (Shard& s : gShards) {
    s.lock();
    s.peak = s.entries.size();
    s.unlock();
  }
}

}  // namespace gc
}  // namespace govalue
