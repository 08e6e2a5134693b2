// This file implements address-keyed semaphores and wait groups over goroutine parking.
#include "gointerp/stdlib/sema.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

#include "govalue/memory.h"
#include "govalue/methods.h"
#include "govalue/native.h"
#include "gointerp/bind/values.h"
#include "gointerp/vm/runtime.h"

namespace gointerp::stdlib::sema {

namespace {

struct State {
  std::mutex mu;
  int64_t units = 0;
  int64_t counter = 0;  // wait groups
  std::deque<vm::Goroutine*> waiters;
  std::deque<vm::Goroutine*> groupWaiters;
};

// The state hangs off the semaphore word of the Go value (null until first use): it lives as
// long as the value does, and copies of the value share it.
State& stateOf(govalue::Word* w, int64_t initial) {
  std::atomic_ref<govalue::Object*> slot(w->obj);
  govalue::Object* cur = slot.load(std::memory_order_acquire);
  if (!cur) {
    auto* fresh = new govalue::NativeObj<std::unique_ptr<State>>(std::make_unique<State>());
    fresh->value->units = initial;
    fresh->retain();
    if (slot.compare_exchange_strong(cur, fresh, std::memory_order_acq_rel)) {
      cur = fresh;
    } else {
      fresh->release();
    }
  }
  return *static_cast<govalue::NativeObj<std::unique_ptr<State>>*>(cur)->value;
}

// Parks g until woken; on a stop, leaves the queue and ends the goroutine.
void parkIn(std::deque<vm::Goroutine*>& queue, vm::Goroutine& g, std::unique_lock<std::mutex>& lock) {
  g.prepareToPark();
  queue.push_back(&g);
  lock.unlock();
  bool woken = g.park(true);
  if (!woken) {
    lock.lock();
    auto it = std::find(queue.begin(), queue.end(), &g);
    if (it != queue.end()) queue.erase(it);
    lock.unlock();
    g.throwStopped();
  }
}

}  // namespace

const govalue::Type* semaphoreType() {
  static const govalue::Type* t = govalue::newNativeType(
      "semaphore", "sync", "sync", [](const govalue::Object* a, const govalue::Object* b) { return a == b; },
      [](const govalue::Object* a) { return uint64_t(reinterpret_cast<uintptr_t>(a)); });
  return t;
}

void acquire(govalue::Word* word, int64_t initial) {
  State& s = stateOf(word, initial);
  std::unique_lock<std::mutex> lock(s.mu);
  if (s.units > 0) {
    --s.units;
    return;
  }
  vm::Goroutine* g = vm::Goroutine::current();
  if (!g) bind::panicText("sync: blocking outside a goroutine");
  // The releaser hands its unit straight to the woken waiter.
  parkIn(s.waiters, *g, lock);
}

bool tryAcquire(govalue::Word* word, int64_t initial) {
  State& s = stateOf(word, initial);
  std::lock_guard<std::mutex> lock(s.mu);
  if (s.units <= 0) return false;
  --s.units;
  return true;
}

void release(govalue::Word* word, int64_t initial) {
  State& s = stateOf(word, initial);
  std::lock_guard<std::mutex> lock(s.mu);
  if (!s.waiters.empty()) {
    vm::Goroutine* g = s.waiters.front();
    s.waiters.pop_front();
    g->unpark();
    return;
  }
  ++s.units;
}

void groupAdd(govalue::Word* word, int64_t delta) {
  State& s = stateOf(word, 0);
  std::lock_guard<std::mutex> lock(s.mu);
  s.counter += delta;
  if (s.counter < 0) {
    s.counter = 0;
    bind::panicText("sync: negative WaitGroup counter");
  }
  if (s.counter == 0) {
    for (vm::Goroutine* g : s.groupWaiters) g->unpark();
    s.groupWaiters.clear();
  }
}

void groupWait(govalue::Word* word) {
  State& s = stateOf(word, 0);
  std::unique_lock<std::mutex> lock(s.mu);
  if (s.counter == 0) return;
  vm::Goroutine* g = vm::Goroutine::current();
  if (!g) bind::panicText("sync: blocking outside a goroutine");
  parkIn(s.groupWaiters, *g, lock);
}

}  // namespace gointerp::stdlib::sema
