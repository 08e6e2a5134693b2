// Building Go values in tests: records of a struct type from their field values.
#pragma once

#include <vector>

#include "govalue/memory.h"
#include "govalue/value.h"

namespace govalue::testing {

// A value of struct type t (or a named type over one) whose leading fields
// take the given values; the others stay zero.
inline Value record(const Type* t, std::vector<Value> fields) {
  Word w;
  zeroWords(t, &w);
  auto fs = t->underlying()->fields();
  for (size_t i = 0; i < fields.size(); ++i) {
    Word tmp[2];
    fields[i].toWords(fs[i].type, tmp);
    assignWords(fs[i].type, static_cast<Box*>(w.obj)->data() + fs[i].offset, tmp);
    destroyWords(fs[i].type, tmp);
  }
  return Value::adopt(t, w);
}

}  // namespace govalue::testing
