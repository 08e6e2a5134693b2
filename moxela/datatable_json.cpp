// This file implements DataTable::ToJSON, ToJSON_Bytes and ToJSON_String: rows as indented JSON objects.
#include "govalue/errors.h"
#include "govalue/json.h"
#include "govalue/json_writer.h"
#include "moxela/datatable.h"
#include "moxela/internal/csv/read_csv.h"

namespace moxela {

namespace {

// Appends one cell at object depth 2 of the indented layout; false with Go's error text on failure.
bool appendCell(std::string& out, const Value& v, std::string& error) {
  using govalue::Kind;
  const govalue::Type* t = v.type();
  if (!t) {
    out.append("null");
    return true;
  }
  Kind k = t->kind();
  // The range test relies on the order of the Kind enumerators. A kind inside it that no case
  // below handles leaves the switch and is marshalled like any other value.
  bool scalar = (k >= Kind::Bool && k <= Kind::Float64) || k == Kind::String;
  if (scalar && t == govalue::types::basic(k)) {  // predeclared types: no methods to consult
    switch (t->kind()) {
      case Kind::Float64:
      case Kind::Float32: {
        // The width goes along with the value so that a 32-bit float is written as one, although
        // toFloat hands over the number in a common type.
        int bits = t->kind() == Kind::Float32 ? 32 : 64;
        if (govalue::json::AppendFloat(out, v.toFloat(), bits)) return true;
        error = govalue::json::UnsupportedFloatMessage(v.toFloat(), bits);
        return false;
      }
      case Kind::String:
        govalue::json::AppendQuoted(out, v.str(), true);
        return true;
      case Kind::Bool:
        out.append(v.toBool() ? "true" : "false");
        return true;
      default:
        if (govalue::isSignedInt(t->kind())) {
          out.append(std::to_string(v.toInt()));
          return true;
        }
        if (govalue::isUnsignedInt(t->kind())) {
          out.append(std::to_string(v.toUint()));
          return true;
        }
        break;
    }
  }
  auto m = govalue::json::Marshal(v);
  if (!m.ok()) {
    error = m.error;
    return false;
  }
  std::string indented;
  // The four-space prefix matches the keys' depth: in a nested array, elements stand at six spaces
  // and the closing bracket at four. If indenting fails, the marshalled text is used unchanged and
  // the cell still succeeds.
  std::string e = govalue::json::Indent(indented, m.text, "    ", "  ");
  out.append(e.empty() ? indented : m.text);
  return true;
}

// The JSON text of the rows, or Go's error text.
std::pair<std::string, std::string> rowsJSON(DataTable& table, bool colNamesAsKeys) {
  bool flag[1] = {colNamesAsKeys};
  ColumnMap cols = table.Data(std::span<const bool>(flag, 1));
  std::vector<std::pair<std::string, std::vector<Value>>> data;
  size_t rows = 0;
  for (auto& [key, list] : cols) {
    data.emplace_back(key, list ? list->Data() : std::vector<Value>());
    // The longest column sets the number of objects; shorter columns are filled with null through
    // the empty Value below.
    rows = std::max(rows, data.back().second.size());
  }
  if (rows == 0) return {"[]", ""};
  // Each key's text with what goes before it, made once.
  std::vector<std::string> keyTexts;
  for (size_t k = 0; k < data.size(); ++k) {
    std::string t = k == 0 ? "\n    " : ",\n    ";
    govalue::json::AppendQuoted(t, data[k].first, true);
    keyTexts.push_back(t + ": ");
  }
  std::string out = "[";
  // An estimate, not a limit: 100 rows of three columns reserve 100 * (3 * 24 + 8) = 8000 bytes,
  // and longer text just makes the string grow.
  out.reserve(rows * (data.size() * 24 + 8));
  std::string error;
  for (size_t r = 0; r < rows; ++r) {
    out.append(r == 0 ? "\n  {" : ",\n  {");
    for (size_t k = 0; k < data.size(); ++k) {
      out.append(keyTexts[k]);
      const auto& values = data[k].second;
      // One failing cell drops all the text built so far, so callers get either the complete JSON
      // or an error.
      if (!appendCell(out, r < values.size() ? values[r] : Value(), error)) return {"", error};
    }
    out.append(data.empty() ? "}" : "\n  }");
  }
  out.append("\n]");
  return {std::move(out), ""};
}

}  // namespace

// A failure is reported through warnf and gives an empty string, which differs from the "[]" of a
// table without rows.
std::string DataTable::ToJSON_Bytes(bool colNamesAsKeys) {
  auto [text, error] = rowsJSON(*this, colNamesAsKeys);
  if (!error.empty()) {
    warnf("ToJSON_Byte", "%v", error);
    return {};
  }
  // A structured binding is not moved implicitly on return, so without std::move the whole text
  // would be copied.
  return std::move(text);
}

std::string DataTable::ToJSON_String(bool colNamesAsKeys) { return ToJSON_Bytes(colNamesAsKeys); }

// The text is complete before the file is created, so a cell that cannot be written as JSON leaves
// the path untouched. Errors come back as the returned Value.
Value DataTable::ToJSON(std::string_view path, bool colNamesAsKeys) {
  auto [text, error] = rowsJSON(*this, colNamesAsKeys);
  if (!error.empty()) return govalue::errors::New(error);
  auto [file, err] = internal::csv::createFile(path);
  if (!file.valid()) return err;
  return internal::csv::writeAll(file.get(), path, text);
}

}  // namespace moxela
