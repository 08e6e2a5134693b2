// This file implements ReadCSV_String, ReadCSV_File and DetectEncoding: CSV records into a new table.
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <charconv>
#include <unordered_map>
#include <cerrno>
#include <optional>

#include "govalue/errors.h"
#include "govalue/strconv.h"
#include "moxela/internal/csv/read_csv.h"
#include "moxela/internal/encoding.h"
#include "moxela/internal/utils.h"
#include "moxela/logger.h"
#include "moxela/read.h"

namespace moxela {

using internal::Errorf;

namespace {

using govalue::csv::Reader;

// Go's ParseFloat on a field, with a quick answer for plain decimals and for texts that cannot be numbers.
std::optional<double> parseNumber(std::string_view f) {
  if (f.empty()) return std::nullopt;
  char c = f[0];
  bool lead = (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.';
  if (!lead) {
    if (c != 'i' && c != 'I' && c != 'n' && c != 'N') return std::nullopt;
  } else {
    // Sign, digits, point, digits, exponent: the form both parsers read alike.
    size_t i = (c == '-' || c == '+') ? 1 : 0;
    size_t digits = 0;
    while (i < f.size() && f[i] >= '0' && f[i] <= '9') ++i, ++digits;
    if (i < f.size() && f[i] == '.') {
      ++i;
      while (i < f.size() && f[i] >= '0' && f[i] <= '9') ++i, ++digits;
    }
    if (digits > 0 && i < f.size() && (f[i] == 'e' || f[i] == 'E')) {
      size_t j = i + 1;
      if (j < f.size() && (f[j] == '-' || f[j] == '+')) ++j;
      size_t expDigits = 0;
      while (j < f.size() && f[j] >= '0' && f[j] <= '9') ++j, ++expDigits;
      if (expDigits > 0) i = j;
    }
    if (i == f.size() && digits > 0 && digits < 19) {
      double v = 0;
      const char* b = f.data() + (f[0] == '+' ? 1 : 0);
      auto r = std::from_chars(b, f.data() + f.size(), v);
      if (r.ec == std::errc() && r.ptr == f.data() + f.size()) return v;
    } else if (i < f.size()) {
      // Only underscores, hexadecimal forms and special words go on to the full grammar.
      char stop = f[i];
      bool maybe = stop == '_' || stop == 'x' || stop == 'X' || stop == 'i' || stop == 'I' || stop == 'n' || stop == 'N';
      if (!maybe) return std::nullopt;
    }
  }
  auto r = govalue::strconv::ParseFloat(f, 64);
  if (r.ok()) return r.value;
  return std::nullopt;
}

// The cells of one column. Short texts that repeat share one string (categories, flags, dates) until the
// column shows too many distinct ones to be worth it.
class ColumnBuilder {
 public:
  void add(std::string_view f) {
    if (auto num = parseNumber(f)) {
      values_.push_back(Value::Float64(*num));
      return;
    }
    if (!interning_ || f.size() > 24) {
      values_.push_back(Value::String(f));
      return;
    }
    auto it = seen_.find(f);
    if (it != seen_.end()) {
      values_.push_back(it->second);
      return;
    }
    Value v = Value::String(f);
    values_.push_back(v);
    if (seen_.size() >= 4096 && ++misses_ > 16384) {
      interning_ = false;
      seen_.clear();
      return;
    }
    seen_.emplace(v.str(), v);
  }
  std::vector<Value>& values() { return values_; }

 private:
  std::vector<Value> values_;
  std::unordered_map<std::string_view, Value> seen_;
  size_t misses_ = 0;
  bool interning_ = true;
};

// Builds the table from the reader's records. In file mode the first field loses a leading UTF-8 mark and
// records of one empty field are left out, as writing the records back and reading them again would do.
ReadResult buildTable(Reader& reader, bool rowNamesFlag, bool colNamesFlag, bool fileMode, int64_t sizeHint,
                      const std::function<Value(Value)>& wrapError) {
  std::vector<ColumnBuilder> cols;
  int64_t dataRows = 0;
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
      cols.resize(ncols);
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
    for (std::size_t j = skip; j < n && j - skip < cols.size(); ++j) cols[j - skip].add(fieldAt(j));
    firstRecord = false;
    // Room for the whole input, guessed from the bytes the first rows took.
    if (++dataRows == 1024 && sizeHint > 0) {
      auto expected = size_t(double(sizeHint) / double(reader.InputOffset()) * 1024 * 1.05);
      for (auto& c : cols) c.values().reserve(expected);
    }
  }
  DataTableRef table = NewDataTable();
  if (!haveFirst) return {table, Value()};
  table->atomicDo([&](DataTable& t) {
    for (std::size_t j = 0; j < cols.size(); ++j) {
      DataListRef list = NewDataList();
      std::vector<Value>& values = cols[j].values();
      if (values.capacity() > values.size() + values.size() / 8) values.shrink_to_fit();
      list->values() = std::move(values);
      if (colNamesFlag) list->setName(t.safeColName(header[j]));
      t.columns().push_back(list);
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
  return buildTable(reader, rowNamesAsFirstCol, colNamesAsFirstRow, false, int64_t(csvText.size()),
                    [](Value e) { return e; });
}

std::pair<std::string, Value> DetectEncoding(std::string_view path) {
  auto [file, openErr] = internal::csv::openFile(path);
  if (!file.valid()) return {"", Errorf("failed to open file %s: %w", path, openErr)};
  std::string block(8192, '\0');
  ssize_t n;
  do {
    n = ::read(file.get(), block.data(), block.size());
  } while (n < 0 && errno == EINTR);
  if (n < 0) return {"", Errorf("failed to read file %s: %w", path, internal::csv::pathError("read", path, errno))};
  if (n == 0) return {"", Errorf("empty file %s", path)};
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
  for (char& c : encoding) c = char(std::tolower(static_cast<unsigned char>(c)));
  if (encoding == "auto") {
    auto [detected, err] = DetectEncoding(path);
    if (!err.isNil()) return {DataTableRef(), Errorf("failed to auto-detect encoding for %s: %v", path, err)};
    encoding = detected;
    LogInfo("csvxl", "ReadCSV_File", "Auto-detected encoding %s for file %s", encoding, path);
  }
  std::string pathText(path);
  internal::Decoding decoding = internal::decodingForName(encoding);
  // Decoded texts differ in length from the file, so only undecoded files size the columns up front.
  struct stat st {};
  int64_t sizeHint = decoding == internal::Decoding::None && ::fstat(file.get(), &st) == 0 ? int64_t(st.st_size) : 0;
  Reader reader(internal::csv::decodingSource(file.get(), pathText, decoding));
  return buildTable(reader, rowNamesAsFirstCol, colNamesAsFirstRow, true, sizeHint,
                    [&](Value e) { return Errorf("failed to read CSV file %s: %w", pathText, e); });
}

}  // namespace moxela
