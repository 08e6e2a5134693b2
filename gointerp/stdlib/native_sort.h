// The one unstable sort of the standard packages: Go's pattern-defeating quicksort run natively.
#pragma once

#include <cstdint>
#include <vector>

#include "govalue/memory.h"
#include "govalue/value.h"

namespace gointerp::stdlib {

// sort.Sort: data's Less and Swap methods drive the sort.
void sortInterface(const govalue::Value& data);
// sort.Slice: less(i, j) compares elements of the slice x in place.
void sortSliceLess(const govalue::Value& x, const govalue::Value& less);
// sort.SliceStable: less(i, j) compares elements of the slice x in place.
void sortSliceStable(const govalue::Value& x, const govalue::Value& less);
// Reorders the slice's items so that item k becomes the old item perm[k].
void permute(govalue::SliceObj* s, const std::vector<int64_t>& perm);
// slices.SortFunc: cmp(a, b) compares element values of the slice x.
void sortSliceCmp(const govalue::Value& x, const govalue::Value& cmp);

}  // namespace gointerp::stdlib
