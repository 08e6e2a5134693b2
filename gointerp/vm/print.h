// The text of the print and println built-ins, as Go's runtime writes it.
#pragma once

#include <string>
#include <vector>

#include "govalue/memory.h"
#include "gointerp/vm/proto.h"

namespace gointerp::vm {

// One value of type t held in words w, as print writes it.
std::string printText(const Type* t, const Word* w);
// A native that prints its arguments (of the given types) to standard error;
// println separates them with spaces and ends the line.
Native makePrintNative(std::vector<const Type*> argTypes, bool newline);

}  // namespace gointerp::vm
