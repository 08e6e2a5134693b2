// The natives of package os.
#pragma once

#include <string>

#include "gointerp/bind/bind.h"

namespace gointerp::stdlib {

void osNatives(bind::Registry& r);
// The text of an errno as Go spells it: the C library's with a lower-case first letter.
std::string errnoGoText(int e);
// File attributes, links and the user's ids.
void osFileNatives(bind::Registry& r);
// Processes, signals and pipes.
void osProcessNatives(bind::Registry& r);

}  // namespace gointerp::stdlib
