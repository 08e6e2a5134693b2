// This file implements Go's csv.Writer: quoting decisions, record layout and buffered output.
#include <cstring>

#include "govalue/csv.h"

namespace govalue::csv {

Writer::Writer(ByteSink sink, std::size_t bufferSize) : sink_(std::move(sink)), bufferSize_(bufferSize) {
  buf_.reserve(bufferSize_);
}

// Besides the delimiter, quotes and line breaks, a leading space forces quotes, which keeps it
// when the text is read back with TrimLeadingSpace. An empty field stays bare.
bool Writer::fieldNeedsQuotes(std::string_view field, Rune comma) {
  if (field.empty()) return false;
  if (field == "\\.") return true;
  if (comma < utf8::RuneSelf) {
    for (char c : field) {
      if (c == '\n' || c == '\r' || c == '"' || c == char(comma)) return true;
    }
  } else {
    char enc[utf8::UTFMax];
    int n = utf8::EncodeRune(enc, comma);
    if (field.find(std::string_view(enc, std::size_t(n))) != std::string_view::npos) return true;
    if (field.find_first_of("\"\r\n") != std::string_view::npos) return true;
  }
  return isSpace(utf8::DecodeRune(field).rune);
}

// A field a"b is written as "a""b". With useCRLF a '\r' is dropped and a '\n' becomes "\r\n", so a
// "\r\n" in the field does not end up with two '\r'; otherwise both pass unchanged.
void Writer::appendField(std::string& out, std::string_view field, Rune comma, bool useCRLF) {
  if (!fieldNeedsQuotes(field, comma)) {
    out.append(field);
    return;
  }
  out.push_back('"');
  while (!field.empty()) {
    std::size_t i = field.find_first_of("\"\r\n");
    if (i == std::string_view::npos) i = field.size();
    out.append(field.substr(0, i));
    field.remove_prefix(i);
    if (field.empty()) break;
    switch (field[0]) {
      case '"': out.append("\"\""); break;
      case '\r':
        if (!useCRLF) out.push_back('\r');
        break;
      case '\n':
        if (useCRLF) out.append("\r\n");
        else out.push_back('\n');
        break;
    }
    field.remove_prefix(1);
  }
  out.push_back('"');
}

// Unlike writeRecord this does not check comma, so the caller must pass a valid delimiter. The
// line ending is added even for an empty record.
void Writer::appendRecord(std::string& out, std::span<const std::string_view> record, Rune comma, bool useCRLF) {
  char enc[utf8::UTFMax];
  std::string_view sep(enc, std::size_t(utf8::EncodeRune(enc, comma)));
  for (std::size_t n = 0; n < record.size(); ++n) {
    if (n > 0) out.append(sep);
    appendField(out, record[n], comma, useCRLF);
  }
  out.append(useCRLF ? "\r\n" : "\n");
}

// bufio.Writer: bytes gather in the buffer, which goes to the sink whenever it is full.
std::string Writer::put(std::string_view bytes) {
  // A sink error is permanent: later calls return it and take no more bytes.
  if (!error_.empty()) return error_;
  buf_.append(bytes);
  // Sends blocks of exactly bufferSize_ bytes: with a size of 4, 10 bytes go out as 4 and 4, and 2
  // stay. A size of 0 must skip the loop, which would never end because nothing is erased; the
  // bytes then wait for Flush.
  while (buf_.size() >= bufferSize_ && bufferSize_ > 0) {
    std::string err = sink_(std::string_view(buf_).substr(0, bufferSize_));
    if (!err.empty()) {
      error_ = std::move(err);
      return error_;
    }
    buf_.erase(0, bufferSize_);
  }
  return {};
}

template <class S>
std::string Writer::writeRecord(std::span<const S> record) {
  // This error is not stored in error_, so writing can go on once Comma is valid.
  if (!validDelim(Comma)) return "csv: invalid field or comment delimiter";
  std::string out;
  std::size_t size = 0;
  // Counts two quotes and a delimiter per field; doubled quotes may exceed this, and the string
  // then simply grows.
  for (const auto& f : record) size += std::string_view(f).size() + 3;
  out.reserve(size + 2);
  char enc[utf8::UTFMax];
  std::string_view sep(enc, std::size_t(utf8::EncodeRune(enc, Comma)));
  for (std::size_t n = 0; n < record.size(); ++n) {
    if (n > 0) out.append(sep);
    appendField(out, std::string_view(record[n]), Comma, UseCRLF);
  }
  out.append(UseCRLF ? "\r\n" : "\n");
  return put(out);
}

std::string Writer::Write(std::span<const std::string> record) { return writeRecord(record); }
std::string Writer::Write(std::span<const std::string_view> record) { return writeRecord(record); }

std::string Writer::WriteAll(std::span<const std::vector<std::string>> records) {
  for (const auto& r : records) {
    std::string err = Write(std::span<const std::string>(r));
    if (!err.empty()) return err;
  }
  Flush();
  // Flush returns nothing, so its failure is picked up from error_.
  return error_;
}

void Writer::Flush() {
  if (!error_.empty() || buf_.empty()) return;
  std::string err = sink_(buf_);
  if (!err.empty()) {
    error_ = std::move(err);
    return;
  }
  buf_.clear();
}

}  // namespace govalue::csv
