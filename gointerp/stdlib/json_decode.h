// Decoding JSON into values of declared Go types (structs with tags, slices, maps, pointers), as encoding/json does.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "govalue/value.h"

namespace gointerp::stdlib::jsondecode {

struct Outcome {
  std::string syntaxError;  // the text is not JSON ("unexpected end of JSON input")
  int64_t offset = 0;       // where the syntax error is
  // The first value that did not fit its Go type (decoding went on): the JSON value's
  // description ("string", "number -5"), the Go type, and the struct and field path it was for.
  std::string typeValue;
  const govalue::Type* type = nullptr;
  std::string structName;
  std::string field;
  govalue::Value errorValue;  // or the error an UnmarshalJSON method returned
  std::string errorText;      // or another error's text
};

// Decodes text into the target of ptr (a non-nil pointer). Struct and map targets are
// merged into, as Go does; JSON null leaves non-nillable targets unchanged. With a
// numberType (json.Number), numbers stored into interfaces become values of it. With
// disallowUnknown, an object key that matches no field of its struct is an error.
Outcome decodeInto(std::string_view text, const govalue::Value& ptr, const govalue::Type* numberType = nullptr,
                   bool disallowUnknown = false);

// The length of the first JSON value in text after leading white space, or -1 when it is
// incomplete or may go on (a number at the end of the text); 0 when only white space is
// left. For stream decoders.
int64_t valueExtent(std::string_view text);

}  // namespace gointerp::stdlib::jsondecode
