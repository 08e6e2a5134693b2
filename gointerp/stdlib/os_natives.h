// The natives of package os.
#pragma once

#include "gointerp/bind/bind.h"

namespace gointerp::stdlib {

void osNatives(bind::Registry& r);
// Processes, signals and pipes.
void osProcessNatives(bind::Registry& r);

}  // namespace gointerp::stdlib
