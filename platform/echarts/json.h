// An ordered JSON value for chart option documents: objects keep their keys in insertion order,
// and numbers remember whether they were 32-bit floats so they print as Go prints a float32.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace platform::echarts {

class Json {
 public:
  using Array = std::vector<Json>;
  using Object = std::vector<std::pair<std::string, Json>>;
  struct Float32 {
    float value;
  };
  // JSON text written elsewhere (large data arrays), put out as it is.
  struct Raw {
    std::string text;
  };

  Json() = default;  // null
  Json(bool b) : v_(b) {}
  Json(int i) : v_(int64_t(i)) {}
  Json(int64_t i) : v_(i) {}
  Json(double d) : v_(d) {}
  Json(Float32 f) : v_(f) {}
  Json(Raw r) : v_(std::move(r)) {}
  Json(std::string s) : v_(std::move(s)) {}
  Json(std::string_view s) : v_(std::string(s)) {}
  Json(const char* s) : v_(std::string(s)) {}
  Json(Array a) : v_(std::move(a)) {}
  Json(Object o) : v_(std::move(o)) {}

  static Json object() { return Json(Object{}); }
  static Json array() { return Json(Array{}); }
  static Json f32(float f) { return Json(Float32{f}); }
  static Json raw(std::string jsonText) { return Json(Raw{std::move(jsonText)}); }
  // An array of texts.
  static Json strings(const std::vector<std::string>& items);

  bool isNull() const { return std::holds_alternative<std::monostate>(v_); }
  bool isObject() const { return std::holds_alternative<Object>(v_); }
  bool isArray() const { return std::holds_alternative<Array>(v_); }

  // Object access. set replaces the value of an existing key where it stands, else appends;
  // a null value turns into an object first.
  Json& set(std::string_view key, Json value);
  const Json* find(std::string_view key) const;
  Json* find(std::string_view key);
  // The member of that key, appended as null when missing.
  Json& operator[](std::string_view key);
  void erase(std::string_view key);
  const Object& members() const;

  // Array access; a null value turns into an array first.
  Json& push(Json value);
  const Array& items() const;
  Array& items();
  size_t size() const;

  const std::string* string() const { return std::get_if<std::string>(&v_); }
  const bool* boolean() const { return std::get_if<bool>(&v_); }
  // The number as a double (int, float64 or float32); false when the value is no number.
  bool number(double& out) const;

  // Appends the value's JSON text as Go's encoding/json writes it (so '<', '>', '&', U+2028 and
  // U+2029 in texts are escaped and numbers look as Go prints them). A number JSON cannot hold
  // (NaN, an infinity) is null.
  void write(std::string& out) const;
  std::string dump() const;

  // The pieces of that output, for code that writes JSON text straight into a string.
  static void appendString(std::string& out, std::string_view s);
  static void appendNumber(std::string& out, double d, int bits = 64);

 private:
  Object& objectRef();
  Array& arrayRef();

  std::variant<std::monostate, bool, int64_t, double, Float32, Raw, std::string, Array, Object> v_;
};

}  // namespace platform::echarts
