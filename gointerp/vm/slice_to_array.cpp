// This file implements the conversions of a slice to an array and to an array pointer.
#include "gointerp/vm/slice_to_array.h"

#include <string>

#include "govalue/memory.h"
#include "gointerp/vm/errors.h"
#include "gointerp/vm/slowpath.h"

namespace gointerp::vm {

using govalue::Box;
using govalue::SliceObj;

namespace {

// The array type of a conversion target: [N]T itself, or the element of *[N]T.
const govalue::Type* arrayTypeOf(const govalue::Type* target, bool pointer) {
  const govalue::Type* u = target->underlying();
  return pointer ? u->elem()->underlying() : u;
}

// Checks len(s) >= n with Go's run-time error.
int64_t checkedLength(const SliceObj* s, int64_t n) {
  int64_t len = s ? s->len() : 0;
  if (len < n) {
    panicValue(runtimeError("boundsError", "runtime error: cannot convert slice with length " + std::to_string(len) +
                                               " to array or pointer to array with length " + std::to_string(n)));
  }
  return len;
}

int64_t itemsOf(const Box* b) {
  return b->form() == Box::Form::Array ? b->type()->underlying()->len() : int64_t(b->count());
}

}  // namespace

void sliceToArray(const govalue::Type* target, Reg& dst, const Reg& src) {
  const auto* s = static_cast<const SliceObj*>(src.w0.obj);
  const govalue::Type* at = arrayTypeOf(target, false);
  int64_t n = at->len();
  checkedLength(s, n);
  Box* out = Box::makeValue(target);
  const govalue::Type* elem = at->elem();
  size_t ew = elem->valueWords();
  for (int64_t i = 0; i < n; ++i) govalue::assignWords(elem, out->data() + i * ew, s->ptr() + i * ew);
  regSetRef(dst, out);
}

void sliceToArrayPointer(const govalue::Type* target, Reg& dst, const Reg& src) {
  const auto* s = static_cast<const SliceObj*>(src.w0.obj);
  const govalue::Type* at = arrayTypeOf(target, true);
  int64_t n = at->len();
  checkedLength(s, n);
  if (!s) {
    regSetRef(dst, nullptr);  // a nil slice gives a nil pointer
    return;
  }
  if (n == 0) {
    regSetRef(dst, Box::makeValue(target->underlying()->elem()));
    return;
  }
  // A pointer to an array is the box holding exactly its elements: the slice's
  // backing box when the slice starts it and it has N items.
  Box* backing = s->backing();
  if (backing && s->ptr() == backing->data() && itemsOf(backing) == n) {
    regSetRef(dst, backing);
    return;
  }
  panicPlain("conversion to " + target->string() +
             " of a slice that does not span its whole backing array (length " + std::to_string(s->len()) +
             ", capacity " + std::to_string(s->cap()) + ") is not supported by this interpreter");
}

}  // namespace gointerp::vm
