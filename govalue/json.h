// Go's encoding/json on dynamic values: Marshal, MarshalIndent, Indent,
// Compact, Valid, and Unmarshal into the generic forms (map[string]any,
// []any, float64, string, bool, nil), with Go's texts and error messages.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "govalue/value.h"

namespace govalue::json {

struct MarshalResult {
  std::string text;
  std::string error;  // Go's error text, empty on success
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
