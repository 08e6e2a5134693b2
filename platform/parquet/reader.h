// Reading Parquet files: the footer, the schema's leaf columns and whole column chunks decoded
// into typed values. Only what a column chunk's footer entry points at is read from disk.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/parquet/column.h"
#include "platform/parquet/format.h"

namespace platform::parquet {

struct LeafColumn {
  std::string name;               // the leaf's own name
  std::string path;               // the names from the root's child down, joined by "."
  size_t schemaIndex = 0;         // position in FileMetaData::schema
  SchemaElement element;          // with a logical type derived from an old annotation when missing
  int maxDefinitionLevel = 0;
  int maxRepetitionLevel = 0;
  bool nested() const { return maxRepetitionLevel > 0 || path.find('.') != std::string::npos; }
};

class FileReader {
 public:
  // Reads and checks the footer of the file open on `fd` (not owned, must stay open while the
  // reader is used). On failure returns null with `error` set.
  static std::unique_ptr<FileReader> open(int fd, std::string& error);
  // The same over bytes held in memory.
  static std::unique_ptr<FileReader> openBytes(std::string bytes, std::string& error);

  const FileMetaData& metadata() const { return meta_; }
  const std::vector<LeafColumn>& leaves() const { return leaves_; }
  int64_t numRowGroups() const { return int64_t(meta_.rowGroups.size()); }
  // The leaf whose path is `path`, or -1.
  int64_t findLeaf(std::string_view path) const;

  // Decodes one column chunk; thread-safe (reads with pread). On failure returns false with
  // `error` set.
  bool readColumn(size_t rowGroup, size_t leaf, ColumnValues& out, std::string& error) const;
  // Bytes read from the file so far (footer and column chunks).
  int64_t bytesRead() const { return bytesRead_.load(std::memory_order_relaxed); }

 private:
  FileReader() = default;
  bool init(std::string& error);
  std::string readRange(int64_t offset, int64_t length) const;
  void decodeChunk(size_t rowGroup, size_t leaf, ColumnValues& out) const;

  int fd_ = -1;
  std::string memory_;  // the file's bytes when opened from memory
  bool inMemory_ = false;
  int64_t size_ = 0;
  int64_t dataEnd_ = 0;  // where the footer starts
  FileMetaData meta_;
  std::vector<LeafColumn> leaves_;
  mutable std::atomic<int64_t> bytesRead_{0};
};

}  // namespace platform::parquet
