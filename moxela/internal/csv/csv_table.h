// Tables from CSV records: cells as numbers where Go's float grammar reads them, texts otherwise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "govalue/csv.h"
#include "moxela/read.h"

namespace moxela::internal::csv {

struct TableOptions {
  bool rowNames = false;  // the first field of each record names its row
  bool colNames = false;  // the first record names the columns
  // As read from a file: the first field loses a leading UTF-8 mark and records of one empty field are left
  // out, as writing the records back and reading them again would do.
  bool fileMode = false;
  // The size of the pieces read side by side on the helper threads; 0 takes the default.
  std::size_t chunkBytes = 0;
};

// CSV text handed out in windows, so that a large file is never held whole.
class TextWindows {
 public:
  virtual ~TextWindows() = default;
  // Drops the first `done` bytes of the current window and returns the rest followed by up to `more` bytes
  // of new text. The view stays valid until the next call.
  virtual std::string_view next(std::size_t done, std::size_t more) = 0;
  // The last view reached the end of the text (or a read failed).
  virtual bool atEnd() const = 0;
  // Why a read failed (Go's error value), nil when none did.
  virtual govalue::Value error() const { return {}; }
  // The expected length of the whole text, 0 when unknown.
  virtual std::size_t sizeHint() const = 0;
};

// Windows over text the caller keeps alive.
class TextInMemory final : public TextWindows {
 public:
  explicit TextInMemory(std::string_view text) : text_(text) {}
  std::string_view next(std::size_t done, std::size_t more) override;
  bool atEnd() const override { return end_ == text_.size(); }
  std::size_t sizeHint() const override { return text_.size(); }

 private:
  std::string_view text_;
  std::size_t begin_ = 0, end_ = 0;
};

// Turns the reader's error into the error value the caller reports.
using WrapError = std::function<govalue::Value(govalue::Value)>;

// The table of the records in the text, read window by window in pieces on the helper threads; on a reader
// error a null table and the error. The table, the error and its line numbers are those of one reader going
// through the whole text, however it is cut.
ReadResult tableFromText(TextWindows& text, const TableOptions& options, const WrapError& wrapError);

// The same from a reader over a byte source, on the calling thread. sizeHint is the expected number of bytes
// (0 unknown), used to size the columns after the first rows.
ReadResult tableFromReader(govalue::csv::Reader& reader, std::int64_t sizeHint, const TableOptions& options,
                           const WrapError& wrapError);

}  // namespace moxela::internal::csv
