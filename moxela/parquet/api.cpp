// This file implements Inspect, Read, ReadColumn and Write.
#include <algorithm>
#include <cctype>
#include <atomic>
#include <exception>
#include <thread>

#include "govalue/errors.h"
#include "govalue/fmt.h"
#include "moxela/config.h"
#include "moxela/parquet/internal.h"
#include "platform/parquet/parallel.h"

namespace moxela::parquet {

using namespace internal;

// Reads chosen columns and row groups of a Parquet file into a table, describes a file from its
// metadata, and writes a table out as a file. Read picks the columns and groups, decodes them in
// parallel, converts the typed values into one list per column and builds the table; ReadColumn is
// a Read of a single column. Write converts the table inside one AtomicDo job, writes to a
// temporary sibling and commits it last, so an error before that leaves the target uncommitted.
// Errors come back as a Value that is nil on success.
std::string writerIdentity() { return "go-moxela v" + std::string(moxela::Version); }

namespace {

// The application part of a writer identity: lower case, cut before a following word "version".
std::string applicationOf(std::string_view createdBy) {
  std::string s(createdBy);
  // tolower needs a non-negative argument, and a plain char above 127 may be negative, hence the
  // cast.
  for (char& c : s) c = char(std::tolower(uint8_t(c)));
  for (size_t at = s.find("version"); at != std::string::npos; at = s.find("version", at + 1)) {
    // The match must be a whole word after white space: "Lib version 3" is cut to "lib", while
    // "subversion 3" is kept whole because a letter precedes the match.
    bool wordStart = at > 0 && std::isspace(uint8_t(s[at - 1]));
    bool wordEnd = at + 7 == s.size() || !std::isalnum(uint8_t(s[at + 7]));
    if (!wordStart || !wordEnd) continue;
    size_t cut = at;
    while (cut > 0 && std::isspace(uint8_t(s[cut - 1]))) cut--;
    return s.substr(0, cut);
  }
  return s;
}

std::string repetitionName(const std::optional<pq::Repetition>& r) {
  if (!r) return "<unset>";
  switch (*r) {
    case pq::Repetition::Required: return "required";
    case pq::Repetition::Optional: return "optional";
    case pq::Repetition::Repeated: return "repeated";
  }
  return "<unset>";
}

}  // namespace

std::pair<FileInfo, Value> Inspect(std::string_view path) {
  moxela::internal::csv::FileHandle file;
  auto [reader, err] = openReader(path, file);
  if (!err.isNil()) return {FileInfo{}, err};
  const pq::FileMetaData& m = reader->metadata();
  FileInfo info;
  info.NumRows = m.numRows;
  info.NumRowGroups = int64_t(m.rowGroups.size());
  info.Version = m.version == 2 ? "v2.6" : "v1.0";
  info.CreatedBy = applicationOf(m.createdBy);
  for (const auto& [k, v] : m.keyValueMetadata) info.Metadata[k] = v;
  for (const pq::LeafColumn& leaf : reader->leaves()) {
    ColumnInfo c;
    c.Name = leaf.name;
    // In a Parquet schema only group nodes go without a physical type, so a leaf's type is
    // dereferenced untested.
    c.PhysicalType = std::string(pq::physicalTypeName(int32_t(*leaf.element.type)));
    c.LogicalType = pq::logicalTypeText(leaf.element);
    c.Repetition = repetitionName(leaf.element.repetition);
    info.Columns.push_back(std::move(c));
  }
  for (const pq::RowGroup& g : m.rowGroups)
    info.RowGroups.push_back({g.numRows, g.totalByteSize, g.totalCompressedSize.value_or(0)});
  return {std::move(info), Value()};
}

std::pair<DataTableRef, Value> Read(std::string_view path, const ReadOptions& options, const StopCheck& stopped) {
  moxela::internal::csv::FileHandle file;
  auto [reader, err] = openReader(path, file);
  if (!err.isNil()) return {nullptr, err};
  auto [leaves, colErr] = chooseColumns(*reader, options.Columns);
  if (!colErr.isNil()) return {nullptr, colErr};
  auto [groups, groupErr] = chooseRowGroups(*reader, options.RowGroups);
  if (!groupErr.isNil()) return {nullptr, groupErr};

  std::vector<Field> fields;
  for (size_t leaf : leaves) fields.push_back(Field::of(reader->leaves()[leaf]));
  // Two passes over every (row group, column) pair, each pair on the next free thread: decoding
  // into typed values, then (once every count is known from the data, not the footer alone)
  // converting into the column's list at the pair's place.
  const size_t ncols = leaves.size(), tasks = groups.size() * ncols;
  // Task k stands for row group k / ncols and column k % ncols: with 3 columns, task 7 is group 2,
  // column 1. Without columns there are no tasks, so the division by ncols never runs.
  std::vector<std::string> errors(tasks);
  std::vector<pq::ColumnValues> typed(tasks);
  auto runTasks = [&](auto&& task) {
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    // The atomic counter gives each index to one worker. After a failure no further task starts,
    // but those under way finish.
    auto worker = [&] {
      for (size_t k = next++; k < tasks && !failed; k = next++)
        if (!task(k)) failed = true;
    };
    // hardware_concurrency may return 0, hence the floor of 1. The calling thread works too, so 8
    // cores and 3 tasks start 2 new threads.
    size_t nthreads = std::min<size_t>(tasks, std::max(1u, std::thread::hardware_concurrency()));
    std::vector<std::thread> threads;
    for (size_t i = 1; i < nthreads; i++) threads.emplace_back(worker);
    if (tasks) worker();
    // The workers refer to locals of this call, so they must be joined before it returns.
    for (auto& t : threads) t.join();
  };
  runTasks([&](size_t k) {
    // The stop check runs at the first column of a row group, to keep it rare. Several workers may
    // call it at the same time.
    if (stopped && k % ncols == 0 && stopped()) {
      errors[k] = "context canceled";
      return false;
    }
    return reader->readColumn(size_t(groups[k / ncols]), leaves[k % ncols], typed[k], errors[k]);
  });
  // Errors are reported in task order, not in the order they happened. The text "context canceled"
  // is the marker that is turned into the cancellation error.
  for (size_t k = 0; k < tasks; k++) {
    if (errors[k] == "context canceled") return {nullptr, cancelledError()};
    if (!errors[k].empty()) return {nullptr, govalue::errors::New(errors[k])};
  }
  if (stopped && stopped()) return {nullptr, cancelledError()};
  std::vector<std::vector<Value>> cells(ncols);
  std::vector<size_t> offsets(tasks);
  for (size_t ci = 0; ci < ncols; ci++) {
    size_t n = 0;
    for (size_t gi = 0; gi < groups.size(); gi++) {
      // Running sum of rows within one column: groups of 5 and 3 rows get offsets 0 and 5, and the
      // list is sized to 8. The tasks can then write to separate ranges without a lock.
      offsets[gi * ncols + ci] = n;
      n += typed[gi * ncols + ci].rows;
    }
    cells[ci].resize(n);
  }
  runTasks([&](size_t k) {
    convertColumnValues(fields[k % ncols], typed[k], cells[k % ncols].data() + offsets[k]);
    // Drops the decoded form as soon as it is converted, so both forms of the whole result are not
    // held at once.
    typed[k] = pq::ColumnValues();
    return true;
  });

  std::vector<std::string> names;
  for (const Field& f : fields) names.push_back(f.name);
  return {tableOfColumns(names, std::move(cells)), Value()};
}

std::pair<DataListRef, Value> ReadColumn(std::string_view path, std::string_view column,
                                         const std::vector<int64_t>& rowGroups, const StopCheck& stopped) {
  ReadOptions o;
  o.Columns = {std::string(column)};
  o.RowGroups = rowGroups;
  auto [t, err] = Read(path, o, stopped);
  if (!err.isNil()) return {nullptr, err};
  // The table holds the requested column first, and "A" addresses the first column whatever its
  // name.
  return {t->GetCol("A"), Value()};
}

Value Write(IDataTable& table, std::string_view path) {
  // Each column's field and typed values, converted inside one job of the table, a thread per
  // column; a value its column cannot take raises the conversion's panic here.
  std::vector<Field> fields;
  std::vector<pq::ColumnValues> columns;
  size_t rows = 0;
  table.AtomicDo([&](DataTable& t) {
    rows = size_t(t.maxColLength());
    const size_t n = t.columns().size();
    fields.resize(n);
    columns.resize(n);
    // Both vectors are sized beforehand and each thread writes its own index, so no lock is needed
    // between the threads.
    pq::forEachOnItsOwnThread(n, [&](size_t i) {
      const std::vector<Value>& values = t.columns()[i]->values();
      fields[i] = Field::inferred(t.columns()[i]->name(), values, true);
      columns[i] = buildColumn(fields[i], values);
      while (columns[i].rows < rows) columns[i].appendNull();  // shorter columns pad with nil
    });
  });

  auto [tmp, err] = TempSibling::create(path);
  if (!err.isNil()) return err;
  pq::WriterOptions opt;
  opt.createdBy = writerIdentity();
  opt.formatVersion = 2;
  std::vector<pq::WriteField> schema;
  for (const Field& f : fields) schema.push_back(f.writeField());
  pq::FileWriter writer(tmp->fd(), std::move(schema), opt);
  constexpr size_t kRowGroupRows = 1048576;
  // A table of 2500000 rows becomes groups of 1048576, 1048576 and 402848 rows. With no rows the
  // loop is skipped and the file is still closed and committed.
  for (size_t from = 0; from < rows; from += kRowGroupRows) {
    std::string e = writer.writeRowGroup(columns, from, std::min(kRowGroupRows, rows - from));
    if (!e.empty()) return govalue::errors::New(e);
  }
  // A Parquet file ends with its footer, so the writer must be closed before the temporary is
  // committed.
  if (std::string e = writer.close(); !e.empty()) return govalue::errors::New(e);
  return tmp->commit();
}

}  // namespace moxela::parquet
