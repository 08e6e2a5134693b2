// Helpers shared by the value tests: records built from field values, data files read as lines.
#pragma once

#include <fstream>
#include <string>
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

inline std::vector<std::string> readLines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

}  // namespace govalue::testing
