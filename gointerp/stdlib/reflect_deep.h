// Deep equality and zero tests over whole values, as package reflect defines them.
#pragma once

#include "govalue/value.h"

namespace gointerp::stdlib::reflectdeep {

// reflect.DeepEqual: cycles through pointers, maps and slices compare equal once revisited.
bool deepEqual(const govalue::Value& a, const govalue::Value& b);
// reflect.Value.IsZero for a value that is not an interface.
bool isZero(const govalue::Value& v);

}  // namespace gointerp::stdlib::reflectdeep
