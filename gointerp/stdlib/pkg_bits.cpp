// This file implements package math/bits: counting natives, the rest in Go.
#include <bit>

#include "gointerp/stdlib/packages_list.h"

namespace gointerp::stdlib {

namespace {

void bitsNatives(bind::Registry& r) {
  // countl_zero is defined for zero and gives 64, so no special case is needed.
  r.fn("LeadingZeros64", [](uint64_t x) { return int64_t(std::countl_zero(x)); });
  r.fn("TrailingZeros64", [](uint64_t x) { return int64_t(std::countr_zero(x)); });
  r.fn("OnesCount64", [](uint64_t x) { return int64_t(std::popcount(x)); });
  r.fn("Reverse64", [](uint64_t x) {
    uint64_t y = 0;
    // Bits leave x at its low end and enter y at its low end, so the first one out finishes at bit
    // 63: x = 1 gives 1 << 63.
    for (int i = 0; i < 64; ++i, x >>= 1) y = (y << 1) | (x & 1);
    return y;
  });
  r.fn("ReverseBytes64", [](uint64_t x) { return __builtin_bswap64(x); });
  r.fn("Mul64", [](uint64_t x, uint64_t y) {
    unsigned __int128 p = (unsigned __int128)x * y;
    return std::tuple<uint64_t, uint64_t>{uint64_t(p >> 64), uint64_t(p)};
  });
  // Needs y > hi: that rules out a zero divisor and keeps the quotient within 64 bits.
  r.fn("div64", [](uint64_t hi, uint64_t lo, uint64_t y) {
    unsigned __int128 n = ((unsigned __int128)hi << 64) | lo;
    return std::tuple<uint64_t, uint64_t>{uint64_t(n / y), uint64_t(n % y)};
  });
}

}  // namespace

PackageSource bitsPackage() { return embeddedPackage("math/bits", bitsNatives); }

}  // namespace gointerp::stdlib
