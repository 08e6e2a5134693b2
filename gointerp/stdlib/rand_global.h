// math/rand's natives: seeding Go's generator and the locked global source.
#pragma once

#include "gointerp/bind/bind.h"

namespace gointerp::stdlib {

// Registers seedVec and the global source's natives (globalInt63, globalUint64,
// globalSeed, globalRead). Each call makes a new global source: one per program.
void randNatives(bind::Registry& r);

}  // namespace gointerp::stdlib
