// The record that %v prints for a list or table held through a pointer ("&{...}").
#pragma once

#include <span>
#include <string_view>
#include <utility>

#include "govalue/memory.h"
#include "govalue/type.h"
#include "govalue/value.h"

namespace moxela::internal {

// A value of record type t (fields in order) holding the given field values.
inline govalue::Value recordValue(const govalue::Type* t, std::span<const govalue::Value> fields) {
  govalue::Value rec = govalue::Value::zero(t);
  auto* box = const_cast<govalue::Box*>(rec.box());
  auto fs = t->fields();
  for (size_t i = 0; i < fs.size() && i < fields.size(); ++i) {
    govalue::Word tmp[2];
    fields[i].toWords(fs[i].type, tmp);
    govalue::assignWords(fs[i].type, box->data() + fs[i].offset, tmp);
    govalue::destroyWords(fs[i].type, tmp);
  }
  return rec;
}

// An unexported field of the library's records.
inline govalue::Field viewField(std::string name, const govalue::Type* t, std::string_view pkgPath) {
  govalue::Field f;
  f.name = std::move(name);
  f.type = t;
  f.pkgPath = std::string(pkgPath);
  return f;
}

}  // namespace moxela::internal
