// This file implements Inspect, Read, ReadColumn and Write.
#include <algorithm>
#include <cctype>
#include <thread>

#include "govalue/errors.h"
#include "govalue/fmt.h"
#include "moxela/config.h"
#include "moxela/parquet/internal.h"

namespace moxela::parquet {

using namespace internal;

std::string writerIdentity() { return "go-moxela v" + std::string(moxela::Version); }

namespace {

// The application part of a writer identity: lower case, cut before a following word "version".
std::string applicationOf(std::string_view createdBy) {
  std::string s(createdBy);
  for (char& c : s) c = char(std::tolower(uint8_t(c)));
  for (size_t at = s.find("version"); at != std::string::npos; at = s.find("version", at + 1)) {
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
  std::vector<std::vector<Value>> cells(leaves.size());
  int64_t total = 0;
  for (int64_t g : groups) total += reader->metadata().rowGroups[size_t(g)].numRows;
  for (auto& c : cells) c.reserve(size_t(std::min<int64_t>(total, int64_t(1) << 26)));

  // Row group after row group; within one, every column decodes and converts on its own thread.
  for (int64_t g : groups) {
    if (stopped && stopped()) return {nullptr, cancelledError()};
    std::vector<pq::ColumnValues> columns(leaves.size());
    std::vector<std::string> errors(leaves.size());
    std::vector<char> ok(leaves.size(), 0);
    auto one = [&](size_t i) {
      ok[i] = reader->readColumn(size_t(g), leaves[i], columns[i], errors[i]);
      if (ok[i]) appendColumnValues(fields[i], columns[i], cells[i]);
      columns[i] = pq::ColumnValues();
    };
    std::vector<std::thread> threads;
    for (size_t i = 1; i < leaves.size(); i++) threads.emplace_back(one, i);
    if (!leaves.empty()) one(0);
    for (auto& t : threads) t.join();
    for (size_t i = 0; i < leaves.size(); i++)
      if (!ok[i]) return {nullptr, govalue::errors::New(errors[i])};
  }

  std::vector<DataListRef> lists;
  for (size_t i = 0; i < leaves.size(); i++) {
    DataListRef l = NewDataList();
    l->values() = std::move(cells[i]);
    l->setName(fields[i].name);
    lists.push_back(l);
  }
  DataTableRef t = NewDataTable();
  if (!lists.empty()) t->AppendCols(lists);
  return {t, Value()};
}

std::pair<DataListRef, Value> ReadColumn(std::string_view path, std::string_view column,
                                         const std::vector<int64_t>& rowGroups, const StopCheck& stopped) {
  ReadOptions o;
  o.Columns = {std::string(column)};
  o.RowGroups = rowGroups;
  auto [t, err] = Read(path, o, stopped);
  if (!err.isNil()) return {nullptr, err};
  return {t->GetCol("A"), Value()};
}

Value Write(IDataTable& table, std::string_view path) {
  // Columns and their names, taken inside one job of the table.
  std::vector<std::vector<Value>> cells;
  std::vector<std::string> names;
  table.AtomicDo([&](DataTable& t) {
    int64_t rows = t.maxColLength();
    for (size_t i = 0; i < t.columns().size(); i++) {
      std::vector<Value> v = t.columns()[i]->values();
      v.resize(size_t(rows));
      cells.push_back(std::move(v));
      names.push_back(t.columns()[i]->name());
    }
  });
  const size_t rows = cells.empty() ? 0 : cells[0].size();

  std::vector<Field> fields;
  std::vector<pq::ColumnValues> columns;
  for (size_t i = 0; i < cells.size(); i++) {
    fields.push_back(Field::inferred(names[i], cells[i], true));
    columns.push_back(buildColumn(fields.back(), cells[i]));  // a failed conversion panics here
    cells[i] = {};
  }

  auto [tmp, err] = TempSibling::create(path);
  if (!err.isNil()) return err;
  pq::WriterOptions opt;
  opt.createdBy = writerIdentity();
  opt.formatVersion = 2;
  std::vector<pq::WriteField> schema;
  for (const Field& f : fields) schema.push_back(f.writeField());
  pq::FileWriter writer(tmp->fd(), std::move(schema), opt);
  constexpr size_t kRowGroupRows = 1048576;
  for (size_t from = 0; from < rows; from += kRowGroupRows) {
    std::string e = writer.writeRowGroup(columns, from, std::min(kRowGroupRows, rows - from));
    if (!e.empty()) return govalue::errors::New(e);
  }
  if (std::string e = writer.close(); !e.empty()) return govalue::errors::New(e);
  return tmp->commit();
}

}  // namespace moxela::parquet
