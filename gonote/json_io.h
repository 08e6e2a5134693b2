// JSON documents read with the rules of Go's encoding/json decoder, and free-form values written
// with its encoder.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "gonote/errors.h"
#include "govalue/json_writer.h"

namespace gonote::json_io {

using Doc = nlohmann::ordered_json;

// Parses the text as Go's decoder accepts it: invalid UTF-8 inside strings reads as U+FFFD and a
// byte-order mark is refused. The error carries the reader's message.
Result<Doc> ParseDocument(std::string_view bytes);

// Whether a JSON key selects the struct field of this (lower-case ASCII) name: Go matches keys
// exactly or case-insensitively.
bool KeyMatches(std::string_view key, std::string_view field);

// Decodes values into fields the way Go does: null leaves a field as it is, a value of another
// kind is a type error. The first error is kept; the caller fails the read when there is one.
class Decoder {
 public:
  // Where a value goes, for the error text: the innermost struct and the path of JSON field names.
  struct Site {
    std::string_view struct_name;
    std::string path;
  };

  // Calls visit(index into fields, value) for each key of obj that selects a field, in order.
  template <typename Visit>
  void Fields(const Doc& obj, std::initializer_list<std::string_view> fields, Visit&& visit) {
    for (auto it = obj.begin(); it != obj.end(); ++it) {
      std::size_t index = 0;
      for (std::string_view field : fields) {
        if (KeyMatches(it.key(), field)) {
          visit(index, it.value());
          break;
        }
        ++index;
      }
    }
  }

  void String(const Doc& v, std::string& out, const Site& site);
  void Int(const Doc& v, std::int64_t& out, const Site& site, std::string_view go_type);
  // True when v is an object; records a type error unless v is null.
  bool Object(const Doc& v, const Site& site, std::string_view go_type);
  // True when v is an array; records a type error unless v is null.
  bool Array(const Doc& v, const Site& site, std::string_view go_type);
  // Records "json: cannot unmarshal <kind> into Go value of type <go_type>" for a top-level value.
  void TopLevelMismatch(const Doc& v, std::string_view go_type);

  const std::optional<Error>& error() const noexcept { return error_; }

 private:
  void Mismatch(const Doc& v, const Site& site, std::string_view go_type, bool with_literal = false);
  std::optional<Error> error_;
};

// A value as Go decodes it into `any`: every number becomes a float64.
nlohmann::json ToAny(const Doc& v);

// Writes a free-form value as Go encodes `any`: object keys in ascending byte order (the order
// nlohmann::json keeps), integers as integers, floats in Go's layout.
void WriteAny(govalue::json::Writer& w, const nlohmann::json& v);

}  // namespace gonote::json_io
