// Which compiled bodies may run without a frame of their own, and whether they need cleared registers.
#pragma once

#include "gointerp/vm/proto.h"

namespace gointerp::vm {

// Whether every instruction of p is one a leaf may hold: none calls, blocks, keeps a
// reference or defers. (The frame conditions — no references to release, no recovery
// point, no borrowed receiver — are the caller's to check.)
bool hasOnlyLeafInstructions(const Proto& p);

// Whether a leaf body may read one of its registers above the parameters before it
// writes it on some path, so that the register must start out zero.
bool leafReadsUnwrittenRegister(const Proto& p);

}  // namespace gointerp::vm
