// Reduction of an angle by multiples of Pi, Go's algorithm from package math/cmplx.
#include <bit>
#include <cmath>
#include <cstdint>

#include "gointerp/stdlib/gocmplx_reduce.h"
#include "gointerp/stdlib/gomath_bits.h"

namespace gointerp::stdlib::gocmplx {

namespace {

// Go's shifts give 0 for counts of 64 or more, where C++'s are undefined.
uint64_t shiftLeft(uint64_t x, unsigned n) { return n >= 64 ? 0 : x << n; }
uint64_t shiftRight(uint64_t x, unsigned n) { return n >= 64 ? 0 : x >> n; }

// The 128-bit product keeps the upper half that a plain 64-bit multiplication drops.
uint64_t mulHigh(uint64_t a, uint64_t b) { return uint64_t((unsigned __int128)a * b >> 64); }

// Binary digits of 1/Pi, for reducing large arguments.
constexpr uint64_t kInversePi[] = {
    0x0000000000000000, 0x517cc1b727220a94, 0xfe13abe8fa9a6ee0, 0x6db14acc9e21c820, 0xff28b1d5ef5de2b0,
    0xdb92371d2126e970, 0x0324977504e8c90e, 0x7f0ef58e5894d39f, 0x74411afa975da242, 0x74ce38135a2fbf20,
    0x9cc8eb1cc1a99cfa, 0x4e422fc5defc941d, 0x8ffc4bffef02cc07, 0xf79788c5ad05368f, 0xb69b3f6793e584db,
    0xa7a31fb34f2ff516, 0xba93dd63f5f2f8bd, 0x9e839cfbc5294975, 0x35fdafd88fc6ae84, 0x2b0198237e3db5d5,
};

}  // namespace

double reducePi(double x) {
  constexpr double kReduceThreshold = 0x1p30;
  constexpr double kPi = 3.14159265358979323846264338327950288;
  if (std::fabs(x) < kReduceThreshold) {
    // Pi in three parts, so that t*PI1 and t*PI2 are exact.
    constexpr double kPi1 = 3.141592502593994;
    constexpr double kPi2 = 1.5099578831723193e-07;
    constexpr double kPi3 = 1.0780605716316238e-14;
    double t = x / kPi;
    // Adding a half before truncating rounds a positive quotient to the nearest integer: for x =
    // 3, 0.955 becomes 1.455, then 1, and the result is 3 - Pi, about -0.142.
    t += 0.5;
    t = double(int64_t(t));
    return ((x - t * kPi1) - t * kPi2) - t * kPi3;
  }
  constexpr int kShift = 64 - 11 - 1;
  constexpr int kBias = 1023;
  constexpr uint64_t kFracMask = (uint64_t(1) << kShift) - 1;
  uint64_t ix = std::bit_cast<uint64_t>(x);
  // Chosen so that |x| = ix * 2^exp once ix is the 53-bit integer mantissa.
  int exp = int((ix >> kShift) & 0x7ff) - kBias - kShift;
  // The sign goes too, so this path reduces |x|; tanSeries passes an absolute value.
  ix &= kFracMask;
  ix |= uint64_t(1) << kShift;
  // Skips the bits of 1/Pi that would add only whole multiples of Pi. The table's leading zero
  // word serves negative exponents, and the largest finite exponent, 971, gives digit 16, so digit
  // + 3 is the last entry.
  unsigned digit = unsigned(exp + 64) / 64, bitshift = unsigned(exp + 64) % 64;
  uint64_t z0 = shiftLeft(kInversePi[digit], bitshift) | shiftRight(kInversePi[digit + 1], 64 - bitshift);
  uint64_t z1 = shiftLeft(kInversePi[digit + 1], bitshift) | shiftRight(kInversePi[digit + 2], 64 - bitshift);
  uint64_t z2 = shiftLeft(kInversePi[digit + 2], bitshift) | shiftRight(kInversePi[digit + 3], 64 - bitshift);
  uint64_t z2hi = mulHigh(z2, ix);
  uint64_t z1hi = mulHigh(z1, ix), z1lo = z1 * ix;
  // The upper half of this product counts whole multiples of Pi and is dropped; hi:lo is the
  // fraction of x / Pi.
  uint64_t z0lo = z0 * ix;
  uint64_t lo = z1lo + z2hi;
  // An unsigned sum smaller than one of its terms has wrapped.
  uint64_t carry = lo < z1lo ? 1 : 0;
  uint64_t hi = z0lo + z1hi + carry;
  unsigned lz = hi == 0 ? 64 : unsigned(std::countl_zero(hi));
  uint64_t e = uint64_t(kBias - int(lz + 1));
  // Shifts out the leading one as well, since a double's mantissa implies it.
  hi = shiftLeft(hi, lz + 1) | shiftRight(lo, 64 - (lz + 1));
  hi = shiftRight(hi, 64 - kShift);
  hi |= shiftLeft(e, kShift);
  x = std::bit_cast<double>(hi);
  // Moves a fraction above a half to the nearer multiple: 0.75 becomes -0.25, so the result stays
  // within Pi/2 of zero.
  if (x > 0.5) x--;
  return kPi * x;
}

}  // namespace gointerp::stdlib::gocmplx
