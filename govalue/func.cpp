// This file implements calls of functions written in C++.
#include "govalue/func.h"

#include "govalue/value.h"

namespace govalue {

void FuncObj::callInto(std::span<const Value> args, std::span<Value> results) const {
  std::vector<Value> all = call(args);
  for (size_t i = 0; i < results.size() && i < all.size(); ++i) results[i] = std::move(all[i]);
}

std::vector<Value> NativeFunc::call(std::span<const Value> args) const { return body_(args); }

}  // namespace govalue
