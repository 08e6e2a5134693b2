// Go's encoding/json on dynamic values: Marshal, MarshalIndent, Indent,
// Compact, Valid, and Unmarshal into the generic forms (map[string]any,
// []any, float64, string, bool, nil), with Go's texts and error messages.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "govalue/value.h"

namespace govalue::json {

// What stopped an encoding, as encoding/json's error types tell it.
enum class MarshalErrorKind {
  Other,             // text only (an invalid json.Number)
  UnsupportedType,   // type: the type
  UnsupportedValue,  // value: the value; detail: its description
  Marshaler,         // type: the type; value: the method's error (nil: its output is not JSON,
                     // detail: the syntax error, offset: where); method: its name
};

struct MarshalResult {
  std::string text;
  std::string error;  // Go's error text, empty on success
  MarshalErrorKind kind = MarshalErrorKind::Other;
  const Type* type = nullptr;
  Value value;
  std::string detail;
  std::string method;
  int64_t offset = 0;
  bool ok() const { return error.empty(); }
};

MarshalResult Marshal(const Value& v, bool escapeHTML = true);
MarshalResult MarshalIndent(const Value& v, std::string_view prefix, std::string_view indent);

// json.Indent and json.Compact: on a syntax error, the error text is returned and out is unchanged.
std::string Indent(std::string& out, std::string_view src, std::string_view prefix, std::string_view indent);
std::string Compact(std::string& out, std::string_view src);
bool Valid(std::string_view src);

struct UnmarshalResult {
  Value value;
  std::string error;  // e.g. "unexpected end of JSON input"
  int64_t offset = 0; // byte offset of a syntax error
  bool ok() const { return error.empty(); }
};

// Decodes into an empty interface: objects become map[string]interface {},
// arrays []interface {}, numbers float64.
UnmarshalResult Unmarshal(std::string_view text);

// The types the generic forms use.
const Type* anyMapType();    // map[string]interface {}
const Type* anySliceType();  // []interface {}

}  // namespace govalue::json
