// This file implements address-keyed semaphores and wait groups over goroutine parking.
#include "gointerp/stdlib/sema.h"

#include <algorithm>
#include <atomic>
#include <chrono>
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

// A goroutine waiting for a unit; it lives on the waiting goroutine's stack.
struct Waiter {
  vm::Goroutine* g;
  std::chrono::steady_clock::time_point since;
  bool handedOver = false;  // the releaser gave its unit to this waiter
};

// A waiter that has waited this long is given the next unit outright, as Go's mutex
// does in its starvation mode; until then a running goroutine may take a released unit first.
constexpr auto kStarving = std::chrono::milliseconds(1);

struct State {
  std::mutex mu;
  int64_t units = 0;
  int64_t counter = 0;  // wait groups
  std::deque<Waiter*> waiters;
  std::deque<Waiter*> groupWaiters;
  bool waking = false;  // a woken waiter is on its way: releases need not wake another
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

// Parks w's goroutine in the queue (at the front when it lost a unit it was woken for)
// until woken; on a stop, leaves the queue and ends the goroutine.
void parkWaiter(std::deque<Waiter*>& queue, Waiter& w, bool first, std::unique_lock<std::mutex>& lock) {
  w.g->prepareToPark();
  if (first) {
    queue.push_front(&w);
  } else {
    queue.push_back(&w);
  }
  lock.unlock();
  bool woken = w.g->park(true);
  lock.lock();
  if (!woken) {
    auto it = std::find(queue.begin(), queue.end(), &w);
    if (it != queue.end()) queue.erase(it);
    lock.unlock();
    w.g->throwStopped();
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
  // A woken waiter competes with running goroutines for the released unit: handing
  // every unit to a sleeping thread would make each release wait for a wake-up.
  Waiter w{g, std::chrono::steady_clock::now()};
  for (bool retry = false;; retry = true) {
    parkWaiter(s.waiters, w, retry, lock);
    if (w.handedOver) return;
    s.waking = false;
    if (s.units > 0) {
      --s.units;
      // Units released while this waiter was on its way go on to the next one.
      if (s.units > 0 && !s.waiters.empty()) {
        Waiter* next = s.waiters.front();
        s.waiters.pop_front();
        s.waking = true;
        next->g->unpark();
      }
      return;
    }
  }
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
    Waiter* w = s.waiters.front();
    if (std::chrono::steady_clock::now() - w->since >= kStarving) {
      s.waiters.pop_front();
      w->handedOver = true;
      w->g->unpark();
      return;
    }
    ++s.units;
    if (!s.waking) {
      s.waiters.pop_front();
      s.waking = true;
      w->g->unpark();
    }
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
    for (Waiter* w : s.groupWaiters) w->g->unpark();
    s.groupWaiters.clear();
  }
}

void groupWait(govalue::Word* word) {
  State& s = stateOf(word, 0);
  std::unique_lock<std::mutex> lock(s.mu);
  if (s.counter == 0) return;
  vm::Goroutine* g = vm::Goroutine::current();
  if (!g) bind::panicText("sync: blocking outside a goroutine");
  Waiter w{g, std::chrono::steady_clock::now()};
  parkWaiter(s.groupWaiters, w, false, lock);
}

}  // namespace gointerp::stdlib::sema
