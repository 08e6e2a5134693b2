// Go's Sin, Cos, Tan and Sincos: Cody-Waite reduction by Pi/4, Payne-Hanek beyond 2**29.
#include "gointerp/stdlib/gomath_bits.h"
#include "gointerp/stdlib/gomath_functions.h"

namespace gointerp::stdlib::gomath {

using namespace detail;

namespace {

// Evaluates sine, cosine and tangent by bringing |x| near zero and noting which octant it came
// from. reduce returns that octant j and a remainder z within about Pi / 4 of zero, handing large
// arguments to trigReduce. Each function then chooses a polynomial and a sign from j. An odd
// octant is moved to the next even one, so j comes back even and z may be negative.
constexpr double kSin[] = {
    1.58962301576546568060e-10, -2.50507477628578072866e-8, 2.75573136213857245213e-6,
    -1.98412698295895385996e-4, 8.33333333332211858878e-3,  -1.66666666666666307295e-1,
};
constexpr double kCos[] = {
    -1.13585365213876817300e-11, 2.08757008419747316778e-9,  -2.75573141792967388112e-7,
    2.48015872888517045348e-5,   -1.38888888888730564116e-3, 4.16666666666665929218e-2,
};
constexpr double kTanP[] = {-1.30936939181383777646e4, 1.15351664838587416140e6, -1.79565251976484877988e7};
constexpr double kTanQ[] = {1.00000000000000000000e0, 1.36812963470692954678e4, -1.32089234440210967447e6,
                            2.50083801823357915839e7, -5.38695755929454629881e7};

// Three parts of Pi / 4 in falling size. reduce subtracts them in this order, so that the leading
// digits cancel before the small parts come in.
constexpr double PI4A = 7.85398125648498535156e-1;
constexpr double PI4B = 3.77489470793079817668e-8;
constexpr double PI4C = 2.69515142907905952645e-15;
constexpr double kFourOverPi = fromBits(0x3ff45f306dc9c883);
constexpr double kPi4 = fromBits(0x3fe921fb54442d18);
constexpr double kReduceThreshold = double(1 << 29);

// 4/Pi in binary, for the reduction of huge arguments.
constexpr uint64_t kMPi4[] = {
    0x0000000000000001, 0x45f306dc9c882a53, 0xf84eafa3ea69bb81, 0xb6c52b3278872083, 0xfca2c757bd778ac3,
    0x6e48dc74849ba5c0, 0x0c925dd413a32439, 0xfc3bd63962534e7d, 0xd1046bea5d768909, 0xd338e04d68befc82,
    0x7323ac7306a673e9, 0x3908bf177bf25076, 0x3ff12fffbc0b301f, 0xde5e2316b414da3e, 0xda6cfd9e4f96136e,
    0x9e8c7ecd3cbfd45a, 0xea4f758fd7cbe2f6, 0x7a0e73ef14a525d4, 0xd7f6bf623f1aba10, 0xac06608df8f6d757,
};

// Shifts as Go's do: by 64 or more gives zero.
constexpr uint64_t shl(uint64_t v, unsigned s) { return s >= 64 ? 0 : v << s; }
// The guard matters in trigReduce: a bitshift of 0 asks for a shift by 64, which C++ leaves
// undefined.
constexpr uint64_t shr(uint64_t v, unsigned s) { return s >= 64 ? 0 : v >> s; }

// An octant count j and the signed remainder z in radians.
struct Reduced {
  uint64_t j;
  double z;
};

// Go's trigReduce: x mod Pi/4 for x >= 2**29, with the octant.
Reduced trigReduce(double x) {
  if (x < kPi4) return {0, x};
  uint64_t ix = bitsOf(x);
  // Makes x equal to ix * 2^exp, with ix a 53-bit integer.
  int exp = int((ix >> kShift) & kMask) - kBias - kShift;
  ix &= ~(kMask << kShift);
  ix |= uint64_t(1) << kShift;
  // Finds the 192 bits of kMPi4 that matter for this exponent. For 2^29, exp is -23, giving word 0
  // and shift 38. The largest double has exp 971, giving word 16, so digit + 3 is 19, the last
  // entry.
  unsigned digit = unsigned(exp + 61) / 64, bitshift = unsigned(exp + 61) % 64;
  uint64_t z0 = shl(kMPi4[digit], bitshift) | shr(kMPi4[digit + 1], 64 - bitshift);
  uint64_t z1 = shl(kMPi4[digit + 1], bitshift) | shr(kMPi4[digit + 2], 64 - bitshift);
  uint64_t z2 = shl(kMPi4[digit + 2], bitshift) | shr(kMPi4[digit + 3], 64 - bitshift);
  uint64_t z2hi = uint64_t((unsigned __int128)z2 * ix >> 64);
  unsigned __int128 z1prod = (unsigned __int128)z1 * ix;
  uint64_t z1hi = uint64_t(z1prod >> 64), z1lo = uint64_t(z1prod);
  // Keeping the low half suffices, since the higher bits count whole turns of eight octants.
  uint64_t z0lo = z0 * ix;
  uint64_t lo = z1lo + z2hi;
  // Unsigned addition wraps, so a sum below an operand means a carry.
  uint64_t carry = lo < z1lo ? 1 : 0;
  uint64_t hi = z0lo + z1hi + carry;
  // The top three bits are the octant; the rest is the fraction of an octant.
  uint64_t j = hi >> 61;
  hi = hi << 3 | lo >> 61;
  unsigned lz = unsigned(std::countl_zero(hi));
  // Normalises the fraction: the shift below drops its leading 1, which a double leaves implicit.
  // With lz = 0 the exponent is that of 0.5.
  uint64_t e = uint64_t(kBias - (lz + 1));
  hi = shl(hi, lz + 1) | shr(lo, 64 - (lz + 1));
  hi >>= 64 - kShift;
  hi |= e << kShift;
  double z = fromBits(hi);
  if ((j & 1) == 1) {
    j++;
    // Octant 7 rounds up to 8, which is octant 0 again.
    j &= 7;
    z--;
  }
  return {j, z * kPi4};
}

// The octant and the reduced argument, as the three functions share them; tan keeps j unmasked.
Reduced reduce(double x, bool maskOctant) {
  if (x >= kReduceThreshold) return trigReduce(x);
  // Truncates to the octant. For x = 1, j is 1 and moves to 2, leaving z = 1 - Pi / 2, about
  // -0.571.
  uint64_t j = uint64_t(x * kFourOverPi);
  double y = double(j);
  if ((j & 1) == 1) {
    j++;
    y++;
  }
  if (maskOctant) j &= 7;
  return {j, ((x - y * PI4A) - y * PI4B) - y * PI4C};
}

inline double sinPoly(double z, double zz) {
  return z + z * zz * ((((((kSin[0] * zz) + kSin[1]) * zz + kSin[2]) * zz + kSin[3]) * zz + kSin[4]) * zz + kSin[5]);
}

inline double cosPoly(double zz) {
  return 1.0 - 0.5 * zz +
         zz * zz * ((((((kCos[0] * zz) + kCos[1]) * zz + kCos[2]) * zz + kCos[3]) * zz + kCos[4]) * zz + kCos[5]);
}

}  // namespace

double cos(double x) {
  if (isNaN(x) || isInf(x, 0)) return kNaN;
  bool sign = false;
  // Cosine is even, so the sign of x can go.
  x = abs(x);
  auto [j, z] = reduce(x, true);
  if (j > 3) {
    // Four octants are half a turn, which flips the sign and otherwise changes nothing.
    j -= 4;
    sign = !sign;
  }
  if (j > 1) sign = !sign;
  double zz = z * z;
  // A quarter turn swaps sine and cosine. For x = 2, j is 2 and z about 0.429, so the result is
  // -sin(0.429), about -0.416.
  double y = (j == 1 || j == 2) ? sinPoly(z, zz) : cosPoly(zz);
  return sign ? -y : y;
}

double sin(double x) {
  // Returning x itself preserves negative zero.
  if (x == 0 || isNaN(x)) return x;
  if (isInf(x, 0)) return kNaN;
  bool sign = false;
  if (x < 0) {
    x = -x;
    sign = true;
  }
  auto [j, z] = reduce(x, true);
  if (j > 3) {
    sign = !sign;
    j -= 4;
  }
  double zz = z * z;
  double y = (j == 1 || j == 2) ? cosPoly(zz) : sinPoly(z, zz);
  return sign ? -y : y;
}

double tan(double x) {
  if (x == 0 || isNaN(x)) return x;
  if (isInf(x, 0)) return kNaN;
  bool sign = false;
  if (x < 0) {
    x = -x;
    sign = true;
  }
  // Tangent repeats every four octants and the test below reads just one bit of j, so masking is
  // not needed.
  auto [j, z] = reduce(x, false);
  double zz = z * z;
  double y = z;
  // Below this the correction is too small to matter and z stands for its own tangent.
  if (zz > 1e-14) {
    y = z + z * (zz * (((kTanP[0] * zz) + kTanP[1]) * zz + kTanP[2]) /
                 ((((zz + kTanQ[1]) * zz + kTanQ[2]) * zz + kTanQ[3]) * zz + kTanQ[4]));
  }
  // A quarter turn maps tan(z) to -1 / tan(z).
  if ((j & 2) == 2) y = -1 / y;
  return sign ? -y : y;
}

std::pair<double, double> sincos(double x) {
  if (x == 0) return {x, 1};
  if (isNaN(x) || isInf(x, 0)) return {kNaN, kNaN};
  // The signs are tracked apart: a negative x flips the sine alone, half a turn flips both, and
  // the second quadrant flips the cosine.
  bool sinSign = false, cosSign = false;
  if (x < 0) {
    x = -x;
    sinSign = true;
  }
  auto [j, z] = reduce(x, true);
  if (j > 3) {
    j -= 4;
    sinSign = !sinSign;
    cosSign = !cosSign;
  }
  if (j > 1) cosSign = !cosSign;
  double zz = z * z;
  double c = cosPoly(zz);
  double s = sinPoly(z, zz);
  // The swap comes before the signs are applied, because those belong to the final sine and
  // cosine, not to the polynomials.
  if (j == 1 || j == 2) std::swap(s, c);
  return {sinSign ? -s : s, cosSign ? -c : c};
}

}  // namespace gointerp::stdlib::gomath
