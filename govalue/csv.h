// Go's encoding/csv on C++ types: a Reader and a Writer with Go's quoting rules, positions and error texts.
//
// Pure text layer: the library's table readers and writers and the interpreter's encoding/csv package
// share it, so every CSV byte the system reads or writes follows the same rules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "govalue/utf8.h"

namespace govalue::csv {

using Rune = utf8::Rune;

// The causes a ParseError carries (Go's ErrBareQuote, ErrQuote, ErrFieldCount).
enum class ErrKind : std::uint8_t { BareQuote, Quote, FieldCount };
std::string_view errKindText(ErrKind k);

// Go's *csv.ParseError.
struct ParseError {
  std::int64_t StartLine = 0;  // line where the record starts
  std::int64_t Line = 0;       // line where the error occurred
  std::int64_t Column = 0;     // 1-based byte index of the error
  ErrKind Err = ErrKind::Quote;
  std::string Error() const;
};

// What a Reader's Read ended with when it did not succeed.
struct ReadError {
  enum class Kind : std::uint8_t { Parse, InvalidDelim, Source };
  Kind kind = Kind::Parse;
  ParseError parse;        // Kind::Parse
  std::string sourceText;  // Kind::Source: the byte source's own error text
  std::string Error() const;
};

// One read from a byte source: n bytes were stored; after them the source is at its end or failed.
struct SourceChunk {
  std::size_t n = 0;
  bool eof = false;
  std::string error;  // not empty: the source failed after the n bytes
};
using ByteSource = std::function<SourceChunk(char* buf, std::size_t cap)>;

// Go's delimiter rule: not 0, '"', '\r', '\n', and a valid rune other than U+FFFD.
bool validDelim(Rune r);
// unicode.IsSpace.
bool isSpace(Rune r);

class Reader {
 public:
  enum class Status : std::uint8_t { Ok, Eof, Error };

  // Reads text held by the caller, who keeps it alive while the reader is used.
  explicit Reader(std::string_view text);
  // Reads from a byte source through a growing buffer.
  explicit Reader(ByteSource source, std::size_t chunkSize = 64 * 1024);

  // Go's settings, with Go's defaults.
  Rune Comma = ',';
  Rune Comment = 0;
  int FieldsPerRecord = 0;  // 0: set from the first record; negative: not checked
  bool LazyQuotes = false;
  bool TrimLeadingSpace = false;
  // Go's setting, kept for the interpreter's package: C++ callers of Read always pass their own vector.
  bool ReuseRecord = false;

  // Go's Read. On Error the record holds the fields parsed so far (as Go returns them) and error() says why.
  Status Read(std::vector<std::string>& record);
  // Go's ReadAll: stops at the first error and then leaves records empty.
  Status ReadAll(std::vector<std::vector<std::string>>& records);

  // The fast form of Read: the fields stay inside the reader until the next read.
  Status ReadFields();
  std::size_t fieldCount() const { return fieldEnds_.size(); }
  std::string_view field(std::size_t i) const {
    std::size_t begin = i == 0 ? 0 : fieldEnds_[i - 1];
    return std::string_view(record_).substr(begin, fieldEnds_[i] - begin);
  }

  const ReadError& error() const { return error_; }
  // Go's FieldPos: line and column where field i of the last record started.
  std::pair<std::int64_t, std::int64_t> FieldPos(std::size_t i) const;
  // Go's InputOffset: bytes consumed so far.
  std::int64_t InputOffset() const { return offset_; }

 private:
  struct Line {
    const char* p = nullptr;
    std::size_t len = 0;  // without the line feed
    bool nl = false;      // ended by a line feed
  };
  bool readLine(Line& line);  // false: end of input (or a source error) with an empty line
  bool fill();
  Status readRecord();

  std::string_view text_;  // in-memory input
  std::size_t textPos_ = 0;
  ByteSource source_;
  std::vector<char> buf_;
  std::size_t bufBegin_ = 0, bufEnd_ = 0, chunkSize_ = 0;
  bool sourceDone_ = false;
  std::string sourceError_;
  std::string lastSourceError_;  // the error that ended the last line read

  std::int64_t numLine_ = 0;
  std::int64_t offset_ = 0;
  std::string record_;
  std::vector<std::size_t> fieldEnds_;
  std::vector<std::pair<std::int64_t, std::int64_t>> fieldPositions_;
  ReadError error_;
};

// Go's csv.Writer over a byte sink with a 4096-byte buffer. The sink returns an error text, empty on success;
// the first failure is kept and every later write returns it.
using ByteSink = std::function<std::string(std::string_view bytes)>;

class Writer {
 public:
  explicit Writer(ByteSink sink, std::size_t bufferSize = 4096);

  Rune Comma = ',';
  bool UseCRLF = false;

  // Go's Write: returns an error text, empty on success.
  std::string Write(std::span<const std::string> record);
  std::string Write(std::span<const std::string_view> record);
  // Go's WriteAll: every record, then Flush.
  std::string WriteAll(std::span<const std::vector<std::string>> records);
  void Flush();
  // Go's Error: the first write or flush failure.
  const std::string& Error() const { return error_; }

  // Go's fieldNeedsQuotes for a delimiter.
  static bool fieldNeedsQuotes(std::string_view field, Rune comma = ',');
  // Appends one record in the written form to out (no buffer, no failure).
  static void appendRecord(std::string& out, std::span<const std::string_view> record, Rune comma = ',',
                           bool useCRLF = false);
  static void appendField(std::string& out, std::string_view field, Rune comma = ',', bool useCRLF = false);

 private:
  std::string put(std::string_view bytes);
  template <class S>
  std::string writeRecord(std::span<const S> record);

  ByteSink sink_;
  std::string buf_;
  std::size_t bufferSize_;
  std::string error_;
};

}  // namespace govalue::csv
