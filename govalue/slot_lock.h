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
//
// Threads running script code are counted (goroutines, calls of script
// functions from other threads); slots are shared while there are two or more,
// so a kernel whose run has ended goes back to plain reads and writes.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace govalue {

namespace detail {
extern std::atomic<int> gScriptThreads;
void lockSlot(const void* slot) noexcept;
void unlockSlot(const void* slot) noexcept;
size_t stripeIndex(const void* slot) noexcept;
}  // namespace detail

// True while script memory may be reached from two threads. Acquire: a thread
// that sees the others gone also sees everything they wrote.
inline bool slotsShared() { return detail::gScriptThreads.load(std::memory_order_acquire) > 1; }
// Threads running script code now (0 when none was counted).
inline int scriptThreads() { return detail::gScriptThreads.load(std::memory_order_acquire); }

// Counts a thread about to be started for script code, before it starts (so
// that the starting thread sees slots shared from then on); that thread takes
// the count over with ScriptThread(kTakeOver).
void addScriptThread();
// Gives back a count added for a thread that could not be started.
void dropScriptThread();

// Counts the calling thread as running script code for the life of the object.
// Nested on one thread, only the outermost counts.
class ScriptThread {
 public:
  enum TakeOver { kTakeOver };
  ScriptThread();
  // The count was added for this thread by addScriptThread().
  explicit ScriptThread(TakeOver);
  ~ScriptThread();
  // Whether this is the thread's outermost count (not nested in another script call).
  bool outermost() const { return counted_; }
  ScriptThread(const ScriptThread&) = delete;
  ScriptThread& operator=(const ScriptThread&) = delete;

 private:
  bool counted_;
};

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

// Holds the stripe locks of two slots (taken in a fixed order; once when they share one).
class SlotLocks {
 public:
  SlotLocks(const void* a, const void* b);
  ~SlotLocks();
  SlotLocks(const SlotLocks&) = delete;
  SlotLocks& operator=(const SlotLocks&) = delete;

 private:
  const void* first_;
  const void* second_;  // null when both slots share the first's stripe
};

}  // namespace govalue
