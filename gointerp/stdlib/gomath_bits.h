// Bit-level helpers shared by the ports of Go's math functions.
#pragma once

#include <bit>
#include <cstdint>
#include <limits>

// Go never fuses a multiply and an add on amd64, so neither may the compiler here.
#pragma GCC optimize("fp-contract=off")

namespace gointerp::stdlib::gomath::detail {

constexpr double fromBits(uint64_t b) { return std::bit_cast<double>(b); }
constexpr uint64_t bitsOf(double x) { return std::bit_cast<uint64_t>(x); }

// Go's NaN has this payload; printing shows no difference but we keep its bits.
constexpr double kNaN = fromBits(0x7FF8000000000001);
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kMaxFloat64 = std::numeric_limits<double>::max();

constexpr uint64_t kMask = 0x7FF;
constexpr int kShift = 52;
constexpr int kBias = 1023;
constexpr uint64_t kSignMask = uint64_t(1) << 63;
constexpr uint64_t kFracMask = (uint64_t(1) << kShift) - 1;

constexpr bool isNaN(double x) { return x != x; }
constexpr bool isInf(double x, int sign) { return (sign >= 0 && x > kMaxFloat64) || (sign <= 0 && x < -kMaxFloat64); }
constexpr double abs(double x) { return fromBits(bitsOf(x) & ~kSignMask); }
constexpr double copysign(double f, double sign) {
  return fromBits((bitsOf(f) & ~kSignMask) | (bitsOf(sign) & kSignMask));
}
constexpr bool signbit(double x) { return (bitsOf(x) & kSignMask) != 0; }

// normalize scales a subnormal x into the normal range, returning the scaled value and exponent.
struct Normalized {
  double y;
  int64_t exp;
};
constexpr Normalized normalize(double x) {
  if (abs(x) < 2.2250738585072014e-308) return {x * double(uint64_t(1) << 52), -52};
  return {x, 0};
}

// Go's float-to-int conversion on amd64 (CVTTSD2SQ): truncates; out of range gives the minimum.
inline int64_t toInt(double x) {
  if (!(x > -9223372036854775808.0 && x < 9223372036854775808.0)) return INT64_MIN;
  return int64_t(x);
}

}  // namespace gointerp::stdlib::gomath::detail
