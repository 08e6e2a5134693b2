// This file implements the language's values, conversions and binary operators.
#include "moxela/internal/ccl/ccl_value.h"

#include <cmath>

#include "govalue/memory.h"
#include "govalue/strconv.h"
#include "govalue/time.h"
#include "govalue/time_value.h"
#include "govalue/type.h"

namespace moxela::internal::ccl {

using govalue::Type;
namespace types = govalue::types;
namespace gotime = govalue::gotime;

// Builds and reads the language's values on top of govalue's typed values, and evaluates a binary
// operator on two of them. The kind of a value is told by comparing type pointers, so the list and
// range types are looked up or made once, kept in function statics, and used both to build values
// and to recognise them. The number and truth conversions return a flag beside the result that
// tells whether the value could be read. Operators go through a fixed series of steps (dates, nil,
// text joining, logic, numbers), and the first step with an answer wins, so moving a step changes
// results.
const Type* listType() {
  static const Type* t = govalue::sliceOf(types::Any());
  return t;
}

Value makeList(std::vector<Value> items) {
  auto n = int64_t(items.size());
  govalue::Ref<govalue::SliceObj> s(govalue::SliceObj::make(types::Any(), n, n));
  for (int64_t i = 0; i < n; ++i) {
    // The slot is about to be overwritten, so what it holds is destroyed first.
    govalue::destroyWords(types::Any(), s->at(i));
    items[size_t(i)].toWords(types::Any(), s->at(i));
  }
  return Value::ofObject(listType(), s.get());
}

bool isList(const Value& v) { return v.type() == listType(); }

std::vector<Value> listItems(const Value& v) {
  std::vector<Value> out;
  int64_t n = v.len();
  out.reserve(size_t(n));
  for (int64_t i = 0; i < n; ++i) out.push_back(v.index(i));
  return out;
}

namespace {

constexpr std::string_view kPkgPath = "github.com/brimvale-works/moxela/internal/ccl";

// Both range types have the same two fields and differ in name. The order matters: rangeValue and
// the readers below reach Start as field 0 and End as field 1.
const Type* rangeType(const char* name) {
  std::vector<govalue::Field> fields(2);
  fields[0].name = "Start";
  fields[0].type = typeOf::Int64();
  fields[1].name = "End";
  fields[1].type = typeOf::Int64();
  return govalue::newNamed(name, std::string(kPkgPath), "ccl", govalue::structOf(std::move(fields)));
}

Value rangeValue(const Type* t, int64_t start, int64_t end) {
  govalue::Box* b = govalue::Box::makeValue(t);
  govalue::Ref<govalue::Box> hold(b);
  auto fs = t->underlying()->fields();
  b->data()[fs[0].offset].i = start;
  b->data()[fs[1].offset].i = end;
  return Value::ofObject(t, b);
}

}  // namespace

const Type* columnRangeType() {
  // The type is made on the first call and kept, because asColumnRange compares pointers and a
  // second newNamed call could not be relied on to give the same one.
  static const Type* t = rangeType("ColumnRange");
  return t;
}

const Type* rowRangeType() {
  static const Type* t = rangeType("RowRange");
  return t;
}

Value columnRangeValue(ColumnRange r) { return rangeValue(columnRangeType(), r.Start, r.End); }
Value rowRangeValue(RowRange r) { return rangeValue(rowRangeType(), r.Start, r.End); }

std::optional<ColumnRange> asColumnRange(const Value& v) {
  if (v.type() != columnRangeType()) return std::nullopt;
  return ColumnRange{v.field(0).toInt(), v.field(1).toInt()};
}

std::optional<RowRange> asRowRange(const Value& v) {
  // A column range is turned away here too: its fields match, but its type pointer differs.
  if (v.type() != rowRangeType()) return std::nullopt;
  return RowRange{v.field(0).toInt(), v.field(1).toInt()};
}

namespace {

// The range from '\t' to '\r' covers tab, line feed, vertical tab, form feed and carriage return.
bool isSpaceByte(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The byte length of a Unicode white-space character starting at s[i]
// (ASCII, U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029, U+202F,
// U+205F, U+3000), 0 when there is none.
size_t spaceAt(std::string_view s, size_t i) {
  auto u = [&](size_t k) { return k < s.size() ? (unsigned char)s[k] : 0u; };
  if (i >= s.size()) return 0;
  if (isSpaceByte(u(i))) return 1;
  if (u(i) == 0xC2 && (u(i + 1) == 0x85 || u(i + 1) == 0xA0)) return 2;
  if (u(i) == 0xE1 && u(i + 1) == 0x9A && u(i + 2) == 0x80) return 3;
  if (u(i) == 0xE2 && u(i + 1) == 0x80 &&
      (u(i + 2) <= 0x8A || u(i + 2) == 0xA8 || u(i + 2) == 0xA9 || u(i + 2) == 0xAF))
    return 3;
  if (u(i) == 0xE2 && u(i + 1) == 0x81 && u(i + 2) == 0x9F) return 3;
  if (u(i) == 0xE3 && u(i + 1) == 0x80 && u(i + 2) == 0x80) return 3;
  return 0;
}

}  // namespace

std::string_view trimSpace(std::string_view s) {
  size_t b = 0, e = s.size();
  while (size_t n = spaceAt(s.substr(0, e), b)) b += n;
  for (bool trimmedOne = true; trimmedOne && e > b;) {
    trimmedOne = false;
    // Seen from the end, the start of the last character is unknown, so lengths 1 to 3 are tried
    // and one counts only if spaceAt finds a space of exactly that length. For the bytes 35 C2 A0,
    // length 1 sees A0 and finds nothing, length 2 sees C2 A0 and matches, and e drops from 3 to
    // 1.
    for (size_t len = 1; len <= 3 && len <= e - b; ++len) {
      if (spaceAt(s.substr(0, e), e - len) == len) {
        e -= len;
        trimmedOne = true;
        break;
      }
    }
  }
  return s.substr(b, e - b);
}

namespace {

std::pair<double, bool> textToFloat(std::string_view s) {
  auto r = govalue::strconv::ParseFloat(trimSpace(s), 64);
  if (!r.ok()) return {0, false};
  return {r.value, true};
}

}  // namespace

std::pair<double, bool> toFloat64(const Value& v) {
  const Type* t = v.type();
  if (t == typeOf::Float64() || t == typeOf::Float32()) return {v.toFloat(), true};
  // Nil has no type and reads as 0 with the flag set, so callers that must tell nil from 0 have to
  // test for it first.
  if (!t) return {0, true};
  if (t == typeOf::Int() || t == typeOf::Int64() || t == typeOf::Int32()) return {double(v.toInt()), true};
  if (t == typeOf::Bool()) return {v.toBool() ? 1.0 : 0.0, true};
  if (t == typeOf::String()) return textToFloat(v.str());
  return {0, false};
}

std::pair<bool, bool> toBool(const Value& v) {
  const Type* t = v.type();
  if (!t) return {false, true};
  if (t == typeOf::Bool()) return {v.toBool(), true};
  // NaN differs from 0, so it counts as true.
  if (t == typeOf::Float64() || t == typeOf::Float32()) return {v.toFloat() != 0, true};
  if (t == typeOf::Int() || t == typeOf::Int64() || t == typeOf::Int32()) return {v.toInt() != 0, true};
  if (t == typeOf::String()) {
    // The text is copied because the loop below lowers its ASCII letters in place; " YES " becomes
    // "yes" and reads as true.
    std::string s(trimSpace(v.str()));
    for (char& c : s)
      if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (s == "true" || s == "yes" || s == "1") return {true, true};
    if (s == "false" || s == "no" || s == "0" || s.empty()) return {false, true};
  }
  // Texts outside the two word lists end here as well: the text "2" has no truth value, although
  // the number 2 is true.
  return {false, false};
}

std::string textOf(const Value& v) {
  if (v.type() == typeOf::String()) return v.toString();
  return govalue::fmt::toString(v);
}

namespace {

// A date operand: a time value, or a text in RFC 3339 form or YYYY-MM-DD.
std::optional<gotime::Time> asDate(const Value& v) {
  if (govalue::isTime(v)) return govalue::timeOf(v);
  if (v.type() != typeOf::String()) return std::nullopt;
  std::string_view s = v.str();
  if (s.size() < 10 || s[4] != '-') return std::nullopt;  // neither form can match
  // "2024-01-31" has no time part, so it fails here and is read by the second form.
  if (auto r = gotime::Parse(gotime::RFC3339, s); r.ok()) return r.value;
  if (auto r = gotime::Parse(gotime::DateOnly, s); r.ok()) return r.value;
  return std::nullopt;
}

// Days become whole hours before the move, dropping a fraction of an hour.
Value moveByDays(const gotime::Time& t, double days) {
  // The cut is toward zero, so moves in both directions have the same size: 1.51 days is 36.24
  // hours, and adding or subtracting it moves by 36.
  int64_t hours = truncToInt64(days * 24);
  return govalue::timeValue(t.Add(gotime::Duration(hours * gotime::Hour.ns)));
}

bool isComparison(std::string_view op) {
  return op == "<" || op == ">" || op == "<=" || op == ">=" || op == "==" || op == "!=";
}

Result<Value> numbers(std::string_view op, double a, double b) {
  if (op.size() == 1) {
    switch (op[0]) {
      case '+': return floatValue(a + b);
      case '-': return floatValue(a - b);
      case '*': return floatValue(a * b);
      case '/': return floatValue(a / b);
      case '^': return floatValue(std::pow(a, b));
      case '<': return boolValue(a < b);
      case '>': return boolValue(a > b);
      default: break;
    }
  } else if (op == "<=") {
    return boolValue(a <= b);
  } else if (op == ">=") {
    return boolValue(a >= b);
  } else if (op == "==") {
    return boolValue(a == b);
  } else if (op == "!=") {
    return boolValue(a != b);
  }
  return fail("unsupported operator: %s", op);
}

Result<Value> dates(std::string_view op, const gotime::Time& l, const gotime::Time& r, bool& handled) {
  // A failure returned below still counts as handled, which makes it the final answer. The flag is
  // cleared only for operators without a meaning for dates, such as "&", which the caller then
  // tries in its later steps.
  handled = true;
  if (op == ">") return boolValue(l.After(r));
  if (op == "<") return boolValue(l.Before(r));
  if (op == "==") return boolValue(l.Equal(r));
  if (op == "!=") return boolValue(!l.Equal(r));
  if (op == ">=") return boolValue(!l.Before(r));
  if (op == "<=") return boolValue(!l.After(r));
  if (op == "-") return govalue::durationValue(l.Sub(r));
  if (op == "+") return fail("operator + not supported between two dates");
  if (op == "*" || op == "/" || op == "^") return fail("operator %s not supported between dates", op);
  handled = false;
  return Value();
}

}  // namespace

Result<Value> applyOperator(std::string_view op, const Value& left, const Value& right) {
  // Two plain floats: the common case, the same answer as the steps below.
  if (left.type() == typeOf::Float64() && right.type() == typeOf::Float64() && op != "&" && op != "&&" &&
      op != "||")
    return numbers(op, left.toFloat(), right.toFloat());

  std::optional<gotime::Time> leftDate = asDate(left);
  std::optional<gotime::Time> rightDate;
  bool rightDateKnown = false;
  // Both date steps below ask for the right operand's date; the flag keeps it from being parsed
  // twice, even when the answer was that it is no date.
  auto getRightDate = [&]() -> const std::optional<gotime::Time>& {
    if (!rightDateKnown) {
      rightDate = asDate(right);
      rightDateKnown = true;
    }
    return rightDate;
  };

  if (leftDate) {
    if (getRightDate()) {
      bool handled = false;
      Result<Value> r = dates(op, *leftDate, *rightDate, handled);
      if (handled) return r;
    } else if (auto [days, ok] = toFloat64(right); ok) {
      // The day count may be anything toFloat64 reads: the text "2" moves the date by two days,
      // and nil moves it by none.
      if (op == "+") return moveByDays(*leftDate, days);
      if (op == "-") return moveByDays(*leftDate, -days);
    }
  }
  if (getRightDate()) {
    if (auto [days, ok] = toFloat64(left); ok) {
      // Addition works in either order, but a date cannot be taken away from a number, so "-"
      // fails below.
      if (op == "+") return moveByDays(*rightDate, days);
      if (op == "-") return fail("invalid operands for -: %v, %v", left, right);
    }
  }

  if (left.isNil() || right.isNil()) {
    if (op == "+" || op == "-" || op == "*" || op == "/") {
      // Nil takes part as 0, so nil + 5 is 5; a text that is no number, as in "abc" + nil, fails.
      auto [a, okA] = toFloat64(left);
      auto [b, okB] = toFloat64(right);
      if (!okA || !okB) return fail("internal error: failed to convert nil to float64 for operator %s", op);
      if (op == "/" && b == 0) return fail("division by zero");
      return numbers(op, a, b);
    }
    // Ordering against nil is false even between two nils: nil <= nil is false while nil == nil is
    // true.
    if (op == "<" || op == ">" || op == "<=" || op == ">=") return boolValue(false);
    if (op == "==") return boolValue(left.isNil() && right.isNil());
    // Operators not answered in this block go on with the steps below, where nil still converts: 2
    // ^ nil becomes pow(2, 0), which is 1.
    if (op == "!=") return boolValue(!(left.isNil() && right.isNil()));
  }

  // This stands before the number step, so "1" & "2" gives "12".
  if (op == "&") return Value::String(textOf(left) + textOf(right));

  if (op == "&&" || op == "||") {
    auto [a, okA] = toBool(left);
    auto [b, okB] = toBool(right);
    // Both sides must have a truth value, whatever the first one is: true || "maybe" is an error.
    if (okA && okB) return boolValue(op == "&&" ? (a && b) : (a || b));
    return fail("invalid operands for %s: %v, %v (both must be boolean)", op, left, right);
  }

  // Texts that read as numbers are treated as numbers, comparisons included: "1.0" == "1" is true.
  auto [a, okA] = toFloat64(left);
  auto [b, okB] = toFloat64(right);
  if (okA && okB) return numbers(op, a, b);

  if (op == "==" || op == "!=") {
    // At least one side is no number here. Two texts are equal only byte for byte, with case and
    // spaces counting; a text beside a number, as in "abc" == 1, is unequal.
    bool same = left.type() == typeOf::String() && right.type() == typeOf::String() && left.str() == right.str();
    return boolValue(op == "==" ? same : !same);
  }
  if (isComparison(op)) return boolValue(false);
  return fail("invalid operands for %s: %v, %v", op, left, right);
}

}  // namespace moxela::internal::ccl
