// The evaluation context: the data source a calculation reads through.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "moxela/internal/ccl/ccl_column_cells.h"
#include "moxela/internal/ccl/ccl_compiler.h"
#include "moxela/internal/ccl/ccl_value.h"
#include "moxela/internal/core/biindex.h"

namespace moxela::internal::ccl {

// Positions are 0-based. Lists handed out belong to the caller. Lookups by
// name give -1 beside their error. Nothing here changes the data.
class Context {
 public:
  virtual ~Context() = default;
  virtual Result<std::vector<Value>> GetAllData() = 0;
  virtual Result<Value> GetCell(int64_t col, int64_t row) = 0;
  virtual Result<Value> GetCellByName(std::string_view name, int64_t row) = 0;
  // The current row's cell; nil outside the row.
  virtual Value GetCol(int64_t col) = 0;
  virtual Result<Value> GetColByName(std::string_view name) = 0;
  virtual int64_t GetColCount() = 0;
  virtual Result<std::vector<Value>> GetColData(int64_t col) = 0;
  virtual Result<std::vector<Value>> GetColDataByName(std::string_view name) = 0;
  virtual Result<int64_t> GetColIndexByName(std::string_view name) = 0;
  // A list of its own: later moves of the row position do not change it.
  virtual Value GetCurrentRow() = 0;
  virtual Result<Value> GetRowAt(int64_t row) = 0;
  virtual int64_t GetRowCount() = 0;
  virtual int64_t GetRowIndex() = 0;
  virtual Result<int64_t> GetRowIndexByName(std::string_view name) = 0;
  virtual Status SetRowIndex(int64_t row) = 0;

  // A read-only view of a column's cells that stays valid while the context
  // lives, for sources that hold them as values; empty otherwise.
  virtual std::optional<std::span<const Value>> viewColData(int64_t /*col*/) { return std::nullopt; }
  // The same for a column held as float64 numbers: their payload words.
  virtual std::optional<std::span<const govalue::Word>> viewFloatColumn(int64_t /*col*/) { return std::nullopt; }
};

// The columns a table context reads: views onto cells, kept alive by `owner`
// when they are a private copy.
struct ColumnSnapshot {
  std::vector<ColumnCells> columns;
  std::shared_ptr<const std::vector<core::ValueStore>> owner;

  // A snapshot holding copies of the given cells, each column in the form
  // its store takes (compact when its cells allow it).
  static ColumnSnapshot copyOf(std::vector<std::vector<Value>> cells);
  // A snapshot holding the given stores as they are.
  static ColumnSnapshot holding(std::vector<core::ValueStore> stores);
};

// The context of a table: a snapshot of its columns, its row-name index and
// a column-name map built for this context.
class dataTableContext final : public Context {
 public:
  dataTableContext(ColumnSnapshot data, std::shared_ptr<const core::BiIndex> rowNameMap,
                   std::shared_ptr<const ColumnNameMap> colNameMap);

  // Moves to row k without SetRowIndex's bound check (the commands' walk).
  void placeOnRow(int64_t k) { rowIndex_ = k; }

  Result<std::vector<Value>> GetAllData() override;
  Result<Value> GetCell(int64_t col, int64_t row) override;
  Result<Value> GetCellByName(std::string_view name, int64_t row) override;
  Value GetCol(int64_t col) override;
  Result<Value> GetColByName(std::string_view name) override;
  int64_t GetColCount() override { return int64_t(data_.columns.size()); }
  Result<std::vector<Value>> GetColData(int64_t col) override;
  Result<std::vector<Value>> GetColDataByName(std::string_view name) override;
  Result<int64_t> GetColIndexByName(std::string_view name) override;
  Value GetCurrentRow() override;
  Result<Value> GetRowAt(int64_t row) override;
  int64_t GetRowCount() override { return data_.columns.empty() ? 0 : int64_t(data_.columns[0].size()); }
  int64_t GetRowIndex() override { return rowIndex_; }
  Result<int64_t> GetRowIndexByName(std::string_view name) override;
  Status SetRowIndex(int64_t row) override;
  std::optional<std::span<const Value>> viewColData(int64_t col) override;
  std::optional<std::span<const govalue::Word>> viewFloatColumn(int64_t col) override;
  std::span<const ColumnCells> columns() const { return data_.columns; }

 private:
  // The current row is read from the columns on demand: the same cells a
  // refilled row list would hold, without copying a row per move.
  Value cellOfCurrentRow(size_t col) const {
    const auto& c = data_.columns[col];
    return rowIndex_ >= 0 && size_t(rowIndex_) < c.size() ? c[size_t(rowIndex_)] : Value();
  }

  ColumnSnapshot data_;
  std::shared_ptr<const core::BiIndex> rowNameMap_;
  std::shared_ptr<const ColumnNameMap> colNameMap_;
  int64_t rowIndex_ = 0;
};

}  // namespace moxela::internal::ccl
