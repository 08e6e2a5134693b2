// This file implements the adaptive spinning of goroutines that wait for a wake-up.
#include "gointerp/vm/spin_wait.h"

#include <sched.h>

#include <algorithm>

#include "gointerp/vm/spin_mutex.h"

namespace gointerp::vm {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kMaxCredit = 4;
// Threads without credit still spin now and then, so that one whose partners
// have become quick learns it again.
constexpr unsigned kProbeEvery = 64;

thread_local int tCredit = 1;
thread_local unsigned tProbes = 0;
std::atomic<int> gSpinners{0};

// An eighth of the processors: only the next few waits to be served gain from
// spinning (a partner served while asleep costs a wake-up, not a hand-off), and
// the processors spinners leave free run the goroutines they wait for.
int spinnerLimit() {
  static const int limit = [] {
    cpu_set_t set;
    CPU_ZERO(&set);
    int n = sched_getaffinity(0, sizeof(set), &set) == 0 ? CPU_COUNT(&set) : 2;
    return std::max(1, n / 8);
  }();
  return limit;
}

void learn(bool quick) { tCredit = quick ? std::min(tCredit + 1, kMaxCredit) : std::max(tCredit - 1, 0); }

}  // namespace

SpinWait::SpinWait() : start_(Clock::now()) {}

bool SpinWait::spin(const std::atomic<uint32_t>& word, uint32_t armed, const std::atomic<int>& stopFlag) {
  if (!multiprocessor()) return false;
  if (tCredit == 0 && ++tProbes % kProbeEvery != 0) return false;
  if (gSpinners.fetch_add(1, std::memory_order_relaxed) >= spinnerLimit()) {
    gSpinners.fetch_sub(1, std::memory_order_relaxed);
    return false;
  }
  const auto until = start_ + kBudget;
  bool changed = false;
  for (unsigned i = 1;; ++i) {
    if (word.load(std::memory_order_acquire) != armed) {
      changed = true;
      break;
    }
    if (i % 32 == 0 && (stopFlag.load(std::memory_order_relaxed) != 0 || Clock::now() >= until)) break;
    spinPause();
  }
  gSpinners.fetch_sub(1, std::memory_order_relaxed);
  if (changed) learn(true);
  return changed;
}

void SpinWait::sleptAndWoke() { learn(Clock::now() - start_ < kBudget); }

}  // namespace gointerp::vm
