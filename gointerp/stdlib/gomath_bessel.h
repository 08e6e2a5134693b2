// Constants shared by the ports of Go's Bessel functions.
#pragma once

#include "gointerp/stdlib/gomath_bits.h"

namespace gointerp::stdlib::gomath::detail {

constexpr double kInvSqrtPi = fromBits(0x3fe20dd750429b6d);
constexpr double kTwoOverPi = fromBits(0x3fe45f306dc9c883);
constexpr double kTwo129 = 0x1p129;
constexpr double kTwo302 = 0x1p302;

}  // namespace gointerp::stdlib::gomath::detail
