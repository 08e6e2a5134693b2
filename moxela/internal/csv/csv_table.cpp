// This file implements tableFromText and tableFromReader: CSV records into table columns, read in pieces on the
// helper threads when the text is large, with the same table and errors as one reader going through it all.
#include "moxela/internal/csv/csv_table.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "govalue/errors.h"
#include "govalue/strconv.h"
#include "moxela/datatable_workers.h"
#include "moxela/internal/csv/read_csv.h"
#include "moxela/internal/csv/record_chunks.h"

namespace moxela::internal::csv {

namespace {

using govalue::csv::ReadError;
using govalue::csv::Reader;

// The default piece: smaller ones cost more to hand out than to read.
constexpr std::size_t kDefaultChunkBytes = std::size_t(1) << 20;
// A window holds this many pieces per helper thread, so that a slow piece does not hold the others up.
constexpr std::size_t kChunksPerHelper = 2;
constexpr std::size_t kMaxChunks = 4096;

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
  // Hands the cells over and forgets the shared texts.
  std::vector<Value> take() {
    seen_ = {};
    return std::move(values_);
  }
  // Moves the cells to dst and keeps the room for the next ones.
  void moveTo(Value* dst) {
    std::move(values_.begin(), values_.end(), dst);
    values_.clear();
  }

 private:
  std::vector<Value> values_;
  std::unordered_map<std::string_view, Value> seen_;
  size_t misses_ = 0;
  bool interning_ = true;
};

// What the first kept record decides for every other one.
struct Layout {
  std::size_t skip = 0;  // fields before the first cell: the row name
  std::size_t ncols = 0;
  std::vector<std::string> header;
};

// The rows of a run of records, in order.
struct Part {
  std::vector<ColumnBuilder> cols;
  std::vector<std::string> rowNames;
  bool anyNamedRow = false;
  std::int64_t rows = 0;
  std::optional<ReadError> error;  // the reader stopped here
  std::int64_t linesBefore = 0;    // lines of the text before this run

  // Ready for the next run; the columns keep their room.
  void reset() {
    rowNames.clear();
    anyNamedRow = false;
    rows = 0;
    error.reset();
  }
};

template <class FieldAt>
void addRecord(Part& part, const TableOptions& options, const Layout& layout, std::size_t n, FieldAt&& fieldAt) {
  if (options.rowNames) {
    part.rowNames.emplace_back(fieldAt(0));
    part.anyNamedRow = part.anyNamedRow || !part.rowNames.back().empty();
  }
  for (std::size_t j = layout.skip; j < n && j - layout.skip < layout.ncols; ++j) part.cols[j - layout.skip].add(fieldAt(j));
  ++part.rows;
}

enum class Start : std::uint8_t { Found, Empty, Failed };

// Reads up to the first kept record, which gives the columns: their names, or the first row (into part).
Start readStart(Reader& reader, const TableOptions& options, Layout& layout, Part& part) {
  layout.skip = options.rowNames ? 1 : 0;
  std::string firstField;  // the first record's first field, mark removed
  for (bool firstRecord = true;; firstRecord = false) {
    Reader::Status s = reader.ReadFields();
    if (s == Reader::Status::Eof) return Start::Empty;
    if (s == Reader::Status::Error) {
      part.error = reader.error();
      return Start::Failed;
    }
    std::size_t n = reader.fieldCount();
    bool marked = options.fileMode && firstRecord;
    if (marked) {
      firstField.assign(reader.field(0));
      stripLeadingMark(firstField);
    }
    auto fieldAt = [&](std::size_t i) { return marked && i == 0 ? std::string_view(firstField) : reader.field(i); };
    if (options.fileMode && n == 1 && fieldAt(0).empty()) continue;
    layout.ncols = n > layout.skip ? n - layout.skip : 0;
    part.cols.resize(layout.ncols);
    if (options.colNames) {
      for (std::size_t j = layout.skip; j < n; ++j) layout.header.emplace_back(fieldAt(j));
    } else {
      addRecord(part, options, layout, n, fieldAt);
    }
    return Start::Found;
  }
}

// Reads the remaining records into part; sizeHint (the bytes the reader will see, 0 unknown) sizes the columns.
void readRecords(Reader& reader, const TableOptions& options, const Layout& layout, Part& part, std::int64_t sizeHint) {
  part.cols.resize(layout.ncols);
  auto fieldAt = [&](std::size_t i) { return reader.field(i); };
  for (;;) {
    Reader::Status s = reader.ReadFields();
    if (s == Reader::Status::Eof) return;
    if (s == Reader::Status::Error) {
      part.error = reader.error();
      return;
    }
    std::size_t n = reader.fieldCount();
    if (options.fileMode && n == 1 && reader.field(0).empty()) continue;
    addRecord(part, options, layout, n, fieldAt);
    // Room for the whole input, guessed from the bytes the first rows took.
    if (part.rows == 1024 && sizeHint > 0) {
      auto expected = std::size_t(double(sizeHint) / double(reader.InputOffset()) * 1024 * 1.05);
      for (auto& c : part.cols) c.values().reserve(expected);
    }
  }
}

// The table's columns and row names, filled part after part.
class TableBuilder {
 public:
  TableBuilder(const TableOptions& options, const Layout& layout) : options_(options), layout_(layout), cols_(layout.ncols) {}

  // Moves the parts' rows in after the rows so far. Once the first parts show how many bytes a row takes,
  // the columns reserve room for the whole text (expectedRows): room that only takes memory once filled.
  void append(std::vector<Part>& parts, std::size_t expectedRows) {
    takeRowNames(parts);
    bool empty = std::all_of(cols_.begin(), cols_.end(), [](const auto& c) { return c.empty(); });
    if (parts.size() == 1 && empty) {  // the whole input read at once: its columns as they are
      for (std::size_t j = 0; j < cols_.size(); ++j) cols_[j] = parts[0].cols[j].take();
      return;
    }
    std::vector<std::vector<std::size_t>> offsets(cols_.size());
    for (std::size_t j = 0; j < cols_.size(); ++j) {
      std::vector<std::size_t>& at = offsets[j];
      at.push_back(cols_[j].size());
      for (Part& p : parts) at.push_back(at.back() + p.cols[j].values().size());
    }
    runInParts(cols_.size(), [&](std::size_t j) {
      std::vector<Value>& col = cols_[j];
      if (offsets[j].back() > col.capacity()) col.reserve(std::max(offsets[j].back(), expectedRows));
      col.resize(offsets[j].back());
    });
    runInParts(cols_.size() * parts.size(), [&](std::size_t k) {
      std::size_t j = k % cols_.size(), p = k / cols_.size();
      parts[p].cols[j].moveTo(cols_[j].data() + offsets[j][p]);
    });
  }

  void takeRowNames(std::vector<Part>& parts) {
    for (Part& p : parts) {
      anyNamedRow_ = anyNamedRow_ || p.anyNamedRow;
      for (std::string& name : p.rowNames) rowNames_.push_back(std::move(name));
    }
  }

  ReadResult finish() {
    DataTableRef table = NewDataTable();
    table->atomicDo([&](DataTable& t) {
      for (std::size_t j = 0; j < cols_.size(); ++j) {
        std::vector<Value>& values = cols_[j];
        if (values.capacity() > values.size() + values.size() / 8) values.shrink_to_fit();
        DataListRef list = NewDataList();
        list->values() = std::move(values);
        if (options_.colNames) list->setName(t.safeColName(layout_.header[j]));
        t.columns().push_back(list);
      }
      if (anyNamedRow_) {
        DataTable::RowNameHints hints;
        RowNameIndex& index = t.ensureRowNames();
        for (std::size_t k = 0; k < rowNames_.size(); ++k)
          if (!rowNames_[k].empty()) index.Set(int64_t(k), t.safeRowName(rowNames_[k], &hints));
      }
    });
    return {table, Value()};
  }

 private:
  const TableOptions& options_;
  const Layout& layout_;
  std::vector<std::vector<Value>> cols_;
  std::vector<std::string> rowNames_;
  bool anyNamedRow_ = false;
};

ReadResult failure(const Part& part, const WrapError& wrapError) {
  ReadError e = *part.error;
  if (e.kind == ReadError::Kind::Parse) {
    e.parse.StartLine += part.linesBefore;
    e.parse.Line += part.linesBefore;
  }
  return {DataTableRef(), wrapError(govalue::errors::New(e.Error()))};
}

std::int64_t countLines(std::string_view s) {
  std::int64_t n = 0;
  for (char c : s) n += c == '\n';
  return n;
}

}  // namespace

std::string_view TextInMemory::next(std::size_t done, std::size_t more) {
  begin_ += done;
  end_ = std::min(text_.size(), std::max(end_, begin_) + std::min(more, text_.size()));
  return text_.substr(begin_, end_ - begin_);
}

ReadResult tableFromReader(Reader& reader, std::int64_t sizeHint, const TableOptions& options,
                           const WrapError& wrapError) {
  std::vector<Part> parts(1);
  Layout layout;
  Start start = readStart(reader, options, layout, parts[0]);
  if (start == Start::Empty) return {NewDataTable(), Value()};
  if (start == Start::Found) readRecords(reader, options, layout, parts[0], sizeHint);
  if (parts[0].error) return failure(parts[0], wrapError);
  TableBuilder table(options, layout);
  table.append(parts, 0);
  return table.finish();
}

ReadResult tableFromText(TextWindows& text, const TableOptions& options, const WrapError& wrapError) {
  const std::size_t chunkBytes = options.chunkBytes ? options.chunkBytes : kDefaultChunkBytes;
  const std::size_t windowBytes = chunkBytes * helperParts() * kChunksPerHelper;
  auto readFailure = [&] { return ReadResult{DataTableRef(), wrapError(text.error())}; };

  // The first records, on a window widened until they are whole.
  std::string_view window = text.next(0, windowBytes);
  std::vector<Part> parts(1);
  Layout layout;
  std::optional<Reader> first;
  for (;;) {
    if (!text.error().isNil()) return readFailure();
    first.emplace(window);
    parts.assign(1, Part{});
    layout = Layout{};
    Start start = readStart(*first, options, layout, parts[0]);
    if (text.atEnd() || std::size_t(first->InputOffset()) < window.size()) {
      if (start == Start::Empty) return {NewDataTable(), Value()};
      if (start == Start::Failed) return failure(parts[0], wrapError);
      break;
    }
    window = text.next(0, window.size());
  }
  const int fieldsPerRecord = first->FieldsPerRecord;  // as the first record set it for the whole text
  std::size_t done = std::size_t(first->InputOffset());
  std::int64_t linesBefore = countLines(window.substr(0, done));
  std::size_t bytesRead = done;
  TableBuilder table(options, layout);
  table.append(parts, 0);
  std::int64_t rowsRead = parts[0].rows;

  // Then window after window: the whole records in it, in pieces side by side.
  for (std::size_t more = windowBytes - std::min(windowBytes, window.size() - done);;) {
    window = text.next(done, more);
    if (!text.error().isNil()) return readFailure();
    bool last = text.atEnd();
    if (window.empty() && last) break;
    std::size_t count = std::min(std::max<std::size_t>(window.size() / chunkBytes, 1), kMaxChunks);
    RecordSplit split = splitAtRecords(window, count, last);
    if (split.end == 0 && !last) {  // one record longer than the window
      done = 0;
      more = std::max(window.size(), windowBytes);
      continue;
    }
    parts.resize(split.chunks.size());  // parts keep their room from window to window
    for (Part& p : parts) p.reset();
    runInParts(parts.size(), [&](std::size_t k) {
      const RecordChunk& c = split.chunks[k];
      Part& part = parts[k];
      part.linesBefore = linesBefore + c.linesBefore;
      Reader reader(window.substr(c.begin, c.end - c.begin));
      reader.FieldsPerRecord = fieldsPerRecord;
      readRecords(reader, options, layout, part, std::int64_t(c.end - c.begin));
    });
    // The first error in text order is the one a single reader would have stopped at.
    for (const Part& p : parts)
      if (p.error) return failure(p, wrapError);
    for (const Part& p : parts) rowsRead += p.rows;
    bytesRead += split.end;
    std::size_t expected = 0;
    if (text.sizeHint() > bytesRead && bytesRead > 0)
      expected = std::size_t(double(rowsRead) * double(text.sizeHint()) / double(bytesRead) * 1.05);
    table.append(parts, expected);
    linesBefore += split.lines;
    done = split.end;
    more = windowBytes - std::min(windowBytes, window.size() - done);
    if (last && done == window.size()) break;
  }
  return table.finish();
}

}  // namespace moxela::internal::csv
