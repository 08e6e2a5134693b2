// Conversions of a slice to an array ([N]T(s)) and to an array pointer ((*[N]T)(s)).
#pragma once

#include "govalue/type.h"
#include "gointerp/vm/proto.h"

namespace gointerp::vm {

// dst := [N]T(src): a copy of the first N elements; panics when len(src) < N.
void sliceToArray(const govalue::Type* target, Reg& dst, const Reg& src);
// dst := (*[N]T)(src): a pointer sharing the slice's elements; nil for a nil slice.
void sliceToArrayPointer(const govalue::Type* target, Reg& dst, const Reg& src);

}  // namespace gointerp::vm
