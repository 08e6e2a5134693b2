// Package parquet: Parquet files as tables: inspection, reading, writing, streaming in record
// batches, and the calculation language applied batch by batch (filter and rewrite).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "govalue/value.h"
#include "moxela/datalist.h"
#include "moxela/datatable.h"

namespace moxela::parquet {

using govalue::Value;

struct ReadOptions {
  std::vector<std::string> Columns;  // schema paths; empty: every leaf column
  std::vector<int64_t> RowGroups;    // empty: every row group
};

struct ColumnInfo {
  std::string Name, PhysicalType, LogicalType, Repetition;
};
struct RowGroupInfo {
  int64_t NumRows = 0, TotalByteSize = 0, TotalCompressedSize = 0;
};
struct FileInfo {
  int64_t NumRows = 0;
  int64_t NumRowGroups = 0;
  std::string Version, CreatedBy;
  std::map<std::string, std::string> Metadata;
  std::vector<ColumnInfo> Columns;
  std::vector<RowGroupInfo> RowGroups;
};

// Asked between steps of long reads; true ends the call with a cancellation error (the script
// side returns its context's own error then).
using StopCheck = std::function<bool()>;

std::pair<FileInfo, Value> Inspect(std::string_view path);
std::pair<DataTableRef, Value> Read(std::string_view path, const ReadOptions& options, const StopCheck& stopped = {});
std::pair<DataListRef, Value> ReadColumn(std::string_view path, std::string_view column,
                                         const std::vector<int64_t>& rowGroups, const StopCheck& stopped = {});
Value Write(IDataTable& table, std::string_view path);

std::pair<DataTableRef, Value> FilterWithCCL(std::string_view path, std::string_view expression,
                                             const StopCheck& stopped = {});
Value ApplyCCL(std::string_view path, std::string_view script, const StopCheck& stopped = {});

// The writer identity of Write: "go-moxela v" and the library's version.
std::string writerIdentity();

}  // namespace moxela::parquet
