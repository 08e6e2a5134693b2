// This file implements calls of functions written in C++.
#include "govalue/func.h"

#include "govalue/value.h"

namespace govalue {

std::vector<Value> NativeFunc::call(std::span<const Value> args) const { return body_(args); }

}  // namespace govalue
