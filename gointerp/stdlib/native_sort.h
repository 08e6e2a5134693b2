// The one unstable sort of the standard packages: Go's pattern-defeating quicksort run natively.
#pragma once

#include "govalue/value.h"

namespace gointerp::stdlib {

// sort.Sort: data's Less and Swap methods drive the sort.
void sortInterface(const govalue::Value& data);
// sort.Slice: less(i, j) compares elements of the slice x in place.
void sortSliceLess(const govalue::Value& x, const govalue::Value& less);
// slices.SortFunc: cmp(a, b) compares element values of the slice x.
void sortSliceCmp(const govalue::Value& x, const govalue::Value& cmp);

}  // namespace gointerp::stdlib
