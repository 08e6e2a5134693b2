// This file implements the table evaluation context.
#include "moxela/internal/ccl/ccl_context.h"

namespace moxela::internal::ccl {

// Answers an evaluation's reads from a fixed set of column views and one movable row position.
// Lookups by name find a position in a map first and then go on as lookups by position do. Reads
// of the current row give nil where a column has no such row, while reads of a cell at a given row
// fail. The views point into stores that a shared owner keeps alive, so copies of a snapshot read
// the same cells.
ColumnSnapshot ColumnSnapshot::copyOf(std::vector<std::vector<Value>> cells) {
  std::vector<core::ValueStore> stores;
  stores.reserve(cells.size());
  for (auto& c : cells) stores.emplace_back(std::move(c));
  return holding(std::move(stores));
}

// The views are taken from the stores in their final place, inside the shared const vector, which
// can no longer grow and move them. The owner has to travel with the views, as they hold bare
// pointers into its stores.
ColumnSnapshot ColumnSnapshot::holding(std::vector<core::ValueStore> stores) {
  auto owner = std::make_shared<const std::vector<core::ValueStore>>(std::move(stores));
  ColumnSnapshot s;
  for (const auto& c : *owner) s.columns.emplace_back(c);
  s.owner = std::move(owner);
  return s;
}

// Either map may be null: lookups by name then return an error, and access by position still
// works.
dataTableContext::dataTableContext(ColumnSnapshot data, std::shared_ptr<const core::BiIndex> rowNameMap,
                                   std::shared_ptr<const ColumnNameMap> colNameMap)
    : data_(std::move(data)), rowNameMap_(std::move(rowNameMap)), colNameMap_(std::move(colNameMap)) {}

// Cells come column after column, not row after row: columns [1, 2] and [3, 4] give 1, 2, 3, 4.
// Summing the sizes first allows for columns of different lengths.
Result<std::vector<Value>> dataTableContext::GetAllData() {
  std::vector<Value> out;
  size_t total = 0;
  for (const auto& c : data_.columns) total += c.size();
  out.reserve(total);
  for (const auto& c : data_.columns)
    for (size_t i = 0; i < c.size(); ++i) out.push_back(c[i]);
  return out;
}

Result<Value> dataTableContext::GetCell(int64_t col, int64_t row) {
  if (col < 0 || col >= GetColCount()) return fail("column index %d out of range", col);
  const auto& c = data_.columns[size_t(col)];
  // The row is checked against this column's own length, not the table's row count.
  if (row < 0 || row >= int64_t(c.size())) return fail("row index %d out of range for column %d", row, col);
  return c[size_t(row)];
}

Result<Value> dataTableContext::GetCellByName(std::string_view name, int64_t row) {
  if (!colNameMap_) return fail("column name reference used but no column name mapping provided");
  auto it = colNameMap_->find(std::string(name));
  if (it == colNameMap_->end()) return fail("column name '%s' not found", name);
  return GetCell(it->second, row);
}

// A position outside the table gives nil here, whereas GetColByName reports an error when the map
// leads to such a position.
Value dataTableContext::GetCol(int64_t col) {
  if (col < 0 || col >= GetColCount()) return Value();
  return cellOfCurrentRow(size_t(col));
}

Result<Value> dataTableContext::GetColByName(std::string_view name) {
  if (!colNameMap_) return fail("column name reference ['%s'] used but no column name mapping provided", name);
  auto it = colNameMap_->find(std::string(name));
  if (it == colNameMap_->end()) return fail("column name '%s' not found", name);
  if (it->second < 0 || it->second >= GetColCount())
    return fail("column ['%s'] (index %d) out of range", name, it->second);
  return cellOfCurrentRow(size_t(it->second));
}

Result<std::vector<Value>> dataTableContext::GetColData(int64_t col) {
  if (col < 0 || col >= GetColCount()) return fail("column index %d out of range", col);
  const auto& c = data_.columns[size_t(col)];
  // A general column is copied as one range; a compact one has no values to copy, so each is made
  // from its word.
  if (c.values()) return std::vector<Value>(c.values(), c.values() + c.size());
  std::vector<Value> out;
  out.reserve(c.size());
  for (size_t i = 0; i < c.size(); ++i) out.push_back(c[i]);
  return out;
}

std::optional<std::span<const Value>> dataTableContext::viewColData(int64_t col) {
  if (col < 0 || col >= GetColCount()) return std::nullopt;
  const auto& c = data_.columns[size_t(col)];
  // Null values with a size above zero mean a compact column, which cannot be viewed as values. An
  // empty column still gives a view, of no cells.
  if (!c.values() && !c.empty()) return std::nullopt;
  return std::span<const Value>(c.values(), c.size());
}

std::optional<std::span<const govalue::Word>> dataTableContext::viewFloatColumn(int64_t col) {
  if (col < 0 || col >= GetColCount()) return std::nullopt;
  const auto& c = data_.columns[size_t(col)];
  // Words of another type would be misread as floats, so the one type of the column must be
  // exactly float64.
  if (!c.words() || c.compactType() != typeOf::Float64()) return std::nullopt;
  return std::span<const govalue::Word>(c.words(), c.size());
}

Result<std::vector<Value>> dataTableContext::GetColDataByName(std::string_view name) {
  if (!colNameMap_) return fail("column name reference used but no column name mapping provided");
  auto it = colNameMap_->find(std::string(name));
  if (it == colNameMap_->end()) return fail("column name '%s' not found", name);
  return GetColData(it->second);
}

// The position is returned as the map holds it, with no range check; the getters that take a
// position make their own.
Result<int64_t> dataTableContext::GetColIndexByName(std::string_view name) {
  if (!colNameMap_) return {-1, fail("column name reference used but no column name mapping provided")};
  auto it = colNameMap_->find(std::string(name));
  if (it == colNameMap_->end()) return {-1, fail("column name '%s' not found", name)};
  return it->second;
}

Value dataTableContext::GetCurrentRow() {
  std::vector<Value> row;
  row.reserve(data_.columns.size());
  for (size_t c = 0; c < data_.columns.size(); ++c) row.push_back(cellOfCurrentRow(c));
  return makeList(std::move(row));
}

// Only a negative row fails. A row past the end of a column gives nil for it, so the list has one
// item per column: row 5 of three two-row columns is three nils.
Result<Value> dataTableContext::GetRowAt(int64_t row) {
  if (row < 0) return fail("row index %d out of range", row);
  std::vector<Value> out;
  out.reserve(data_.columns.size());
  for (const auto& c : data_.columns) out.push_back(size_t(row) < c.size() ? c[size_t(row)] : Value());
  return makeList(std::move(out));
}

Result<int64_t> dataTableContext::GetRowIndexByName(std::string_view name) {
  if (!rowNameMap_) return {-1, fail("row name '%s' used but no row name mapping provided", name)};
  auto [id, found] = rowNameMap_->Index(name);
  if (!found) return {-1, fail("row name '%s' not found", name)};
  return id;
}

Status dataTableContext::SetRowIndex(int64_t row) {
  if (row < 0) return "row index cannot be negative";
  // The first column's length is the bound, as in GetRowCount. With no columns, any row from 0 up
  // is accepted. A refused row leaves the old position in place.
  if (!data_.columns.empty() && row >= int64_t(data_.columns[0].size()))
    return govalue::fmt::sprintf("row index %d out of range", row);
  rowIndex_ = row;
  return std::nullopt;
}

}  // namespace moxela::internal::ccl
