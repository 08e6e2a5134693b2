// Bounded, adaptive spinning of a goroutine that waits for a wake-up, before it sleeps in the kernel.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace gointerp::vm {

// A goroutine woken while it sleeps costs its waker a system call and itself a
// context switch and a few microseconds; one woken while it spins costs neither.
// Spinning only pays where the wake-up comes soon (goroutines trading over a
// busy channel or lock), so each thread learns from its recent waits whether to
// spin, and only so many threads spin at once that they leave processors to the
// goroutines they wait for.
class SpinWait {
 public:
  SpinWait();
  SpinWait(const SpinWait&) = delete;
  SpinWait& operator=(const SpinWait&) = delete;

  // Watches word while it holds `armed`, for up to the budget or until a stop;
  // true when it changed. Spins only when recent waits say it is worth it.
  bool spin(const std::atomic<uint32_t>& word, uint32_t armed, const std::atomic<int>& stopFlag);
  // The wait ended after sleeping: a short one tells that spinning would have served.
  void sleptAndWoke();

  static constexpr auto kBudget = std::chrono::microseconds(30);

 private:
  std::chrono::steady_clock::time_point start_;
};

}  // namespace gointerp::vm
