// The library's internal value helpers: conversions, column letters, display
// text, dates, the cross-kind order, terminal queries.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "govalue/fmt.h"
#include "govalue/time.h"
#include "govalue/value.h"

namespace moxela::internal {

// Numbers of exactly one of the twelve built-in integer and float types.
inline bool isBuiltinNumber(const govalue::Value& v) {
  const govalue::Type* t = v.type();
  if (!t) return false;
  govalue::Kind k = t->kind();
  return k >= govalue::Kind::Int && k <= govalue::Kind::Float64 && t == govalue::types::basic(k);
}

// The value of a built-in number as a float64 (call only when isBuiltinNumber).
inline double builtinNumberAsFloat(const govalue::Value& v) {
  govalue::Kind k = v.kind();
  if (govalue::isSignedInt(k)) return double(v.toInt());
  if (govalue::isUnsignedInt(k)) return double(v.toUint());
  return v.toFloat();
}

// Go's fmt.Errorf over C++ arguments.
template <class... A>
govalue::Value Errorf(std::string_view format, const A&... args) {
  return govalue::fmt::errorf(format, args...);
}

double ToFloat64(const govalue::Value& v);
std::pair<double, bool> ToFloat64Safe(const govalue::Value& v);

std::pair<int64_t, bool> ParseColIndex(std::string_view letters);
std::pair<std::string, bool> CalcColIndex(int64_t index);
// The number of an existing column named by letters (either case), or -1.
int64_t ColumnOfLetters(std::string_view letters, size_t ncols);
// Counts a negative index back from the end; false when it then lies outside [0, n).
inline bool ResolveIndex(int64_t& index, int64_t n) {
  if (index < 0) index += n;
  return index >= 0 && index < n;
}
// ASCII letters in upper case, other bytes kept.
std::string UpperASCII(std::string_view s);

std::string TruncateString(std::string_view s, int64_t maxWidth);
// Display width of a text: East Asian wide characters count 2.
int64_t StringDisplayWidth(std::string_view s);
std::string FormatValue(const govalue::Value& v);

// Date texts; layouts are Go layouts ("2006-01-02 15:04:05").
std::string ConvertToDateString(const govalue::Value& v, std::string_view layout);
std::string convertTimestampToString(int64_t ts, std::string_view layout);
std::pair<govalue::gotime::Time, bool> TryParseTime(std::string_view s);
std::string ConvertDateFormat(std::string_view pattern);

// One total order across kinds: nil < bool < number < text < time < other.
int CompareAny(const govalue::Value& a, const govalue::Value& b);

bool IsColorSupported();
int GetTerminalWidth();

}  // namespace moxela::internal
