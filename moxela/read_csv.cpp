// This file implements ReadCSV_String, ReadCSV_File and DetectEncoding: CSV records into a new table.
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <optional>

#include "govalue/errors.h"
#include "govalue/strconv.h"
#include "moxela/internal/csv/read_csv.h"
#include "moxela/internal/encoding.h"
#include "moxela/logger.h"
#include "moxela/read.h"

namespace moxela {

namespace {

using govalue::csv::Reader;

Value errorf(std::string_view format, const auto&... args) {
  Value vs[] = {govalue::fmt::toValue(args)..., Value()};
  return govalue::fmt::Errorf(format, std::span<const Value>(vs, sizeof...(args)));
}

// A float when the whole field is one of Go's float texts within range, else the text itself.
Value cellOf(std::string_view f) {
  if (!f.empty()) {
    char c = f[0];
    if ((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'i' || c == 'I' || c == 'n' || c == 'N') {
      auto r = govalue::strconv::ParseFloat(f, 64);
      if (r.ok()) return Value::Float64(r.value);
    }
  }
  return Value::String(f);
}

// Builds the table from the reader's records. In file mode the first field loses a leading UTF-8 mark and
// records of one empty field are left out, as writing the records back and reading them again would do.
ReadResult buildTable(Reader& reader, bool rowNamesFlag, bool colNamesFlag, bool fileMode,
                      const std::function<Value(Value)>& wrapError) {
  std::vector<DataListRef> cols;
  std::vector<std::string> header;
  std::vector<std::string> rowNameFields;
  bool haveFirst = false, firstRecord = true, anyNamedRow = false;
  std::size_t skip = rowNamesFlag ? 1 : 0;
  std::string firstField;  // the first record's first field, mark removed
  for (;;) {
    Reader::Status s = reader.ReadFields();
    if (s == Reader::Status::Eof) break;
    if (s == Reader::Status::Error) return {DataTableRef(), wrapError(govalue::errors::New(reader.error().Error()))};
    std::size_t n = reader.fieldCount();
    auto fieldAt = [&](std::size_t i) -> std::string_view {
      return (fileMode && firstRecord && i == 0) ? std::string_view(firstField) : reader.field(i);
    };
    if (fileMode && firstRecord) {
      firstField.assign(reader.field(0));
      internal::csv::stripLeadingMark(firstField);
    }
    bool dropped = fileMode && n == 1 && fieldAt(0).empty();
    if (dropped) {
      firstRecord = false;
      continue;
    }
    if (!haveFirst) {
      haveFirst = true;
      std::size_t ncols = n > skip ? n - skip : 0;
      cols.reserve(ncols);
      for (std::size_t j = 0; j < ncols; ++j) cols.push_back(NewDataList());
      if (colNamesFlag) {
        for (std::size_t j = skip; j < n; ++j) header.emplace_back(fieldAt(j));
        firstRecord = false;
        continue;
      }
    }
    if (rowNamesFlag) {
      rowNameFields.emplace_back(fieldAt(0));
      anyNamedRow = anyNamedRow || !rowNameFields.back().empty();
    }
    for (std::size_t j = skip; j < n && j - skip < cols.size(); ++j)
      cols[j - skip]->values().push_back(cellOf(fieldAt(j)));
    firstRecord = false;
  }
  DataTableRef table = NewDataTable();
  if (!haveFirst) return {table, Value()};
  table->atomicDo([&](DataTable& t) {
    for (std::size_t j = 0; j < cols.size(); ++j) {
      if (colNamesFlag) cols[j]->setName(t.safeColName(header[j]));
      t.columns().push_back(cols[j]);
    }
    if (anyNamedRow) {
      DataTable::RowNameHints hints;
      RowNameIndex& index = t.ensureRowNames();
      for (std::size_t k = 0; k < rowNameFields.size(); ++k) {
        if (rowNameFields[k].empty()) continue;
        std::string name = t.safeRowName(rowNameFields[k], &hints);
        index.Set(int64_t(k), name);
      }
    }
  });
  return {table, Value()};
}

}  // namespace

ReadResult ReadCSV_String(std::string_view csvText, bool rowNamesAsFirstCol, bool colNamesAsFirstRow) {
  Reader reader(csvText);
  return buildTable(reader, rowNamesAsFirstCol, colNamesAsFirstRow, false, [](Value e) { return e; });
}

std::pair<std::string, Value> DetectEncoding(std::string_view path) {
  auto [file, openErr] = internal::csv::openFile(path);
  if (!file.valid()) return {"", errorf("failed to open file %s: %w", path, openErr)};
  std::string block(8192, '\0');
  ssize_t n;
  do {
    n = ::read(file.get(), block.data(), block.size());
  } while (n < 0 && errno == EINTR);
  if (n < 0) return {"", errorf("failed to read file %s: %w", path, internal::csv::pathError("read", path, errno))};
  if (n == 0) return {"", errorf("empty file %s", path)};
  block.resize(std::size_t(n));
  std::string why;
  std::string name = internal::detectBlockEncoding(block, &why);
  if (name.empty()) return {"", errorf("failed to detect encoding for file %s: %w", path, govalue::errors::New(why))};
  return {name, Value()};
}

ReadResult ReadCSV_File(std::string_view path, bool rowNamesAsFirstCol, bool colNamesAsFirstRow,
                        std::span<const std::string> encodings) {
  auto [file, openErr] = internal::csv::openFile(path);
  if (!file.valid()) return {DataTableRef(), openErr};
  std::string encoding = encodings.empty() ? std::string("auto") : encodings[0];
  for (char& c : encoding) c = char(std::tolower(static_cast<unsigned char>(c)));
  if (encoding == "auto") {
    auto [detected, err] = DetectEncoding(path);
    if (!err.isNil()) return {DataTableRef(), errorf("failed to auto-detect encoding for %s: %v", path, err)};
    encoding = detected;
    LogInfo("csvxl", "ReadCSV_File", "Auto-detected encoding %s for file %s", encoding, path);
  }
  std::string pathText(path);
  Reader reader(internal::csv::decodingSource(file.get(), pathText, internal::decodingForName(encoding)));
  return buildTable(reader, rowNamesAsFirstCol, colNamesAsFirstRow, true,
                    [&](Value e) { return errorf("failed to read CSV file %s: %w", pathText, e); });
}

}  // namespace moxela
