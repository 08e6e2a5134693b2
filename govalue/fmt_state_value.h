// Internal: the fmt.State that the printer hands to a Format method.
#pragma once

#include <string>

#include "govalue/fmt_state.h"
#include "govalue/value.h"

namespace govalue::fmt::detail {

// A new state carrying the operand's flags, width and precision; what the method writes
// into it is kept until taken.
Value newFormatState(const Flags& f, int wid, int prec);
// The text written into a state so far (the state is emptied).
std::string takeFormatStateText(const Value& state);

}  // namespace govalue::fmt::detail
