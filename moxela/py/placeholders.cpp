// Template placeholders: $v1..$vN replaced by their arguments written as Python literals, in one
// left-to-right pass, so text inside an inserted literal is never read as a placeholder.
#include <cmath>
#include <string>

#include "govalue/fmt.h"
#include "govalue/json.h"
#include "govalue/strconv.h"
#include "govalue/errors.h"
#include "moxela/py/py.h"
#include "moxela/py/values.h"

namespace moxela::py {
namespace {

using govalue::Kind;
using govalue::fmt::errorf;

// A nil value has no type, so the null test comes first. The element type must be exactly the
// basic one: a slice of mixed values does not match and ends in the JSON path of literalOf.
bool isSliceOf(const Value& v, Kind elem) {
  const govalue::Type* t = v.type();
  return t && t->kind() == Kind::Slice && t->elem() == govalue::types::basic(elem);
}

// The JSON text of a value with its literals in Python's spelling; a value without a JSON form
// is written in its default text form.
std::string jsonLiteral(const Value& v) {
  auto m = govalue::json::Marshal(v);
  if (!m.ok()) return govalue::fmt::sprint(v);
  return replaceJsonLiterals(m.text);
}

std::string joined(const Value& v, const std::function<std::string(const Value&)>& item) {
  std::string s = "[";
  for (int64_t i = 0; i < v.len(); ++i) {
    if (i) s += ", ";
    s += item(v.index(i));
  }
  return s + "]";
}

// The second half of the pair is the error, nil on success. The tests run from the narrowest form
// to the widest, so lists and tables become pandas constructor calls before the general JSON path
// at the end could take them.
std::pair<std::string, Value> literalOf(const Value& v) {
  if (v.kind() == Kind::Bool) return {v.toBool() ? "True" : "False", Value()};
  if (v.kind() == Kind::String) return {govalue::strconv::Quote(v.str()), Value()};
  if (isSliceOf(v, Kind::String)) return {joined(v, [](const Value& e) { return govalue::strconv::Quote(e.str()); }), Value()};
  if (isSliceOf(v, Kind::Int64)) return {joined(v, [](const Value& e) { return std::to_string(e.toInt()); }), Value()};
  if (isSliceOf(v, Kind::Float64))
    return {joined(v, [](const Value& e) { return govalue::strconv::FormatFloat(e.toFloat(), 'f', -1, 64); }), Value()};
  if (DataList* list = dataListOf(v)) {
    std::string s = "pd.Series(";
    std::string name = list->GetName();
    if (!name.empty()) s += "name=" + govalue::strconv::Quote(name) + ",";
    std::vector<Value> data = list->Data();
    // A list that cannot be marshalled is an error here, whereas jsonLiteral falls back to the
    // text form. A list named "a" holding 1 and nil comes out as
    // pd.Series(name="a",data=[1,None]).
    auto m = govalue::json::Marshal(internal::anySlice(data));
    if (!m.ok()) return {"", errorf("failed to marshal IDataList argument: %w", govalue::errors::New(m.error))};
    return {s + "data=" + replaceJsonLiterals(m.text) + ")", Value()};
  }
  if (DataTable* table = dataTableOf(v)) {
    std::string s = "pd.DataFrame(";
    // Writes the whole list of names as soon as one of them is not empty, keeping the empty ones
    // so that positions still match: "a" and "" give columns=["a",""]. When all are empty the
    // argument is left out and pandas numbers the axis itself.
    auto namesArg = [&](std::string_view key, const std::vector<std::string>& names) {
      for (const auto& n : names) {
        if (!n.empty()) {
          std::vector<Value> vs;
          for (const auto& x : names) vs.push_back(Value::String(x));
          s += std::string(key) + "=" + jsonLiteral(internal::sliceOf(govalue::types::String(), vs)) + ",";
          return;
        }
      }
    };
    namesArg("columns", table->ColNames());
    namesArg("index", table->RowNames());
    std::vector<Value> rows;
    for (auto& row : table->To2DSlice()) rows.push_back(internal::anySlice(row));
    auto m = govalue::json::Marshal(internal::sliceOf(govalue::sliceOf(govalue::types::Any()), rows));
    if (!m.ok()) return {"", errorf("failed to marshal IDataTable argument: %w", govalue::errors::New(m.error))};
    return {s + "data=" + replaceJsonLiterals(m.text) + ")", Value()};
  }
  return {jsonLiteral(v), Value()};
}

}  // namespace

// Works on text that is already valid JSON, where a bare t, f or n outside a string can only begin
// one of the three literals; no word boundary is checked. {"true":[true,null]} becomes
// {"true":[True,None]}.
std::string replaceJsonLiterals(std::string_view json) {
  std::string out;
  out.reserve(json.size());
  bool inString = false;
  // Length of the run of backslashes just before the current character. A quote closes the string
  // only after an even run: in "a\"" the middle quote is escaped, in "a\\" the last one ends the
  // string.
  size_t backslashes = 0;
  for (size_t i = 0; i < json.size(); ++i) {
    char c = json[i];
    if (inString) {
      if (c == '"' && backslashes % 2 == 0) inString = false;
      backslashes = c == '\\' ? backslashes + 1 : 0;
      out += c;
      continue;
    }
    if (c == '"') {
      inString = true;
      backslashes = 0;
      out += c;
    } else if (json.compare(i, 4, "true") == 0) {
      out += "True";
      // The loop's own increment moves past the fourth character.
      i += 3;
    } else if (json.compare(i, 5, "false") == 0) {
      out += "False";
      i += 4;
    } else if (json.compare(i, 4, "null") == 0) {
      out += "None";
      i += 3;
    } else {
      out += c;
    }
  }
  return out;
}

std::pair<std::string, Value> replacePlaceholders(std::string_view tmpl, std::span<const Value> args) {
  std::string out;
  out.reserve(tmpl.size());
  size_t i = 0;
  while (i < tmpl.size()) {
    if (tmpl.compare(i, 2, "$v") != 0) {
      out += tmpl[i++];
      continue;
    }
    // The longest number after "$v" that names an argument.
    size_t best = 0, bestLen = 0, number = 0;
    for (size_t j = i + 2; j < tmpl.size() && tmpl[j] >= '0' && tmpl[j] <= '9'; ++j) {
      // Further digits only make the number larger, so the scan can stop once it is past the last
      // argument; this also keeps the multiplication from overflowing on a long run of digits.
      if (number > args.size()) break;
      number = number * 10 + size_t(tmpl[j] - '0');
      // Keeps the longest prefix that fits. With 12 arguments "$v123" takes argument 12 and leaves
      // "3" as text; with one argument "$v12" takes argument 1 and leaves "2". A leading zero
      // rules the placeholder out.
      if (number >= 1 && number <= args.size() && tmpl[i + 2] != '0') {
        best = number;
        bestLen = j + 1 - i;
      }
    }
    // Without a matching argument the marker is copied unchanged, and the digits after it follow
    // as ordinary text on the next turns, so "$v0" stays "$v0".
    if (best == 0) {
      out += "$v";
      i += 2;
      continue;
    }
    auto [literal, err] = literalOf(args[best - 1]);
    if (!err.isNil()) return {"", err};
    out += literal;
    i += bestLen;
  }
  return {out, Value()};
}

}  // namespace moxela::py
