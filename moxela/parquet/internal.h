// The package's shared steps: record batches and their reader, the conversions between typed
// columns and lists of values, temporary siblings for safe replacement, and the logger.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "moxela/internal/csv/read_csv.h"
#include "moxela/parquet/parquet.h"
#include "platform/parquet/column.h"
#include "platform/parquet/reader.h"
#include "platform/parquet/writer.h"

namespace moxela::parquet::internal {

namespace pq = platform::parquet;

// How a column's cells become values (the column's type as a columnar table would hold it).
enum class CellKind : uint8_t { Bool, Int32, Int64, Float32, Float64, String, Timestamp, Other };

struct Field {
  std::string name;
  pq::PhysicalType physical = pq::PhysicalType::ByteArray;
  pq::LogicalType logical;
  std::optional<pq::ConvertedType> converted;
  int32_t width = 0;
  bool nullable = true;
  CellKind kind = CellKind::String;

  static Field of(const pq::LeafColumn& leaf);
  // The field type a value list gets when written (the rule of Write): bool, int64, float64,
  // text or timestamp[ns, UTC], by the first value of one of those kinds; text when none.
  static Field inferred(std::string name, std::span<const Value> values, bool nullable);
  bool sameType(const Field& o) const {
    return physical == o.physical && kind == o.kind && logical.kind == o.logical.kind && logical.unit == o.logical.unit &&
           nullable == o.nullable;
  }
  pq::WriteField writeField() const;
};

// Columns of equal length with their fields.
struct RecordBatch {
  std::vector<Field> fields;
  std::vector<pq::ColumnValues> columns;
  int64_t rows = 0;
};

// One cell that is not null, as a value (getVal).
Value getVal(const Field& f, const pq::ColumnValues& c, size_t row);
// A cell, nil for a null.
inline Value cellOrNil(const Field& f, const pq::ColumnValues& c, size_t row) {
  return c.isNull(row) ? Value() : getVal(f, c, row);
}
// A column's cells as list values (chunkedToSlice): typed kinds read nulls as zero values,
// other kinds give nil for nulls. Appends to `out`.
void appendColumnValues(const Field& f, const pq::ColumnValues& c, std::vector<Value>& out);
// The same into c.rows values at dst.
void convertColumnValues(const Field& f, const pq::ColumnValues& c, Value* dst);
// A new table of named columns (repeated names made unique as AppendCols does), taking the cells
// without copying them.
DataTableRef tableOfColumns(const std::vector<std::string>& names, std::vector<std::vector<Value>> cells);
// A batch as a new table, one named column per field (recordToDataTable).
DataTableRef recordToDataTable(const RecordBatch& batch);
// Values converted into a typed column for the field (appendValue/buildArrowArray); a value the
// conversion cannot take raises its panic.
pq::ColumnValues buildColumn(const Field& f, std::span<const Value> values);

// The producer's reader: chosen columns of chosen row groups in batches of a fixed size, a batch
// spanning row groups where needed.
class BatchReader {
 public:
  static std::pair<std::unique_ptr<BatchReader>, Value> open(std::string_view path, const ReadOptions& options,
                                                             int64_t batchSize);
  // The next batch; false at the end or on failure (err set then).
  bool next(RecordBatch& out, Value& err);
  const std::vector<Field>& fields() const { return fields_; }
  // Leaves out the row groups for which `skip` holds (given the file and the group's number),
  // before any is read; returns how many rows that leaves out.
  int64_t skipRowGroups(const std::function<bool(const pq::FileReader&, int64_t)>& skip);

 private:
  bool loadRowGroup(Value& err);

  moxela::internal::csv::FileHandle file_;
  std::unique_ptr<pq::FileReader> reader_;
  std::vector<size_t> leaves_;
  std::vector<Field> fields_;
  std::vector<int64_t> groups_;
  size_t nextGroup_ = 0;
  int64_t batchSize_ = 0;
  RecordBatch current_;  // the loaded row group
  size_t at_ = 0;        // rows of current_ already handed out
};

// Opens the file and its footer; errors in Go's texts (file system) or the reader's.
std::pair<std::unique_ptr<pq::FileReader>, Value> openReader(std::string_view path,
                                                             moxela::internal::csv::FileHandle& file);
// The leaves for `names` (first occurrence kept) or every leaf; "column %s not found".
std::pair<std::vector<size_t>, Value> chooseColumns(const pq::FileReader& r, const std::vector<std::string>& names);
std::pair<std::vector<int64_t>, Value> chooseRowGroups(const pq::FileReader& r, const std::vector<int64_t>& groups);
// Decodes the chosen columns of one row group, each on a thread of its own.
Value readRowGroup(const pq::FileReader& r, int64_t group, const std::vector<size_t>& leaves,
                   std::vector<pq::ColumnValues>& out);

// A new file beside the target, renamed over it by commit(); removed when not committed. An
// existing file of the temporary name is never touched: another name is chosen then.
class TempSibling {
 public:
  // Creates the temporary file; the error is Go's text for the failed create.
  static std::pair<std::unique_ptr<TempSibling>, Value> create(std::string_view target);
  ~TempSibling();
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  // Closes and renames over the target.
  Value commit();

 private:
  std::string target_, path_;
  int fd_ = -1;
  bool done_ = false;
};

// One line through the process's standard logger (standard error, local date and time in front).
void logLine(std::string_view message);

// The error of a cancelled call, replaced by the script's context error on the script side.
Value cancelledError();

}  // namespace moxela::parquet::internal
