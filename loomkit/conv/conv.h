// Loose conversions of any value to a float, an integer, a boolean or text.
//
// The number conversions fail by throwing govalue::GoPanic carrying an error
// value, as a Go panic would.
#pragma once

#include <cstdint>
#include <string>

#include "govalue/value.h"

namespace loomkit::conv {

double ParseF64(const govalue::Value& v);
int64_t ParseInt(const govalue::Value& v);
bool ParseBool(const govalue::Value& v);
std::string ToString(const govalue::Value& v);

}  // namespace loomkit::conv
