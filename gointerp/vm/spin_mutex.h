// A mutex for short critical sections: spins briefly, then sleeps on a futex.
#pragma once

#include <linux/futex.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <climits>

namespace gointerp::vm {

// One pause of a spin loop: lets the sibling hyperthread run and saves power.
inline void spinPause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

// Whether this process may run on more than one processor: with one, a spinning
// thread only keeps the thread it waits for from running.
inline bool multiprocessor() {
  static const bool many = [] {
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof(set), &set) != 0 || CPU_COUNT(&set) > 1;
  }();
  return many;
}

// Channel operations hold their lock for a few dozen instructions, so a thread
// that finds it taken usually gets it by waiting a moment; going to sleep at
// once (as std::mutex does) turns every collision into two system calls and a
// context switch. States: 0 free, 1 held, 2 held with sleepers.
class SpinMutex {
 public:
  SpinMutex() = default;
  SpinMutex(const SpinMutex&) = delete;
  SpinMutex& operator=(const SpinMutex&) = delete;

  void lock() {
    int expected = 0;
    if (state_.compare_exchange_strong(expected, 1, std::memory_order_acquire, std::memory_order_relaxed)) return;
    lockSlow();
  }

  bool try_lock() {
    int expected = 0;
    return state_.compare_exchange_strong(expected, 1, std::memory_order_acquire, std::memory_order_relaxed);
  }

  void unlock() {
    if (state_.exchange(0, std::memory_order_release) == 2) wake();
  }

 private:
  static constexpr int kSpins = 1000;
  static constexpr int kMaxBackoff = 32;
  // More spinners than this only fight over the lock's cache line: the rest sleep.
  static constexpr int kMaxSpinners = 4;

  void lockSlow() {
    // Waiting longer between looks after each miss keeps a crowd of spinners
    // from fighting over the lock's cache line.
    if (multiprocessor() && spinners_.load(std::memory_order_relaxed) < kMaxSpinners) {
      spinners_.fetch_add(1, std::memory_order_relaxed);
      int backoff = 1;
      for (int i = 0; i < kSpins; i += backoff) {
        for (int k = 0; k < backoff; ++k) spinPause();
        if (backoff < kMaxBackoff) backoff *= 2;
        // Taking the lock as plainly held while others sleep is fine: the sleeper
        // its last holder woke marks it as wanted again before sleeping.
        if (state_.load(std::memory_order_relaxed) == 0) {
          int expected = 0;
          if (state_.compare_exchange_weak(expected, 1, std::memory_order_acquire, std::memory_order_relaxed)) {
            spinners_.fetch_sub(1, std::memory_order_relaxed);
            return;
          }
        }
      }
      spinners_.fetch_sub(1, std::memory_order_relaxed);
    }
    // Marking the lock as wanted makes the holder's unlock wake a sleeper.
    while (state_.exchange(2, std::memory_order_acquire) != 0) sleepWhile(2);
  }

  void sleepWhile(int value) {
    syscall(SYS_futex, reinterpret_cast<int*>(&state_), FUTEX_WAIT_PRIVATE, value, nullptr, nullptr, 0);
  }
  void wake() { syscall(SYS_futex, reinterpret_cast<int*>(&state_), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0); }

  // The spinners' count on a line of its own: they come and go while the lock
  // is held, and would otherwise take the line from under the holder.
  alignas(64) std::atomic<int> spinners_{0};
  alignas(64) std::atomic<int> state_{0};
  static_assert(sizeof(std::atomic<int>) == sizeof(int));
};

}  // namespace gointerp::vm
