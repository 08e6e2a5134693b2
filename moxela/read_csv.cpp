// This file implements ReadCSV_String, ReadCSV_File and DetectEncoding: CSV records into a new table.
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>

#include "govalue/errors.h"
#include "moxela/internal/csv/csv_table.h"
#include "moxela/internal/csv/file_windows.h"
#include "moxela/internal/csv/read_csv.h"
#include "moxela/internal/encoding.h"
#include "moxela/internal/utils.h"
#include "moxela/logger.h"
#include "moxela/read.h"

namespace moxela {

using internal::Errorf;

ReadResult ReadCSV_String(std::string_view csvText, bool rowNamesAsFirstCol, bool colNamesAsFirstRow) {
  internal::csv::TableOptions options{.rowNames = rowNamesAsFirstCol, .colNames = colNamesAsFirstRow};
  internal::csv::TextInMemory text(csvText);
  // There is no path to name here, so errors pass through unchanged, whereas ReadCSV_File wraps
  // them with the file's path.
  return internal::csv::tableFromText(text, options, [](Value e) { return e; });
}

std::pair<std::string, Value> DetectEncoding(std::string_view path) {
  auto [file, openErr] = internal::csv::openFile(path);
  if (!file.valid()) return {"", Errorf("failed to open file %s: %w", path, openErr)};
  std::string block(8192, '\0');
  ssize_t n;
  // A read interrupted by a signal before it delivers anything fails with EINTR and is simply
  // repeated. Other failures leave the loop with n below zero and errno still set for the message.
  do {
    n = ::read(file.get(), block.data(), block.size());
  } while (n < 0 && errno == EINTR);
  if (n < 0) return {"", Errorf("failed to read file %s: %w", path, internal::csv::pathError("read", path, errno))};
  // Zero bytes means the end of the file was reached at once, so there is nothing to judge an
  // encoding by.
  if (n == 0) return {"", Errorf("empty file %s", path)};
  // The buffer is cut to what was read: a 300-byte file leaves 300 bytes, so the detector doesn't
  // see the zero padding up to 8192.
  block.resize(std::size_t(n));
  std::string why;
  std::string name = internal::detectBlockEncoding(block, &why);
  if (name.empty()) return {"", Errorf("failed to detect encoding for file %s: %w", path, govalue::errors::New(why))};
  return {name, Value()};
}

ReadResult ReadCSV_File(std::string_view path, bool rowNamesAsFirstCol, bool colNamesAsFirstRow,
                        std::span<const std::string> encodings) {
  auto [file, openErr] = internal::csv::openFile(path);
  if (!file.valid()) return {DataTableRef(), openErr};
  std::string encoding = encodings.empty() ? std::string("auto") : encodings[0];
  // Makes "AUTO" and "Auto" equal to "auto" below. The cast is needed because std::tolower is
  // undefined for negative char values.
  for (char& c : encoding) c = char(std::tolower(static_cast<unsigned char>(c)));
  if (encoding == "auto") {
    // DetectEncoding opens the path a second time, so its read doesn't move the position of the
    // file held here, and the readers below still start at the first byte.
    auto [detected, err] = DetectEncoding(path);
    if (!err.isNil()) return {DataTableRef(), Errorf("failed to auto-detect encoding for %s: %v", path, err)};
    encoding = detected;
    LogInfo("csvxl", "ReadCSV_File", "Auto-detected encoding %s for file %s", encoding, path);
  }
  std::string pathText(path);
  internal::csv::TableOptions options{.rowNames = rowNamesAsFirstCol, .colNames = colNamesAsFirstRow, .fileMode = true};
  // Captures pathText by reference, so the wrapper may be used only while this call is running.
  auto wrapError = [&](Value e) { return Errorf("failed to read CSV file %s: %w", pathText, e); };
  internal::Decoding decoding = internal::decodingForName(encoding);
  struct stat st {};
  // A failed fstat counts as not regular. Pipes and devices have no dependable size, so they go to
  // the streaming reader below even when their text needs no decoding.
  bool regular = ::fstat(file.get(), &st) == 0 && S_ISREG(st.st_mode);
  if (decoding == internal::Decoding::None && regular) {
    // UTF-8 files are read window by window, each in pieces side by side.
    internal::csv::FileWindows text(file.get(), pathText, size_t(st.st_size));
    return internal::csv::tableFromText(text, options, wrapError);
  }
  // Decoded texts differ in length from the file, so only undecoded files size the columns up front.
  int64_t sizeHint = decoding == internal::Decoding::None && regular ? int64_t(st.st_size) : 0;
  govalue::csv::Reader reader(internal::csv::decodingSource(file.get(), pathText, decoding));
  return internal::csv::tableFromReader(reader, sizeHint, options, wrapError);
}

}  // namespace moxela
