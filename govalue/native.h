// Opaque C++ values behind Go types (time.Time, context.Context, ...).
#pragma once

#include <utility>

#include "govalue/object.h"

namespace govalue {

template <class T>
class NativeObj final : public Object {
 public:
  explicit NativeObj(T v) : Object(ObjKind::Native), value(std::move(v)) {}
  T value;
};

}  // namespace govalue
