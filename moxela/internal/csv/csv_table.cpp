// This file implements tableFromText and tableFromReader: CSV records into table columns, read in pieces on the
// helper threads when the text is large, with the same table and errors as one reader going through it all.
#include "moxela/internal/csv/csv_table.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "govalue/errors.h"
#include "govalue/memory.h"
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
    size_t digits = 0, fraction = 0;
    std::uint64_t mantissa = 0;
    while (i < f.size() && f[i] >= '0' && f[i] <= '9') mantissa = mantissa * 10 + std::uint64_t(f[i++] - '0'), ++digits;
    if (i < f.size() && f[i] == '.') {
      ++i;
      while (i < f.size() && f[i] >= '0' && f[i] <= '9')
        mantissa = mantissa * 10 + std::uint64_t(f[i++] - '0'), ++digits, ++fraction;
    }
    // Up to 15 digits without an exponent: the mantissa and the power of ten
    // are exact doubles, so one division rounds correctly, as Go's ParseFloat
    // does on this form.
    if (i == f.size() && digits > 0 && digits <= 15) {
      static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
      double v = double(mantissa) / kPowersOfTen[fraction];
      return c == '-' ? -v : v;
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

// Cells of one column: the payload words of their one type (a float64 number or a string) while every cell
// has it, which the table then keeps as they are (8 bytes a cell); values once the kinds mix. The words own
// the references they hold.
class Cells {
 public:
  Cells() = default;
  Cells(Cells&& o) noexcept { *this = std::move(o); }
  Cells& operator=(Cells&& o) noexcept {
    if (this != &o) {
      releaseWords();
      words_ = std::exchange(o.words_, {});
      values_ = std::exchange(o.values_, {});
      type_ = std::exchange(o.type_, nullptr);
      general_ = std::exchange(o.general_, false);
    }
    return *this;
  }
  Cells(const Cells&) = delete;
  Cells& operator=(const Cells&) = delete;
  ~Cells() { releaseWords(); }

  std::size_t size() const { return general_ ? values_.size() : words_.size(); }
  bool general() const { return general_; }
  // The type of every word; null while there are none.
  const govalue::Type* type() const { return type_; }

  // Adds a cell of type t whose payload reference (if any) the cells take over.
  void push(const govalue::Type* t, govalue::Word w) {
    if (!general_) {
      if (t == type_ || words_.empty()) {
        type_ = t;
        words_.push_back(w);
        return;
      }
      makeGeneral(0);
    }
    values_.push_back(Value::adopt(t, w));
  }
  // Turns the words into values, with room for `room` of them.
  void makeGeneral(std::size_t room) {
    if (general_) return;
    values_.reserve(std::max(room, values_.size() + words_.size()));
    for (const govalue::Word& w : words_) values_.push_back(Value::adopt(type_, w));
    words_.clear();
    type_ = nullptr;
    general_ = true;
  }
  // Room for `room` cells in the current form, taking memory only as they are filled.
  void reserve(std::size_t room) {
    if (general_) values_.reserve(room);
    else words_.reserve(room);
  }
  // Room for n cells in the current form, with capacity for `room`; new cells are zero words or nils.
  void resize(std::size_t n, std::size_t room, const govalue::Type* t) {
    if (general_) {
      if (n > values_.capacity()) values_.reserve(std::max(n, room));
      values_.resize(n);
      return;
    }
    if (t) type_ = t;
    if (n > words_.capacity()) words_.reserve(std::max(n, room));
    words_.resize(n);
  }
  govalue::Word* words() { return words_.data(); }
  Value* values() { return values_.data(); }
  // Moves the cells to dst (words only when the cells hold words) and keeps the room for the next ones.
  void moveTo(govalue::Word* dst) {
    std::copy(words_.begin(), words_.end(), dst);
    words_.clear();
    type_ = nullptr;
  }
  void moveTo(Value* dst) {
    if (general_) std::move(values_.begin(), values_.end(), dst);
    else
      for (const govalue::Word& w : words_) *dst++ = Value::adopt(type_, w);
    words_.clear();
    values_.clear();
    type_ = nullptr;
    general_ = false;
  }
  // The cells as a list's elements.
  core::ValueStore take() {
    if (general_) {
      if (values_.capacity() > values_.size() + values_.size() / 8) values_.shrink_to_fit();
      core::ValueStore s;
      s.general() = std::exchange(values_, {});
      general_ = false;
      return s;
    }
    if (words_.capacity() > words_.size() + words_.size() / 8) words_.shrink_to_fit();
    return core::ValueStore::adoptWords(std::exchange(type_, nullptr), std::exchange(words_, {}));
  }

 private:
  void releaseWords() {
    if (!general_ && type_ && govalue::payloadIsRef(type_))
      for (const govalue::Word& w : words_) govalue::releaseObj(w.obj);
  }

  std::vector<govalue::Word> words_;
  std::vector<Value> values_;
  const govalue::Type* type_ = nullptr;
  bool general_ = false;
};

// The cells of one column of a run of records. Short texts that repeat share one string (categories, flags,
// dates) until the column shows too many distinct ones to be worth it.
class ColumnBuilder {
 public:
  void add(std::string_view f) {
    if (auto num = parseNumber(f)) {
      govalue::Word w{};
      w.f = *num;
      cells_.push(float64_, w);
      return;
    }
    cells_.push(govalue::types::String(), textWord(f));
  }
  Cells& cells() { return cells_; }
  // Hands the cells over and forgets the shared texts.
  Cells take() {
    seen_ = {};
    return std::move(cells_);
  }

 private:
  // A string's payload word holding a reference of its own.
  govalue::Word textWord(std::string_view f) {
    govalue::Word w{};
    if (f.empty()) return w;
    if (interning_ && f.size() <= 24) {
      auto it = seen_.find(f);
      if (it != seen_.end()) {
        w = it->second.word();
        govalue::retainObj(w.obj);
        return w;
      }
    }
    w.obj = govalue::StrObj::make(f);
    govalue::retainObj(w.obj);
    if (!interning_ || f.size() > 24) return w;
    if (seen_.size() >= 4096 && ++misses_ > 16384) {
      interning_ = false;
      seen_.clear();
      return w;
    }
    govalue::retainObj(w.obj);  // the map's own reference
    Value shared = Value::adopt(govalue::types::String(), w);
    seen_.emplace(shared.str(), std::move(shared));
    return w;
  }

  const govalue::Type* float64_ = govalue::types::Float64();
  Cells cells_;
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

// Room for the whole input in each column, guessed from the bytes the first 1024 rows took.
void reserveAfterFirstRows(Part& part, std::int64_t sizeHint, std::int64_t bytesSoFar) {
  if (part.rows != 1024 || sizeHint <= 0 || bytesSoFar <= 0) return;
  auto expected = std::size_t(double(sizeHint) / double(bytesSoFar) * 1024 * 1.05);
  for (auto& c : part.cols) c.cells().reserve(expected);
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
    reserveAfterFirstRows(part, sizeHint, reader.InputOffset());
  }
}

// The records of a run of text without quotes or carriage returns, read
// without the general reader: each line feed ends a record (empty lines give
// none) and each comma ends a field, as the reader finds them in such text.
// When a record's field count differs from fieldsPerRecord, the part is left
// empty and false returned: the reader then reads the run to give its error.
bool readPlainRecords(std::string_view text, const TableOptions& options, const Layout& layout, Part& part,
                      int fieldsPerRecord) {
  part.cols.resize(layout.ncols);
  std::vector<std::string_view> fields;
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    if (line.empty()) continue;
    fields.clear();
    std::size_t start = 0;
    for (std::size_t i = 0; i < line.size(); ++i)
      if (line[i] == ',') {
        fields.push_back(line.substr(start, i - start));
        start = i + 1;
      }
    fields.push_back(line.substr(start));
    if (fieldsPerRecord > 0 && fields.size() != std::size_t(fieldsPerRecord)) {
      for (auto& c : part.cols) c.take();
      part.reset();
      return false;
    }
    addRecord(part, options, layout, fields.size(), [&](std::size_t i) { return fields[i]; });
    reserveAfterFirstRows(part, std::int64_t(text.size()), std::int64_t(std::min(pos, text.size())));
  }
  return true;
}

// The table's columns and row names, filled part after part.
class TableBuilder {
 public:
  TableBuilder(const TableOptions& options, const Layout& layout) : options_(options), layout_(layout), cols_(layout.ncols) {}

  // Moves the parts' rows in after the rows so far. Once the first parts show how many bytes a row takes,
  // the columns reserve room for the whole text (expectedRows): room that only takes memory once filled.
  // A column stays words while every part's cells are words of its type.
  void append(std::vector<Part>& parts, std::size_t expectedRows) {
    takeRowNames(parts);
    bool empty = std::all_of(cols_.begin(), cols_.end(), [](const auto& c) { return c.size() == 0; });
    if (parts.size() == 1 && empty) {  // the whole input read at once: its columns as they are
      for (std::size_t j = 0; j < cols_.size(); ++j) cols_[j] = parts[0].cols[j].take();
      return;
    }
    std::vector<std::vector<std::size_t>> offsets(cols_.size());
    std::vector<const govalue::Type*> wordType(cols_.size());  // null: the column takes values
    for (std::size_t j = 0; j < cols_.size(); ++j) {
      std::vector<std::size_t>& at = offsets[j];
      at.push_back(cols_[j].size());
      const govalue::Type* t = cols_[j].general() ? nullptr : cols_[j].type();
      bool words = !cols_[j].general();
      for (Part& p : parts) {
        Cells& c = p.cols[j].cells();
        at.push_back(at.back() + c.size());
        if (c.size() == 0) continue;
        if (c.general() || (t && c.type() != t)) words = false;
        t = c.type();
      }
      wordType[j] = words ? t : nullptr;
    }
    runInParts(cols_.size(), [&](std::size_t j) {
      Cells& col = cols_[j];
      std::size_t room = std::max(offsets[j].back(), expectedRows);
      if (!wordType[j]) col.makeGeneral(room);
      col.resize(offsets[j].back(), room, wordType[j]);
    });
    runInParts(cols_.size() * parts.size(), [&](std::size_t k) {
      std::size_t j = k % cols_.size(), p = k / cols_.size();
      Cells& c = parts[p].cols[j].cells();
      if (wordType[j]) c.moveTo(cols_[j].words() + offsets[j][p]);
      else c.moveTo(cols_[j].values() + offsets[j][p]);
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
        DataListRef list = NewDataList(cols_[j].take());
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
  std::vector<Cells> cols_;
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
    parts.clear();
    parts.emplace_back();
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
  // The reader's settings under which text without quotes or carriage returns splits at every comma and line feed.
  const bool plain = first->Comma == ',' && first->Comment == 0 && !first->TrimLeadingSpace;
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
      std::string_view run = window.substr(c.begin, c.end - c.begin);
      bool quoteOrReturn = std::memchr(run.data(), '"', run.size()) || std::memchr(run.data(), '\r', run.size());
      if (plain && !quoteOrReturn && readPlainRecords(run, options, layout, part, fieldsPerRecord))
        return;
      Reader reader(run);
      reader.FieldsPerRecord = fieldsPerRecord;
      readRecords(reader, options, layout, part, std::int64_t(run.size()));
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
