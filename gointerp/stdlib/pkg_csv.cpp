// This file implements the native half of package encoding/csv: records that sit on one line.
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "govalue/utf8.h"
#include "gointerp/bind/values.h"
#include "gointerp/stdlib/packages_list.h"

namespace gointerp::stdlib {

namespace {

using govalue::Value;

const Value& noFields() {
  static const Value v = Value::nilOf(govalue::sliceOf(govalue::types::String()));
  return v;
}

// The fields of a record that ends on this line (with its "\n", if any), as the reader
// splits them; false when the line needs the reader's general loop: a quoted field going
// on past the line, or a quote out of place (which the loop reports).
std::pair<Value, bool> parseLine(const Value& text, int32_t comma, bool lazyQuotes) {
  const std::string_view line = text.str();
  std::string sep;
  govalue::utf8::AppendRune(sep, comma);
  const size_t nl = !line.empty() && line.back() == '\n' ? 1 : 0;
  std::vector<std::string_view> parts;
  std::deque<std::string> unquoted;  // quoted fields with quotes taken out (parts point into them)
  size_t pos = 0;
  for (;;) {
    if (pos == line.size() || line[pos] != '"') {
      size_t i = line.find(sep, pos);
      std::string_view f = line.substr(pos, (i == std::string_view::npos ? line.size() - nl : i) - pos);
      if (!lazyQuotes && f.find('"') != std::string_view::npos) return {noFields(), false};
      parts.push_back(f);
      if (i == std::string_view::npos) break;
      pos = i + sep.size();
      continue;
    }
    const size_t start = ++pos;
    std::string field;
    bool changed = false;  // the field is not the bytes between its quotes
    for (;;) {
      size_t q = line.find('"', pos);
      if (q == std::string_view::npos) return {noFields(), false};
      field.append(line.substr(pos, q - pos));
      pos = q + 1;
      std::string_view rest = line.substr(pos);
      if (!rest.empty() && rest[0] == '"') {
        field += '"';
        changed = true;
        ++pos;
        continue;
      }
      const bool atSep = rest.substr(0, sep.size()) == sep;
      const bool atEnd = rest.size() == (!rest.empty() && rest.back() == '\n' ? 1u : 0u);
      if (atSep || atEnd) {
        if (changed) {
          unquoted.push_back(std::move(field));
          parts.push_back(unquoted.back());
        } else {
          parts.push_back(line.substr(start, q - start));
        }
        if (atEnd) return {bind::makeSubstrings(text, parts), true};
        pos += sep.size();
        break;
      }
      if (!lazyQuotes) return {noFields(), false};
      field += '"';
      changed = true;
    }
  }
  return {bind::makeSubstrings(text, parts), true};
}

void natives(bind::Registry& r) { r.fn("parseLine", parseLine); }

}  // namespace

PackageSource csvPackage() { return embeddedPackage("encoding/csv", natives); }

}  // namespace gointerp::stdlib
