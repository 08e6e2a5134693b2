// Go's rules over type descriptors that package reflect needs: assignability, conversions,
// and the sizes and offsets compiled Go gives types on 64-bit machines.
#pragma once

#include <cstdint>

#include "govalue/type.h"
#include "govalue/value.h"

namespace gointerp::stdlib::reflectrules {

// Whether t has a name: a declared type or a predeclared one (int, string, error...).
bool named(const govalue::Type* t);

bool assignable(const govalue::Type* v, const govalue::Type* t);
bool convertible(const govalue::Type* v, const govalue::Type* t);
// x converted to t (convertible(x.type(), t) holds; t is not an interface type).
govalue::Value convert(const govalue::Value& x, const govalue::Type* t);
// x with type t, where t has x's representation (identical underlying types).
govalue::Value retype(const govalue::Value& x, const govalue::Type* t);

uint64_t sizeOf(const govalue::Type* t);
uint64_t alignOf(const govalue::Type* t);
// Byte offset of field i of struct type t.
uint64_t fieldOffset(const govalue::Type* t, size_t i);

}  // namespace gointerp::stdlib::reflectrules
