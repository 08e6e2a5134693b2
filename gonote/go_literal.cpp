// This file implements the Go literal text of values, with and without a target type.
#include "gonote/go_literal.h"

#include <cmath>
#include <limits>

#include "gonote/library_values.h"
#include "govalue/map.h"
#include "govalue/strconv.h"
#include "govalue/type.h"

namespace gonote {
namespace {

using govalue::Kind;
using govalue::Type;
using govalue::Value;
namespace t = govalue::types;

constexpr std::string_view kSep = ", ";

std::string quote(std::string_view s) { return govalue::strconv::Quote(s); }

// Predeclared or unnamed: a type the literal table names by kind.
bool isPlain(const Type* type) { return type->pkgPath().empty(); }

std::vector<Value> elements(const Value& v) {
  std::vector<Value> out;
  // A nil slice is answered here, before its length or elements are asked for.
  if (v.isNilLike() && v.kind() == Kind::Slice) return out;
  for (int64_t i = 0, n = v.len(); i < n; ++i) out.push_back(v.index(i));
  return out;
}

// The entries of a map whose key kind is text; nullopt for another key kind.
std::optional<std::map<std::string, Value>> textKeyedEntries(const Value& v) {
  const Type* mt = v.type();
  // Tests the kind and not the type, so a map keyed by a named string type is accepted too.
  if (mt->key()->kind() != Kind::String) return std::nullopt;
  // An ordered map, so the same entries give the same literal text whatever order the Go map holds
  // them in.
  std::map<std::string, Value> out;
  if (v.isNilLike()) return out;
  govalue::MapObj* m = v.mapObj();
  for (size_t pos = 0; pos < m->positions(); ++pos) {
    const govalue::Word* key = nullptr;
    govalue::Word* val = nullptr;
    // A position may hold no entry, in which case it is passed over.
    if (!m->entry(pos, &key, &val)) continue;
    out.emplace(Value::fromWords(mt->key(), key).toString(), Value::fromWords(mt->elem(), val));
  }
  return out;
}

// The opening text brings its own brace and the closing one is added here: "[]any{" with the items
// 1 and 2 gives "[]any{1, 2}". A single item without a literal fails the whole list, so no partial
// text is returned.
template <typename T, typename F>
Literal joined(std::string_view open, const std::vector<T>& items, F&& each) {
  std::string out(open);
  for (size_t i = 0; i < items.size(); ++i) {
    Literal item = each(items[i]);
    if (!item) return std::nullopt;
    if (i > 0) out += kSep;
    out += *item;
  }
  return out + "}";
}

// Also fails for integers outside 64 bits and for forms such as "1e3"; the callers then try the
// text as a floating-point number.
std::optional<int64_t> parseJSONInt(std::string_view s) {
  auto r = govalue::strconv::ParseInt(s, 10, 64);
  if (!r.ok()) return std::nullopt;
  return r.value;
}

std::optional<double> parseJSONFloat(std::string_view s) {
  auto r = govalue::strconv::ParseFloat(s, 64);
  if (!r.ok()) return std::nullopt;
  return r.value;
}

// The upper bound is excluded because callers pass 2^63 or 2^64, which a double holds exactly but
// the integer type does not. It has to be asked before the cast, since converting an out-of-range
// double to an integer is undefined in C++.
bool integralIn(double f, double lo, double hi) {
  return std::isfinite(f) && std::trunc(f) == f && f >= lo && f < hi;
}

// Converts between number kinds only when the target can express the value: 2.0 for an int gives
// "2", 2.5 gives nullopt, -1 for a uint gives nullopt, and 3 for a float64 gives "3.0". Booleans
// and text are not converted to other kinds.
Literal scalarLiteralForType(const Value& v, const Type* target) {
  Kind k = target->kind();
  if (k == Kind::Bool) {
    if (v.kind() != Kind::Bool) return std::nullopt;
    return v.toBool() ? "true" : "false";
  }
  if (govalue::isSignedInt(k)) {
    auto i = toInt64(v);
    if (!i) return std::nullopt;
    return govalue::strconv::Itoa(*i);
  }
  if (govalue::isUnsignedInt(k)) {
    auto u = toUint64(v);
    if (!u) return std::nullopt;
    return govalue::strconv::FormatUint(*u, 10);
  }
  if (govalue::isFloat(k)) {
    auto f = toFloat64(v);
    if (!f) return std::nullopt;
    return formatFloatLiteral(*f);
  }
  // What is left is a string target, as the caller sends only scalar kinds here. A JSON number has
  // string kind too and is refused, so it does not turn into quoted text.
  if (v.kind() != Kind::String || isJSONNumber(v)) return std::nullopt;
  return quote(v.str());
}

// Elements of a list or an array written for the target's element type.
Literal sequenceLiteralForType(const Value& v, const Type* target) {
  std::vector<Value> items = elements(v);
  // An array must match its declared length exactly, so two elements for a [3]int give nullopt. A
  // slice takes any number.
  if (target->kind() == Kind::Array && static_cast<int64_t>(items.size()) != target->len()) return std::nullopt;
  // The literal starts with the target's type text and each element is written for the element
  // type: integers 1 and 2 for []float64 give "[]float64{1.0, 2.0}".
  return joined(target->string() + "{", items, [&](const Value& e) { return formatValueForType(e, target->elem()); });
}

}  // namespace

bool isJSONNumber(const Value& v) {
  const Type* type = v.type();
  // The type is a string by kind, so code that handles strings has to ask this question first.
  return type != nullptr && type->kind() == Kind::String && type->name() == "Number" && type->pkgPath() == "encoding/json";
}

std::string formatFloatLiteral(double f) {
  // Go has no literal for NaN or the infinities, so these are calls into math and the code that
  // receives them needs that import.
  if (std::isnan(f)) return "math.NaN()";
  if (std::isinf(f)) return f > 0 ? "math.Inf(1)" : "math.Inf(-1)";
  // Precision -1 asks for the fewest digits that read back as the same double, and 'f' avoids an
  // exponent.
  std::string s = govalue::strconv::FormatFloat(f, 'f', -1, 64);
  // Without a decimal point Go would take the constant as an int by default, so 3 is written
  // "3.0".
  if (s.find('.') == std::string::npos) s += ".0";
  return s;
}

Literal formatJSONNumberLiteral(std::string_view text) {
  if (text.empty()) return std::nullopt;
  // Integers are tried first, so "3" stays "3", while "3.0" keeps its point and "1e3" becomes
  // "1000.0".
  if (auto i = parseJSONInt(text)) return govalue::strconv::Itoa(*i);
  if (auto f = parseJSONFloat(text)) return formatFloatLiteral(*f);
  return std::nullopt;
}

std::optional<int64_t> toInt64(const Value& v) {
  Kind k = v.kind();
  // Comes before the kind tests, since a JSON number would match none of them and be refused.
  if (isJSONNumber(v)) {
    if (auto i = parseJSONInt(v.str())) return i;
    auto f = parseJSONFloat(v.str());
    // Accepts whole numbers written in floating form, such as "1e3", which gives 1000; "2.5" gives
    // nullopt.
    if (f && integralIn(*f, -0x1p63, 0x1p63)) return static_cast<int64_t>(*f);
    return std::nullopt;
  }
  if (govalue::isSignedInt(k)) return v.toInt();
  // These widths fit in an int64 whatever their value, so only the wider unsigned kinds below need
  // the range check.
  if (k == Kind::Uint8 || k == Kind::Uint16 || k == Kind::Uint32) return static_cast<int64_t>(v.toUint());
  if (govalue::isUnsignedInt(k)) {
    // 2^63 is the first value refused; the cast would turn it into a negative number.
    if (v.toUint() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
    return static_cast<int64_t>(v.toUint());
  }
  if (govalue::isFloat(k) && integralIn(v.toFloat(), -0x1p63, 0x1p63)) return static_cast<int64_t>(v.toFloat());
  return std::nullopt;
}

std::optional<uint64_t> toUint64(const Value& v) {
  Kind k = v.kind();
  if (isJSONNumber(v)) {
    if (auto i = parseJSONInt(v.str())) {
      // A negative integer is refused at once and does not go on to the floating-point attempt.
      if (*i < 0) return std::nullopt;
      return static_cast<uint64_t>(*i);
    }
    auto f = parseJSONFloat(v.str());
    if (f && integralIn(*f, 0, 0x1p64)) return static_cast<uint64_t>(*f);
    return std::nullopt;
  }
  if (govalue::isUnsignedInt(k)) return v.toUint();
  if (govalue::isSignedInt(k)) {
    if (v.toInt() < 0) return std::nullopt;
    return static_cast<uint64_t>(v.toInt());
  }
  if (govalue::isFloat(k) && integralIn(v.toFloat(), 0, 0x1p64)) return static_cast<uint64_t>(v.toFloat());
  return std::nullopt;
}

// Booleans and ordinary strings give nullopt. Integers beyond 2^53 may be rounded, since a double
// cannot hold each of them.
std::optional<double> toFloat64(const Value& v) {
  Kind k = v.kind();
  if (isJSONNumber(v)) return parseJSONFloat(v.str());
  if (govalue::isSignedInt(k)) return static_cast<double>(v.toInt());
  if (govalue::isUnsignedInt(k)) return static_cast<double>(v.toUint());
  if (govalue::isFloat(k)) return v.toFloat();
  return std::nullopt;
}

Literal formatAnySliceLiteral(const std::vector<Value>* elems) {
  // A null list is written as an empty one, the same text as for a list without elements.
  // formatValueForType differs here: it writes "nil" for a nil slice.
  if (elems == nullptr) return "[]any{}";
  return joined("[]any{", *elems, [](const Value& e) { return formatGoLiteral(e); });
}

std::string formatStringSliceLiteral(const std::vector<std::string>* elems) {
  if (elems == nullptr) return "[]string{}";
  // The dereference relies on the callback giving a literal for every string. If it could return
  // nullopt, the result would need a check first.
  return *joined("[]string{", *elems, [](const std::string& s) { return Literal(quote(s)); });
}

Literal format2DAnySliceLiteral(const std::vector<std::vector<Value>>* rows) {
  if (rows == nullptr) return "[][]any{}";
  return joined("[][]any{", *rows, [](const std::vector<Value>& row) { return formatAnySliceLiteral(&row); });
}

Literal formatAnyMapLiteral(const std::map<std::string, Value>* entries) {
  if (entries == nullptr) return "map[string]any{}";
  // joined works by index on a vector, so the entries are copied; the map's ascending key order
  // carries over, and b and a come out as "a" and then "b".
  std::vector<std::pair<std::string, Value>> items(entries->begin(), entries->end());
  return joined("map[string]any{", items, [](const std::pair<std::string, Value>& kv) -> Literal {
    Literal value = formatGoLiteral(kv.second);
    if (!value) return std::nullopt;
    return quote(kv.first) + ": " + *value;
  });
}

// Picks the literal from the value alone, going from specific to general. The order matters: JSON
// numbers come before the type tests, and values with list or table operations before the map and
// slice cases, which would otherwise write them as bare data.
Literal formatGoLiteral(const Value& v) {
  if (v.isNil()) return "nil";
  const Type* type = v.type();
  Kind k = v.kind();
  if (isJSONNumber(v)) return formatJSONNumberLiteral(v.str());
  // A named scalar type from a package skips this block, so its value is not written as if it had
  // the predeclared type.
  if (isPlain(type)) {
    if (govalue::isSignedInt(k)) return govalue::strconv::Itoa(v.toInt());
    if (govalue::isUnsignedInt(k)) return govalue::strconv::FormatUint(v.toUint(), 10);
    if (govalue::isFloat(k)) return formatFloatLiteral(v.toFloat());
    if (k == Kind::String) return quote(v.str());
    if (k == Kind::Bool) return v.toBool() ? "true" : "false";
  }
  // Compares type pointers, so only []string itself matches here; a named slice type goes on to
  // the later cases.
  if (type == govalue::sliceOf(t::String())) {
    if (v.isNilLike()) return formatStringSliceLiteral(nullptr);
    std::vector<std::string> texts;
    for (const Value& e : elements(v)) texts.push_back(e.toString());
    return formatStringSliceLiteral(&texts);
  }
  if (type == govalue::sliceOf(govalue::sliceOf(t::Any()))) {
    if (v.isNilLike()) return format2DAnySliceLiteral(nullptr);
    std::vector<std::vector<Value>> rows;
    for (const Value& row : elements(v)) rows.push_back(elements(row));
    return format2DAnySliceLiteral(&rows);
  }
  if (offersListOps(v)) return formatDataListLiteralMoxela(v);
  if (offersTableOps(v)) return formatDataTableLiteralMoxela(v);
  if (k == Kind::Map) {
    // The key test comes before the nil test, so even a nil map gives nullopt when its keys are
    // not text.
    auto entries = textKeyedEntries(v);
    if (!entries) return std::nullopt;
    if (v.isNilLike()) return formatAnyMapLiteral(nullptr);
    return formatAnyMapLiteral(&*entries);
  }
  if (k == Kind::Slice) {
    // Slices of other element types are written as []any: an []int holding 1 and 2 becomes
    // "[]any{1, 2}".
    if (v.isNilLike()) return formatAnySliceLiteral(nullptr);
    std::vector<Value> items = elements(v);
    return formatAnySliceLiteral(&items);
  }
  return std::nullopt;
}

Literal formatGoLiteralForType(const Value& v, const Type* target) {
  if (target == nullptr) return formatGoLiteral(v);
  if (v.isNil()) {
    // Only these kinds have a nil value in Go, so nil for an int or a struct target has no
    // literal.
    switch (target->kind()) {
      case Kind::Chan: case Kind::Func: case Kind::Interface: case Kind::Map: case Kind::Pointer: case Kind::Slice:
        return "nil";
      default:
        return std::nullopt;
    }
  }
  return formatValueForType(v, target);
}

Literal formatValueForType(const Value& v, const Type* target) {
  Kind k = target->kind();
  // Hands nil back to formatGoLiteralForType, which answers it without calling here again, so the
  // two do not recurse endlessly. The target must not be null in this function; that case is
  // settled there.
  if (v.isNil()) return formatGoLiteralForType(v, target);
  // Uintptr is kept out and falls to the default case, where only a value of exactly the target
  // type is written.
  if (k == Kind::Bool || govalue::isSignedInt(k) || (govalue::isUnsignedInt(k) && k != Kind::Uintptr) ||
      govalue::isFloat(k) || k == Kind::String)
    return scalarLiteralForType(v, target);
  switch (k) {
    case Kind::Array:
    case Kind::Slice:
      if (v.kind() != Kind::Slice && v.kind() != Kind::Array) return std::nullopt;
      // Only a slice target can be nil. For an array target a nil slice goes on as zero elements
      // and meets the length test.
      if (k == Kind::Slice && v.isNilLike()) return "nil";
      return sequenceLiteralForType(v, target);
    case Kind::Map: {
      // Both sides must be maps and both key kinds text; textKeyedEntries checks the source's
      // keys.
      if (target->key()->kind() != Kind::String || v.kind() != Kind::Map) return std::nullopt;
      if (v.isNilLike()) return "nil";
      auto entries = textKeyedEntries(v);
      if (!entries) return std::nullopt;
      std::vector<std::pair<std::string, Value>> items(entries->begin(), entries->end());
      // Values are written for the target's element type: an integer 1 under "a" for
      // map[string]float64 gives the text map[string]float64{"a": 1.0}.
      return joined(target->string() + "{", items, [&](const std::pair<std::string, Value>& kv) -> Literal {
        Literal value = formatValueForType(kv.second, target->elem());
        if (!value) return std::nullopt;
        return quote(kv.first) + ": " + *value;
      });
    }
    case Kind::Interface:
      // An interface target does not shape the text. The value only has to satisfy it and is then
      // written by its own type.
      if (target->isEmptyInterface() || v.type()->implements(target)) return formatGoLiteral(v);
      return std::nullopt;
    default:
      // Structs, pointers and the other remaining kinds need exactly the target type, and
      // formatGoLiteral can still answer nullopt for them.
      if (v.type() == target) return formatGoLiteral(v);
      return std::nullopt;
  }
}

Literal formatDataListLiteralMoxela(const Value& list) {
  if (list.isNilLike()) return "moxela.NewDataList()";
  std::vector<Value> data = elements(callNoArgs(list, "Data"));
  Literal values = formatAnySliceLiteral(&data);
  if (!values) return std::nullopt;
  // The values are spread as separate arguments: 1 and 2 in a list named a give
  // moxela.NewDataList([]any{1, 2}...).SetName("a"). An empty name adds no call.
  std::string out = "moxela.NewDataList(" + *values + "...)";
  std::string name = callNoArgs(list, "GetName").toString();
  if (!name.empty()) out += ".SetName(" + quote(name) + ")";
  return out;
}

namespace {

std::vector<std::string> texts(const Value& v) {
  std::vector<std::string> out;
  for (const Value& e : elements(v)) out.push_back(e.toString());
  return out;
}

// Decides whether names are written at all. One name with visible text is enough, and the callers
// then write the whole list, blanks included, so each name keeps its position.
bool anyNotBlank(const std::vector<std::string>& names) {
  for (const std::string& n : names)
    if (n.find_first_not_of(" \t\r\n\v\f") != std::string::npos) return true;
  return false;
}

// The table's rows, or nullopt when it has none or its first row is empty.
std::optional<std::vector<std::vector<Value>>> tableRows(const Value& table) {
  std::vector<std::vector<Value>> rows;
  for (const Value& row : elements(callNoArgs(table, "To2DSlice"))) rows.push_back(elements(row));
  // Only the first row is tested for being empty; later rows may be.
  if (rows.empty() || rows.front().empty()) return std::nullopt;
  return rows;
}

}  // namespace

Literal formatDataTableLiteralMoxela(const Value& table) {
  if (table.isNilLike()) return "moxela.NewDataTable()";
  // The starting point for a table without rows, which can still receive column and row names
  // below.
  std::string out = "moxela.NewDataTable()";
  if (auto rows = tableRows(table)) {
    Literal r = format2DAnySliceLiteral(&*rows);
    if (!r) return std::nullopt;
    // Ends in .DataTable so the name calls can be chained to it, as in
    // moxs.DT.Of([][]any{[]any{1}}).DataTable.SetColNames([]string{"a"}).
    out = "moxs.DT.Of(" + *r + ").DataTable";
  }
  std::vector<std::string> cols = texts(callNoArgs(table, "ColNames"));
  if (anyNotBlank(cols)) out += ".SetColNames(" + formatStringSliceLiteral(&cols) + ")";
  std::vector<std::string> rowNames = texts(callNoArgs(table, "RowNames"));
  if (anyNotBlank(rowNames)) out += ".SetRowNames(" + formatStringSliceLiteral(&rowNames) + ")";
  return out;
}

// Writes the rows alone: column and row names are not carried over, and a table that is nil, has
// no rows or starts with an empty row becomes Of(nil).
Literal formatDataTableLiteralMoxs(const Value& table) {
  if (table.isNilLike()) return "moxs.DT.Of(nil)";
  auto rows = tableRows(table);
  if (!rows) return "moxs.DT.Of(nil)";
  Literal r = format2DAnySliceLiteral(&*rows);
  if (!r) return std::nullopt;
  return "moxs.DT.Of(" + *r + ")";
}

}  // namespace gonote
