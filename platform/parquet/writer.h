// Writing Parquet files: flat schemas of optional or required columns, PLAIN values with RLE
// definition levels in v1 data pages, compressed pages, statistics per column chunk.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/parquet/column.h"
#include "platform/parquet/format.h"

namespace platform::parquet {

struct WriteField {
  std::string name;
  PhysicalType type = PhysicalType::Int64;
  LogicalType logical;
  std::optional<ConvertedType> converted;
  bool nullable = true;
  int32_t typeLength = 0;  // FIXED_LEN_BYTE_ARRAY only
};

struct WriterOptions {
  std::string createdBy = "brimvale parquet";
  int32_t formatVersion = 2;
  Codec codec = Codec::Snappy;
  KeyValueList metadata;
  size_t pageBytes = size_t(1) << 20;  // a data page ends once its values pass this size
};

// Writes to `fd` (not owned) from its current position, which must be the file's start.
class FileWriter {
 public:
  FileWriter(int fd, std::vector<WriteField> fields, WriterOptions options);

  // One row group of rows [from, from + count) of every column; an error text, empty on success.
  std::string writeRowGroup(std::span<const ColumnValues> columns, size_t from, size_t count);
  // Writes the footer; an error text, empty on success. Nothing may be written after it.
  std::string close();

  const std::vector<WriteField>& fields() const { return fields_; }

 private:
  std::string put(std::string_view bytes);
  ColumnChunk writeChunk(const WriteField& f, const ColumnValues& c, size_t from, size_t count, std::string& out,
                         int64_t& uncompressed);

  int fd_;
  std::vector<WriteField> fields_;
  WriterOptions options_;
  int64_t offset_ = 0;
  bool started_ = false;
  bool closed_ = false;
  FileMetaData meta_;
};

}  // namespace platform::parquet
