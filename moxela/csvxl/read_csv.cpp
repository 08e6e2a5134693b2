// This file implements ReadCsvToString: a CSV file in any supported encoding as UTF-8 CSV text.
#include <cctype>

#include "govalue/errors.h"
#include "moxela/csvxl/csvxl.h"
#include "moxela/internal/csv/read_csv.h"
#include "moxela/internal/utils.h"
#include "moxela/logger.h"
#include "moxela/read.h"

namespace moxela::csvxl {

using internal::Errorf;

// The file is opened before the encoding count is checked, so a path that cannot be opened is
// reported first. Each failure returns an empty text with the error, so callers must test the
// error, as an empty text alone may also be a success.
std::pair<std::string, Value> ReadCsvToString(std::string_view csvFile, std::span<const std::string> encoding) {
  auto [file, openErr] = internal::csv::openFile(csvFile);
  if (!file.valid()) return {"", Errorf("failed to open CSV file %s: %w", csvFile, openErr)};
  if (encoding.size() > 1) return {"", govalue::errors::New("too many arguments for encoding")};
  std::string name = encoding.empty() ? std::string(Auto) : encoding.front();
  // The match is exact: "Auto" would go to the decoder as an encoding name. Detection works from
  // the path, while the text is read through the descriptor opened above.
  if (name == Auto) {
    auto [detected, err] = DetectEncoding(csvFile);
    if (!err.isNil()) return {"", Errorf("failed to auto-detect encoding for %s: %v", csvFile, err)};
    name = detected;
    LogInfo("csvxl", "ReadCsvToString", "Auto-detected encoding %s for file %s", name, csvFile);
  }
  auto [text, err] = internal::csv::ReadCSVWithEncoding(file.get(), csvFile, name);
  if (!err.isNil()) return {"", Errorf("failed to read CSV file %s: %w", csvFile, err)};
  return {std::move(text), Value()};
}

}  // namespace moxela::csvxl
