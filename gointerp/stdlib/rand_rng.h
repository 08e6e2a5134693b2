// Go's additive lagged Fibonacci generator (math/rand's rngSource), in C++.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace gointerp::stdlib {

// Seeded with the same value, it gives the very values Go's NewSource gives.
class GoRng {
 public:
  static constexpr int kLen = 607;  // register length
  static constexpr int kTap = 273;  // distance of the second tap

  explicit GoRng(int64_t seed = 1) { this->seed(seed); }

  void seed(int64_t seed);
  // The next 64 bits (Go's Uint64; Int63 is this without the top bit).
  uint64_t next();

  // Fills a register as Go's Seed does; seeds equal modulo 2**31-1 give the same register.
  static void seedRegister(std::span<int64_t, kLen> vec, int64_t seed);

 private:
  int tap_ = 0;
  int feed_ = 0;
  std::array<int64_t, kLen> vec_{};
};

}  // namespace gointerp::stdlib
