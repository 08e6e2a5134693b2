// Go's fmt printing on dynamic values: Sprintf with every verb and flag,
// Sprint, Sprintln and Errorf, byte for byte as Go prints.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "govalue/value.h"

namespace govalue::fmt {

std::string Sprintf(std::string_view format, std::span<const Value> args);
std::string Sprint(std::span<const Value> args);
std::string Sprintln(std::span<const Value> args);
// fmt.Errorf: %w operands are wrapped (see errors::Wrap).
Value Errorf(std::string_view format, std::span<const Value> args);

// Appending forms, for callers that build text in a buffer.
void appendf(std::string& out, std::string_view format, std::span<const Value> args);
void appendPrint(std::string& out, std::span<const Value> args);
void appendPrintln(std::string& out, std::span<const Value> args);
// One value as %v prints it.
void appendValue(std::string& out, const Value& v);
std::string toString(const Value& v);

// C++ arguments as Go values: integers keep their width and signedness
// (int → int, int64_t → int64 ...), doubles are float64, texts are strings.
inline Value toValue(const Value& v) { return v; }
inline Value toValue(bool b) { return Value::Bool(b); }
inline Value toValue(int v) { return Value::Int(v); }
inline Value toValue(long v) { return Value::Int64(v); }
inline Value toValue(long long v) { return Value::Int64(v); }
inline Value toValue(unsigned v) { return Value::Uint(v); }
inline Value toValue(unsigned long v) { return Value::Uint64(v); }
inline Value toValue(unsigned long long v) { return Value::Uint64(v); }
inline Value toValue(double v) { return Value::Float64(v); }
inline Value toValue(float v) { return Value::Float32(v); }
inline Value toValue(std::string_view s) { return Value::String(s); }
inline Value toValue(const std::string& s) { return Value::String(s); }
inline Value toValue(const char* s) { return Value::String(s); }

template <class... A>
std::string sprintf(std::string_view format, const A&... a) {
  Value vs[] = {toValue(a)..., Value()};
  return Sprintf(format, std::span<const Value>(vs, sizeof...(A)));
}
template <class... A>
Value errorf(std::string_view format, const A&... a) {
  Value vs[] = {toValue(a)..., Value()};
  return Errorf(format, std::span<const Value>(vs, sizeof...(A)));
}
template <class... A>
std::string sprint(const A&... a) {
  Value vs[] = {toValue(a)..., Value()};
  return Sprint(std::span<const Value>(vs, sizeof...(A)));
}
template <class... A>
std::string sprintln(const A&... a) {
  Value vs[] = {toValue(a)..., Value()};
  return Sprintln(std::span<const Value>(vs, sizeof...(A)));
}

}  // namespace govalue::fmt
