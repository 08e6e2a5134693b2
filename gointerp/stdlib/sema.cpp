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

std::mutex gTableMu;

// The state lives in a table under an id stored in the value's first word (0 until first use),
// so that a value's state never passes to another value at a reused address.
State& stateOf(const govalue::Value& ptr, int64_t initial) {
  if (!ptr.object()) govalue::panicRuntime("invalid memory address or nil pointer dereference");
  govalue::Word* w = govalue::pointerTarget(ptr.object());
  static std::deque<State> table;
  static std::atomic<int64_t> nextId{0};
  std::atomic_ref<int64_t> id(w->i);
  int64_t cur = id.load();
  std::lock_guard<std::mutex> lock(gTableMu);
  cur = id.load();
  if (cur <= 0 || cur > int64_t(table.size())) {
    table.emplace_back();
    table.back().units = initial;
    cur = ++nextId;
    id.store(cur);
  }
  return table[size_t(cur - 1)];
}

// Parks g until woken; on a stop, leaves the queue and ends the goroutine.
void parkIn(State& s, std::deque<vm::Goroutine*>& queue, vm::Goroutine& g, std::unique_lock<std::mutex>& lock) {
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

void acquire(const govalue::Value& ptr, int64_t initial) {
  State& s = stateOf(ptr, initial);
  std::unique_lock<std::mutex> lock(s.mu);
  if (s.units > 0) {
    --s.units;
    return;
  }
  vm::Goroutine* g = vm::Goroutine::current();
  if (!g) bind::panicText("sync: blocking outside a goroutine");
  // The releaser hands its unit straight to the woken waiter.
  parkIn(s, s.waiters, *g, lock);
}

bool tryAcquire(const govalue::Value& ptr, int64_t initial) {
  State& s = stateOf(ptr, initial);
  std::lock_guard<std::mutex> lock(s.mu);
  if (s.units <= 0) return false;
  --s.units;
  return true;
}

void release(const govalue::Value& ptr, int64_t initial) {
  State& s = stateOf(ptr, initial);
  std::lock_guard<std::mutex> lock(s.mu);
  if (!s.waiters.empty()) {
    vm::Goroutine* g = s.waiters.front();
    s.waiters.pop_front();
    g->unpark();
    return;
  }
  ++s.units;
}

void groupAdd(const govalue::Value& ptr, int64_t delta) {
  State& s = stateOf(ptr, 0);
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

void groupWait(const govalue::Value& ptr) {
  State& s = stateOf(ptr, 0);
  std::unique_lock<std::mutex> lock(s.mu);
  if (s.counter == 0) return;
  vm::Goroutine* g = vm::Goroutine::current();
  if (!g) bind::panicText("sync: blocking outside a goroutine");
  parkIn(s, s.groupWaiters, *g, lock);
}

}  // namespace gointerp::stdlib::sema
