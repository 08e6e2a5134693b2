// This file implements the natives of package hash/maphash: a seeded 64-bit hash and random seeds.
#include <cstring>
#include <random>

#include "gointerp/stdlib/packages_list.h"

namespace gointerp::stdlib {

namespace {

// The 128-bit product folded to 64 bits: the mixing step of the wyhash family.
uint64_t mix(uint64_t a, uint64_t b) {
  __uint128_t r = static_cast<__uint128_t>(a) * b;
  return static_cast<uint64_t>(r) ^ static_cast<uint64_t>(r >> 64);
}

uint64_t hash(std::string_view s, uint64_t seed) {
  if (s.empty()) return seed;
  constexpr uint64_t k0 = 0xa0761d6478bd642full, k1 = 0xe7037ed1a0b428dbull, k2 = 0x8ebc6af09c88c6e3ull,
                     k3 = 0x589965cc75374cc3ull;
  uint64_t h = seed ^ k0;
  const char* p = s.data();
  size_t n = s.size();
  uint64_t w[2];
  for (; n > 16; p += 16, n -= 16) {
    std::memcpy(w, p, 16);
    h = mix(w[0] ^ k1, w[1] ^ h);
  }
  w[0] = w[1] = 0;
  std::memcpy(w, p, n);
  h = mix(w[0] ^ k1, w[1] ^ h);
  return mix(h ^ k2, uint64_t(s.size()) ^ k3);
}

void natives(bind::Registry& r) {
  r.fn("randomSeed", [] {
    static thread_local std::mt19937_64 rng{std::random_device{}() ^ (uint64_t(std::random_device{}()) << 32)};
    return rng();
  });
  r.fn("hashBytes", [](bind::Bytes b, uint64_t seed) { return hash(b.data, seed); });
  r.fn("hashString", [](std::string_view s, uint64_t seed) { return hash(s, seed); });
}

}  // namespace

PackageSource maphashPackage() { return embeddedPackage("hash/maphash", natives); }

}  // namespace gointerp::stdlib
