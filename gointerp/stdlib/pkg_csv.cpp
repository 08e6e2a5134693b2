// This file implements the native half of package encoding/csv: records that sit on one
// complete line of the reader's buffered text, split without the general loop.
#include <deque>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "govalue/memory.h"
#include "govalue/utf8.h"
#include "gointerp/bind/values.h"
#include "gointerp/stdlib/packages_list.h"

namespace gointerp::stdlib {

namespace {

using govalue::Value;

// What splitRecord found at the reader's position.
enum Status : int64_t {
  kRecord = 0,    // a record: its fields
  kNeedText = 1,  // no complete line left: read more text, or let the general loop end it
  kGeneral = 2,   // the record at next needs the general loop (quotes over lines, an error)
  kInvalidDelim = 3,  // the separator or the comment character cannot be one
};

// A rune the reader accepts as separator or comment character.
bool validDelim(int32_t r) {
  return r != 0 && r != '"' && r != '\r' && r != '\n' && govalue::utf8::ValidRune(r) && r != govalue::utf8::RuneError;
}

const govalue::Type* stringsType() {
  static const govalue::Type* t = govalue::sliceOf(govalue::types::String());
  return t;
}

// The fields of one line, as the reader splits a record on one line. Fields are views of
// the line, or of unquoted for quoted fields with doubled quotes.
struct LineFields {
  std::vector<std::string_view> fields;
  std::vector<int64_t> starts;  // each field's 0-based byte offset, when asked for
  std::deque<std::string> unquoted;

  // line holds no "\n". False when the general loop must read it: a quoted field going on
  // past the line, or a quote out of place.
  bool split(std::string_view line, int32_t comma, bool lazyQuotes, bool withStarts) {
    char sepBytes[4];
    const std::string_view sep(sepBytes, size_t(govalue::utf8::EncodeRune(sepBytes, comma)));
    fields.clear();
    starts.clear();
    unquoted.clear();
    size_t pos = 0;
    for (;;) {
      if (withStarts) starts.push_back(int64_t(pos));
      if (pos == line.size() || line[pos] != '"') {
        size_t i = line.find(sep, pos);
        std::string_view f = line.substr(pos, (i == std::string_view::npos ? line.size() : i) - pos);
        if (!lazyQuotes && f.find('"') != std::string_view::npos) return false;
        fields.push_back(f);
        if (i == std::string_view::npos) return true;
        pos = i + sep.size();
        continue;
      }
      const size_t begin = ++pos;
      std::string* field = nullptr;  // set once the field is not the bytes between its quotes
      for (;;) {
        size_t q = line.find('"', pos);
        if (q == std::string_view::npos) return false;
        if (field) field->append(line.substr(pos, q - pos));
        pos = q + 1;
        const bool doubled = pos < line.size() && line[pos] == '"';
        const bool atEnd = pos == line.size();
        const bool atSep = !atEnd && line.compare(pos, sep.size(), sep) == 0;
        if (!doubled && !atEnd && !atSep && !lazyQuotes) return false;
        if (!field && (doubled || (!atEnd && !atSep))) {
          field = &unquoted.emplace_back(line.substr(begin, q - begin));
        }
        if (doubled) {
          *field += '"';
          ++pos;
          continue;
        }
        if (atEnd || atSep) {
          fields.push_back(field ? std::string_view(*field) : line.substr(begin, q - begin));
          if (atEnd) return true;
          pos += sep.size();
          break;
        }
        *field += '"';  // a lazy quote inside the field
      }
    }
  }
};

LineFields& lineFields() {
  thread_local LineFields f;
  return f;
}

// The record at text[pos:] when it sits on one complete line: comment and empty lines
// before it are skipped. Returns the fields, where the record's line starts, where the text
// after it starts, the lines passed (skipped ones and the record's), and the status.
std::tuple<Value, int64_t, int64_t, int64_t, int64_t> splitRecord(const Value& text, int64_t pos, int32_t comma,
                                                                   int32_t comment, bool lazyQuotes) {
  if (comma == comment || !validDelim(comma) || (comment != 0 && !validDelim(comment))) {
    return {Value::nilOf(stringsType()), pos, pos, 0, kInvalidDelim};
  }
  const std::string_view s = text.str();
  size_t at = size_t(pos);
  int64_t lines = 0;
  LineFields& split = lineFields();
  for (;;) {
    const size_t nl = s.find('\n', at);
    if (nl == std::string_view::npos) return {Value::nilOf(stringsType()), int64_t(at), int64_t(at), lines, kNeedText};
    // A line ending in "\r\n" reads as ending in "\n".
    std::string_view line = s.substr(at, nl - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || (comment != 0 && govalue::utf8::DecodeRune(line).rune == comment)) {
      ++lines;
      at = nl + 1;
      continue;
    }
    if (!split.split(line, comma, lazyQuotes, false)) {
      return {Value::nilOf(stringsType()), int64_t(at), int64_t(at), lines, kGeneral};
    }
    const std::vector<std::string_view>& fields = split.fields;
    auto* out = govalue::SliceObj::make(govalue::types::String(), int64_t(fields.size()), int64_t(fields.size()));
    Value record = Value::ofObject(stringsType(), out);
    for (size_t i = 0; i < fields.size(); ++i) {
      // Each field its own string: a kept field does not hold on to the reader's text.
      if (fields[i].empty()) continue;  // the zero word is ""
      govalue::StrObj* f = govalue::StrObj::make(fields[i]);
      f->retain();
      out->at(int64_t(i))->obj = f;
    }
    return {record, int64_t(at), int64_t(nl + 1), lines + 1, kRecord};
  }
}

// The 1-based columns where the fields of the record on the line at text[start:] begin.
std::vector<Value> fieldColumns(std::string_view text, int64_t start, int32_t comma, bool lazyQuotes) {
  std::string_view line = text.substr(size_t(start));
  line = line.substr(0, line.find('\n'));
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  LineFields& split = lineFields();
  split.split(line, comma, lazyQuotes, true);
  std::vector<Value> columns;
  for (int64_t c : split.starts) columns.push_back(Value::Int(c + 1));
  return columns;
}

void natives(bind::Registry& r) {
  r.fn("splitRecord", splitRecord);
  r.fn("fieldColumns", fieldColumns);
}

}  // namespace

PackageSource csvPackage() { return embeddedPackage("encoding/csv", natives); }

}  // namespace gointerp::stdlib
