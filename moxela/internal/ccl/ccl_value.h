// Values of the calculation language: results with error texts, lists,
// column and row ranges, the conversions and the binary operators.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "govalue/fmt.h"
#include "govalue/type.h"
#include "govalue/value.h"

namespace moxela::internal::ccl {

using Value = govalue::Value;

// The predeclared types the language tells apart, looked up once.
namespace typeOf {
#define CCL_CACHED_TYPE(fn, expr)            \
  inline const govalue::Type* fn() {        \
    static const govalue::Type* const t = expr; \
    return t;                               \
  }
CCL_CACHED_TYPE(Float64, govalue::types::Float64())
CCL_CACHED_TYPE(Float32, govalue::types::Float32())
CCL_CACHED_TYPE(Int, govalue::types::Int())
CCL_CACHED_TYPE(Int32, govalue::types::Int32())
CCL_CACHED_TYPE(Int64, govalue::types::Int64())
CCL_CACHED_TYPE(Bool, govalue::types::Bool())
CCL_CACHED_TYPE(String, govalue::types::String())
#undef CCL_CACHED_TYPE
}  // namespace typeOf

// A float64 value without an out-of-line call.
inline govalue::Value floatValue(double f) {
  govalue::Word w;
  w.f = f;
  return govalue::Value::adopt(typeOf::Float64(), w);
}
inline govalue::Value boolValue(bool b) {
  govalue::Word w;
  w.u = b ? 1 : 0;
  return govalue::Value::adopt(typeOf::Bool(), w);
}

// A float truncated toward zero as a 64-bit integer; NaN and values beyond
// the range give the minimum, as Go's conversion does on amd64.
inline int64_t truncToInt64(double f) {
  if (!(f > -9223372036854775808.0 && f < 9223372036854775808.0)) return INT64_MIN;
  return static_cast<int64_t>(f);
}

// The text of a failure, convertible into any Result.
struct Failure {
  std::string message;
};

template <class... A>
Failure fail(std::string_view format, const A&... a) {
  return Failure{govalue::fmt::sprintf(format, a...)};
}

// A value, or the text of the error that stopped its computation. A failed
// result may still carry a value (-1 beside a failed lookup).
template <class T>
struct Result {
  T value{};
  std::optional<std::string> error;

  Result() = default;
  Result(T v) : value(std::move(v)) {}  // NOLINT(google-explicit-constructor)
  Result(Failure f) : error(std::move(f.message)) {}  // NOLINT(google-explicit-constructor)
  Result(T v, Failure f) : value(std::move(v)), error(std::move(f.message)) {}
  bool ok() const { return !error.has_value(); }
};

// An error or none.
using Status = std::optional<std::string>;

// []interface{} values: the language's lists.
const govalue::Type* listType();
Value makeList(std::vector<Value> items);
bool isList(const Value& v);
// The elements of a list value (call only when isList).
std::vector<Value> listItems(const Value& v);

// Inclusive ranges made by ":"; %v prints them as {start end}.
struct ColumnRange {
  int64_t Start = 0;
  int64_t End = 0;
};
struct RowRange {
  int64_t Start = 0;
  int64_t End = 0;
};
const govalue::Type* columnRangeType();
const govalue::Type* rowRangeType();
Value columnRangeValue(ColumnRange r);
Value rowRangeValue(RowRange r);
std::optional<ColumnRange> asColumnRange(const Value& v);
std::optional<RowRange> asRowRange(const Value& v);

// Unicode white space removed at both ends.
std::string_view trimSpace(std::string_view s);

// Conversions shared by the operators, the functions and the ranges.
std::pair<double, bool> toFloat64(const Value& v);
std::pair<bool, bool> toBool(const Value& v);
// The default text form (%v).
std::string textOf(const Value& v);

// Combines two operand values with an operator text.
Result<Value> applyOperator(std::string_view op, const Value& left, const Value& right);

}  // namespace moxela::internal::ccl
