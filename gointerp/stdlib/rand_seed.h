// math/rand's native seeding of Go's generator.
#pragma once

#include "gointerp/bind/bind.h"

namespace gointerp::stdlib {

// Registers seedVec(vec *[607]int64, seed int64), which fills the register as Go's Seed does.
void randSeedNatives(bind::Registry& r);

}  // namespace gointerp::stdlib
