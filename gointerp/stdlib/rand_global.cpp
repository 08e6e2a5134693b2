// This file implements math/rand's natives: seeding Go's generator in a Go register, and the global source with its lock.
#include "gointerp/stdlib/rand_global.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <random>

#include "gointerp/stdlib/rand_rng.h"
#include "govalue/memory.h"
#include "govalue/methods.h"
#include "govalue/value.h"

namespace gointerp::stdlib {

namespace {

using govalue::Value;

constexpr uint64_t kMask63 = (uint64_t(1) << 63) - 1;

// splitmix64: the global values until the program calls Seed, randomly seeded so
// that unseeded runs differ.
class SplitMix {
 public:
  SplitMix() {
    std::random_device rd;
    state_ = (uint64_t(rd()) << 32) ^ rd() ^ uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
  }
  uint64_t next() {
    uint64_t z = (state_ += 0x9e3779b97f4a7c15);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
    z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
    return z ^ (z >> 31);
  }

 private:
  uint64_t state_;
};

// The source behind the package-level functions, shared by the program's goroutines.
// The bytes Read keeps over between calls belong to it too, so that Read and Seed
// change them under the same lock as the values.
class GlobalSource {
 public:
  uint64_t uint64() {
    std::lock_guard<std::mutex> lock(mu_);
    return nextLocked();
  }

  // Seed switches to Go's generator, so a seeded program gets Go's sequence.
  void seed(int64_t seed) {
    std::lock_guard<std::mutex> lock(mu_);
    if (rng_) {
      rng_->seed(seed);
    } else {
      rng_.emplace(seed);
    }
    readPos_ = 0;
  }

  // Fills p as Rand.Read does: seven bytes from each 63-bit value, low byte first.
  void read(govalue::SliceObj& p, int64_t n) {
    std::lock_guard<std::mutex> lock(mu_);
    for (int64_t i = 0; i < n; ++i) {
      if (readPos_ == 0) {
        readVal_ = int64_t(nextLocked() & kMask63);
        readPos_ = 7;
      }
      p.at(i)->u = uint8_t(readVal_);
      readVal_ >>= 8;
      --readPos_;
    }
  }

 private:
  uint64_t nextLocked() { return rng_ ? rng_->next() : random_.next(); }

  std::mutex mu_;
  std::optional<GoRng> rng_;  // set by Seed
  SplitMix random_;
  int64_t readVal_ = 0;
  int readPos_ = 0;
};

}  // namespace

void randNatives(bind::Registry& r) {
  // seedVec fills a generator's register (a *[607]int64) as Go's Seed does.
  r.fn("seedVec", [](const Value& vec, int64_t seed) {
    if (!vec.object()) govalue::panicRuntime("invalid memory address or nil pointer dereference");
    govalue::Word* w = govalue::pointerTarget(vec.object());
    std::array<int64_t, GoRng::kLen> words{};
    GoRng::seedRegister(words, seed);
    for (size_t i = 0; i < words.size(); ++i) w[i].i = words[i];
  });

  auto global = std::make_shared<GlobalSource>();
  r.fn("globalInt63", [global] { return int64_t(global->uint64() & kMask63); });
  r.fn("globalUint64", [global] { return global->uint64(); });
  r.fn("globalSeed", [global](int64_t seed) { global->seed(seed); });
  r.fn("globalRead", [global](const Value& p) {
    int64_t n = p.len();
    if (n > 0) global->read(*p.sliceObj(), n);
    return n;
  });
}

}  // namespace gointerp::stdlib
