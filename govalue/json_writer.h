// Streaming JSON writer whose bytes are those of Go's encoding/json Marshal and MarshalIndent.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace govalue::json {

// Appends s as a JSON string literal the way Go does: invalid UTF-8 becomes \ufffd, U+2028 and
// U+2029 are escaped, and with escape_html also '<', '>' and '&'.
void AppendQuoted(std::string& out, std::string_view s, bool escape_html = true);

// Appends Go's JSON text of a float of the given bit size (64 or 32; a 32-bit value is given
// widened to double). Returns false and appends nothing for NaN and infinities.
bool AppendFloat(std::string& out, double value, int bits = 64);

// Go's error text for a float JSON cannot hold: "json: unsupported value: NaN".
std::string UnsupportedFloatMessage(double value, int bits = 64);

// Writes one JSON value through calls in document order. The first failure (a NaN or an
// infinity) is kept, later calls are ignored, and the text is then not to be used.
class Writer {
 public:
  // Compact layout, as Marshal.
  Writer() = default;
  // Indented layout, as MarshalIndent(prefix, indent): every element on its own line starting
  // with prefix and one indent per level; empty containers stay "{}" and "[]".
  Writer(std::string_view prefix, std::string_view indent);

  // On by default, as in Go; off writes '<', '>' and '&' as they are.
  void SetEscapeHTML(bool on) { escape_html_ = on; }

  void BeginObject();
  void EndObject();
  void BeginArray();
  void EndArray();
  // The key of the next value inside an object.
  void Key(std::string_view name);

  void String(std::string_view s);
  void Int(std::int64_t v);
  void Uint(std::uint64_t v);
  void Float64(double v);
  void Float32(float v);
  void Bool(bool v);
  void Null();

  bool ok() const noexcept { return error_.empty(); }
  // Empty while ok.
  const std::string& error() const noexcept { return error_; }
  const std::string& text() const noexcept { return out_; }
  std::string Take() { return std::move(out_); }

 private:
  void BeforeValue();
  void OpenContainer(char open);
  void CloseContainer(char close);
  void NewLine(std::size_t depth);
  void WriteFloat(double v, int bits);

  std::string out_;
  std::string error_;
  std::string prefix_;
  std::string indent_;
  bool indented_ = false;
  bool escape_html_ = true;
  bool after_key_ = false;
  // One entry per open container: whether it holds an element yet.
  std::vector<bool> open_has_items_;
};

}  // namespace govalue::json
