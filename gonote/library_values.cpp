// This file implements the recognition of library lists and tables by their method sets.
#include "gonote/library_values.h"

#include <initializer_list>

#include "govalue/methods.h"
#include "gointerp/bind/values.h"

namespace gonote {
namespace {

bool hasMethods(const govalue::Value& v, std::initializer_list<std::string_view> names) {
  // Nil is refused before any lookup, so the two tests above answer false for it.
  if (v.isNil()) return false;
  for (std::string_view n : names)
    if (govalue::findMethod(v, n) == nullptr) return false;
  return true;
}

}  // namespace

bool offersListOps(const govalue::Value& v) { return hasMethods(v, {"Data", "GetName", "Show"}); }

bool offersTableOps(const govalue::Value& v) { return hasMethods(v, {"To2DSlice", "ColNames", "RowNames", "Show"}); }

govalue::Value addressable(const govalue::Value& v) {
  // Every other kind, pointers included, passes through unchanged. For a struct, changes a method
  // makes through the reference stay in the copy and do not reach v.
  if (v.kind() != govalue::Kind::Struct) return v;
  return gointerp::bind::newPointer(v);
}

govalue::Value callNoArgs(const govalue::Value& v, std::string_view method) {
  const govalue::Method* m = govalue::findMethod(v, method);
  // An unknown method gives the same nil Value as a method without results, so a caller cannot
  // tell the two apart.
  if (m == nullptr) return {};
  std::vector<govalue::Value> r = govalue::callMethod(v, *m);
  return r.empty() ? govalue::Value() : r.front();
}

}  // namespace gonote
