// Sleeping that a timer's state word or a stop of the evaluation can cut short (time and context).
#pragma once

#include <cstdint>

#include "govalue/value.h"

namespace gointerp::stdlib {

// Sleeps for ns nanoseconds unless the int64 that statePtr points at leaves
// zero first; true when it slept it all. Throws when the evaluation stops.
bool sleepUnless(int64_t ns, const govalue::Value& statePtr);

// Moves the int64 that statePtr points at from zero to v; false when it was not zero.
bool claimState(const govalue::Value& statePtr, int64_t v);

}  // namespace gointerp::stdlib
