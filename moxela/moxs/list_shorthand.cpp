// This file implements the list shorthand's own operations: From/Of, At and Push.
#include "moxela/moxs/moxs.h"

namespace moxela::moxs::dl {

namespace {

DataListRef listOrPanic(const Value& self) {
  DataListRef list = listOf(self);
  if (!list) panicNilShorthand();
  return list;
}

}  // namespace

Value From(std::span<const Value> values) { return newListShorthand(NewDataList(values)); }

Value Of(std::span<const Value> values) { return From(values); }

Value At(const Value& self, int64_t index) { return listOrPanic(self)->Get(index); }

Value Push(const Value& self, std::span<const Value> values) {
  listOrPanic(self)->Append(values);
  return self;
}

}  // namespace moxela::moxs::dl
