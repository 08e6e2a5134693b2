// DataTable: the library's table of DataList columns with optional row names, and IDataTable.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "govalue/fmt.h"
#include "govalue/object.h"
#include "govalue/value.h"
#include "moxela/atomic.h"
#include "moxela/datalist.h"
#include "moxela/error_buffer.h"
#include "moxela/internal/core/biindex.h"
#include "moxela/internal/row_scan.h"

namespace gointerp::sqldb {
class Database;
}

namespace moxela {

class DataTable;
struct ToSQLOptions;

namespace internal {
// A job of the table group `group` (tables sharing one serialisation) is
// about to run on this thread, maybe inside a filter's test of that group.
void noteNestedTableJob(const void* group);
}  // namespace internal
class IDataTable;
using DataTableRef = govalue::Ref<DataTable>;
using RowNameIndex = internal::core::BiIndex;
using RowNameIndexRef = std::shared_ptr<RowNameIndex>;

// A job run on a table while it is serialised.
using DataTableJob = std::function<void(DataTable&)>;
// One appended row keyed by column letters or names, in the map's order.
using RowValueMap = std::vector<std::pair<std::string, Value>>;
// Data/ToMap: key -> the column list itself (its storage is the table's).
using ColumnMap = std::map<std::string, DataListRef>;

// Test functions of the filters; a Go panic inside arrives as govalue::GoPanic.
using CellTest = std::function<bool(int64_t row, std::string_view colLetters, const Value& cell)>;
using ColumnCellTest = std::function<bool(int64_t row, std::string_view rowName, const Value& cell)>;
using RowCellTest = std::function<bool(std::string_view colLetters, std::string_view colName, const Value& cell)>;
// Map's function: row, column letters, cell -> new cell.
using CellMapper = std::function<Value(int64_t row, std::string_view colLetters, const Value& cell)>;

enum MergeDirection : int64_t {
  MergeDirectionHorizontal = 0,
  MergeDirectionVertical = 1,
};

enum MergeMode : int64_t {
  MergeModeInner = 0,
  MergeModeOuter = 1,
  MergeModeLeft = 2,
  MergeModeRight = 3,
};

// One sort key of SortBy.
struct DataTableSortConfig {
  std::string ColumnIndex;   // column letters; used when not empty
  int64_t ColumnNumber = 0;  // used when both texts are empty; negative: no column
  std::string ColumnName;    // used when ColumnIndex is empty
  bool Descending = false;
  // "{ColumnIndex:A ColumnNumber:0 ColumnName: Descending:false}"
  std::string plusV() const;
};

// Every public table operation implemented on the table model, in name order.
// (The display, file output and calculation commands are members of
// DataTable defined beside their own subsystems.)
class IDataTable {
 public:
  virtual ~IDataTable() = default;
  virtual DataTableRef AppendCols(std::span<const DataListRef> lists) = 0;
  virtual DataTableRef AppendRowsByColIndex(std::span<const RowValueMap> rows) = 0;
  virtual DataTableRef AppendRowsByColName(std::span<const RowValueMap> rows) = 0;
  virtual DataTableRef AppendRowsFromDataList(std::span<const DataListRef> rows) = 0;
  virtual void AtomicDo(const DataTableJob& job) = 0;
  virtual DataTableRef ChangeColName(std::string_view oldName, std::string_view newName) = 0;
  virtual DataTableRef ChangeRowName(std::string_view oldName, std::string_view newName) = 0;
  virtual DataTableRef ClearErr() = 0;
  virtual DataTableRef Clone() = 0;
  virtual std::vector<std::string> ColNames() = 0;
  virtual DataTableRef ColNamesToFirstRow() = 0;
  virtual int64_t Count(const Value& v) = 0;
  virtual ColumnMap Data(std::span<const bool> useNamesAsKeys = {}) = 0;
  virtual DataTableRef DropColNames() = 0;
  virtual DataTableRef DropColsByIndex(std::span<const std::string> letters) = 0;
  virtual DataTableRef DropColsByName(std::span<const std::string> names) = 0;
  virtual DataTableRef DropColsByNumber(std::span<const int64_t> numbers) = 0;
  virtual DataTableRef DropColsContain(std::span<const Value> values) = 0;
  virtual DataTableRef DropColsContainExcelNA() = 0;
  virtual DataTableRef DropColsContainNaN() = 0;
  virtual DataTableRef DropColsContainNil() = 0;
  virtual DataTableRef DropColsContainNumber() = 0;
  virtual DataTableRef DropColsContainString() = 0;
  virtual DataTableRef DropRowNames() = 0;
  virtual DataTableRef DropRowsByIndex(std::span<const int64_t> rows) = 0;
  virtual DataTableRef DropRowsByName(std::span<const std::string> names) = 0;
  virtual DataTableRef DropRowsContain(std::span<const Value> values) = 0;
  virtual DataTableRef DropRowsContainExcelNA() = 0;
  virtual DataTableRef DropRowsContainNaN() = 0;
  virtual DataTableRef DropRowsContainNil() = 0;
  virtual DataTableRef DropRowsContainNumber() = 0;
  virtual DataTableRef DropRowsContainString() = 0;
  virtual ErrorInfoRef Err() = 0;
  virtual DataTableRef Filter(const CellTest& test) = 0;
  virtual DataTableRef FilterByCustomElement(const ValuePredicate& test) = 0;
  virtual DataTableRef FilterCols(const ColumnCellTest& test) = 0;
  virtual DataTableRef FilterColsByColIndexEqualTo(std::string_view letters) = 0;
  virtual DataTableRef FilterColsByColIndexGreaterThan(std::string_view letters) = 0;
  virtual DataTableRef FilterColsByColIndexGreaterThanOrEqualTo(std::string_view letters) = 0;
  virtual DataTableRef FilterColsByColIndexLessThan(std::string_view letters) = 0;
  virtual DataTableRef FilterColsByColIndexLessThanOrEqualTo(std::string_view letters) = 0;
  virtual DataTableRef FilterColsByColNameContains(std::string_view text) = 0;
  virtual DataTableRef FilterColsByColNameEqualTo(std::string_view name) = 0;
  virtual DataTableRef FilterRows(const RowCellTest& test) = 0;
  virtual DataTableRef FilterRowsByRowIndexEqualTo(int64_t n) = 0;
  virtual DataTableRef FilterRowsByRowIndexGreaterThan(int64_t n) = 0;
  virtual DataTableRef FilterRowsByRowIndexGreaterThanOrEqualTo(int64_t n) = 0;
  virtual DataTableRef FilterRowsByRowIndexLessThan(int64_t n) = 0;
  virtual DataTableRef FilterRowsByRowIndexLessThanOrEqualTo(int64_t n) = 0;
  virtual DataTableRef FilterRowsByRowNameContains(std::string_view text) = 0;
  virtual DataTableRef FilterRowsByRowNameEqualTo(std::string_view name) = 0;
  virtual std::vector<std::string> FindColsIfAllElementsContainSubstring(std::string_view part) = 0;
  virtual std::vector<std::string> FindColsIfAnyElementContainsSubstring(std::string_view part) = 0;
  virtual std::vector<std::string> FindColsIfContains(const Value& v) = 0;
  virtual std::vector<std::string> FindColsIfContainsAll(std::span<const Value> values) = 0;
  virtual std::vector<int64_t> FindRowsIfAllElementsContainSubstring(std::string_view part) = 0;
  virtual std::vector<int64_t> FindRowsIfAnyElementContainsSubstring(std::string_view part) = 0;
  virtual std::vector<int64_t> FindRowsIfContains(const Value& v) = 0;
  virtual std::vector<int64_t> FindRowsIfContainsAll(std::span<const Value> values) = 0;
  virtual DataListRef GetCol(std::string_view lettersOrName) = 0;
  virtual DataListRef GetColByName(std::string_view name) = 0;
  virtual DataListRef GetColByNumber(int64_t number) = 0;
  virtual std::string GetColIndexByName(std::string_view name) = 0;
  virtual std::string GetColIndexByNumber(int64_t number) = 0;
  virtual std::string GetColNameByNumber(int64_t number) = 0;
  virtual int64_t GetColNumberByName(std::string_view name) = 0;
  virtual int64_t GetCreationTimestamp() = 0;
  virtual Value GetElement(int64_t row, std::string_view letters) = 0;
  virtual Value GetElementByNumberIndex(int64_t row, int64_t col) = 0;
  virtual int64_t GetLastModifiedTimestamp() = 0;
  virtual std::string GetName() = 0;
  virtual DataListRef GetRow(int64_t row) = 0;
  virtual DataListRef GetRowByName(std::string_view name) = 0;
  virtual std::pair<int64_t, bool> GetRowIndexByName(std::string_view name) = 0;
  virtual std::pair<std::string, bool> GetRowNameByIndex(int64_t row) = 0;
  virtual std::vector<std::string> Headers() = 0;
  virtual DataTableRef Map(const CellMapper& fn) = 0;
  virtual Value Mean() = 0;
  // (new table, nil) or (null, error value).
  virtual std::pair<DataTableRef, Value> Merge(IDataTable* other, int64_t direction, int64_t mode,
                                               std::span<const std::string> on = {}) = 0;
  virtual int64_t NumCols() = 0;
  virtual int64_t NumRows() = 0;
  virtual DataTableRef Replace(const Value& oldValue, const Value& newValue) = 0;
  virtual DataTableRef ReplaceInCol(std::string_view letters, const Value& oldValue, const Value& newValue,
                                    std::span<const int64_t> mode = {}) = 0;
  virtual DataTableRef ReplaceInRow(int64_t row, const Value& oldValue, const Value& newValue,
                                    std::span<const int64_t> mode = {}) = 0;
  virtual DataTableRef ReplaceNaNsAndNilsInCol(std::string_view letters, const Value& newValue,
                                               std::span<const int64_t> mode = {}) = 0;
  virtual DataTableRef ReplaceNaNsAndNilsInRow(int64_t row, const Value& newValue,
                                               std::span<const int64_t> mode = {}) = 0;
  virtual DataTableRef ReplaceNaNsAndNilsWith(const Value& newValue) = 0;
  virtual DataTableRef ReplaceNaNsInCol(std::string_view letters, const Value& newValue,
                                        std::span<const int64_t> mode = {}) = 0;
  virtual DataTableRef ReplaceNaNsInRow(int64_t row, const Value& newValue, std::span<const int64_t> mode = {}) = 0;
  virtual DataTableRef ReplaceNaNsWith(const Value& newValue) = 0;
  virtual DataTableRef ReplaceNilsInCol(std::string_view letters, const Value& newValue,
                                        std::span<const int64_t> mode = {}) = 0;
  virtual DataTableRef ReplaceNilsInRow(int64_t row, const Value& newValue, std::span<const int64_t> mode = {}) = 0;
  virtual DataTableRef ReplaceNilsWith(const Value& newValue) = 0;
  virtual std::vector<std::string> RowNames() = 0;
  virtual DataTableRef RowNamesToFirstCol() = 0;
  virtual DataTableRef SetColNameByIndex(std::string_view letters, std::string_view name) = 0;
  virtual DataTableRef SetColNameByNumber(int64_t number, std::string_view name) = 0;
  virtual DataTableRef SetColNames(std::span<const std::string> names) = 0;
  virtual DataTableRef SetColToRowNames(std::string_view letters) = 0;
  virtual DataTableRef SetHeaders(std::span<const std::string> names) = 0;
  virtual DataTableRef SetName(std::string_view name) = 0;
  virtual DataTableRef SetRowNameByIndex(int64_t row, std::string_view name) = 0;
  virtual DataTableRef SetRowNames(std::span<const std::string> names) = 0;
  virtual DataTableRef SetRowToColNames(int64_t row) = 0;
  virtual DataTableRef SimpleRandomSample(int64_t size) = 0;
  virtual std::pair<int64_t, int64_t> Size() = 0;
  virtual DataTableRef SortBy(std::span<const DataTableSortConfig> configs) = 0;
  virtual DataTableRef SwapColsByIndex(std::string_view a, std::string_view b) = 0;
  virtual DataTableRef SwapColsByName(std::string_view a, std::string_view b) = 0;
  virtual DataTableRef SwapColsByNumber(int64_t a, int64_t b) = 0;
  virtual DataTableRef SwapRowsByIndex(int64_t a, int64_t b) = 0;
  virtual DataTableRef SwapRowsByName(std::string_view a, std::string_view b) = 0;
  virtual std::vector<std::vector<Value>> To2DSlice() = 0;
  virtual ColumnMap ToMap(std::span<const bool> useNamesAsKeys = {}) = 0;
  virtual DataTableRef Transpose() = 0;
  virtual DataTableRef UpdateCol(std::string_view letters, const DataListRef& list) = 0;
  virtual DataTableRef UpdateColByNumber(int64_t number, const DataListRef& list) = 0;
  virtual DataTableRef UpdateElement(int64_t row, std::string_view letters, const Value& v) = 0;
  virtual DataTableRef UpdateRow(int64_t row, const DataListRef& list) = 0;
  virtual int64_t getMaxColLength() = 0;
  virtual std::pair<std::string, bool> getRowNameByIndex(int64_t row) = 0;
  virtual void updateTimestamp() = 0;
};

class DataTable : public govalue::Object, public IDataTable {
 public:
  DataTable();
  ~DataTable() override;

  // --- Model and metadata (datatable.cpp) ---
  void AtomicDo(const DataTableJob& job) override;
  // Runs fn(*this) serialised, without a std::function on the way.
  template <class F>
  void atomicDo(F&& fn) {
    runSerialized([&] { fn(*this); });
  }
  // Marks the table closed: later operations run on the caller's thread.
  void Close();
  ErrorInfoRef Err() override;
  DataTableRef ClearErr() override;
  int64_t GetCreationTimestamp() override;
  int64_t GetLastModifiedTimestamp() override;
  int64_t getMaxColLength() override;
  std::pair<std::string, bool> getRowNameByIndex(int64_t row) override;
  void updateTimestamp() override;

  // --- Appending (datatable_append.cpp) ---
  DataTableRef AppendCols(std::span<const DataListRef> lists) override;
  DataTableRef AppendRowsByColIndex(std::span<const RowValueMap> rows) override;
  DataTableRef AppendRowsByColName(std::span<const RowValueMap> rows) override;
  DataTableRef AppendRowsFromDataList(std::span<const DataListRef> rows) override;

  // --- Cell, column and row access (datatable_colindex.cpp) ---
  Value GetElement(int64_t row, std::string_view letters) override;
  Value GetElementByNumberIndex(int64_t row, int64_t col) override;
  DataListRef GetCol(std::string_view lettersOrName) override;
  DataListRef GetColByName(std::string_view name) override;
  DataListRef GetColByNumber(int64_t number) override;
  DataListRef GetRow(int64_t row) override;
  DataListRef GetRowByName(std::string_view name) override;
  DataTableRef UpdateElement(int64_t row, std::string_view letters, const Value& v) override;
  DataTableRef UpdateCol(std::string_view letters, const DataListRef& list) override;
  DataTableRef UpdateColByNumber(int64_t number, const DataListRef& list) override;
  DataTableRef UpdateRow(int64_t row, const DataListRef& list) override;
  DataTableRef SetColToRowNames(std::string_view letters) override;
  DataTableRef SetRowToColNames(int64_t row) override;

  // --- Column names and letters (datatable_colname.cpp) ---
  std::vector<std::string> ColNames() override;
  std::vector<std::string> Headers() override;
  DataTableRef SetColNames(std::span<const std::string> names) override;
  DataTableRef SetHeaders(std::span<const std::string> names) override;
  std::string GetColNameByNumber(int64_t number) override;
  std::string GetColNameByIndex(std::string_view letters);
  std::string GetColIndexByName(std::string_view name) override;
  std::string GetColIndexByNumber(int64_t number) override;
  int64_t GetColNumberByName(std::string_view name) override;
  DataTableRef SetColNameByIndex(std::string_view letters, std::string_view name) override;
  DataTableRef SetColNameByNumber(int64_t number, std::string_view name) override;
  DataTableRef ChangeColName(std::string_view oldName, std::string_view newName) override;
  DataTableRef ColNamesToFirstRow() override;
  DataTableRef DropColNames() override;

  // --- Row names and the table name (datatable_rowname.cpp, datatable_name.cpp) ---
  std::string GetName() override;
  DataTableRef SetName(std::string_view name) override;
  DataTableRef SetRowNameByIndex(int64_t row, std::string_view name) override;
  std::pair<std::string, bool> GetRowNameByIndex(int64_t row) override;
  std::pair<int64_t, bool> GetRowIndexByName(std::string_view name) override;
  DataTableRef ChangeRowName(std::string_view oldName, std::string_view newName) override;
  std::vector<std::string> RowNames() override;
  DataTableRef SetRowNames(std::span<const std::string> names) override;
  DataTableRef RowNamesToFirstCol() override;
  DataTableRef DropRowNames() override;

  // --- Whole table (datatable_map.cpp) ---
  ColumnMap Data(std::span<const bool> useNamesAsKeys = {}) override;
  ColumnMap ToMap(std::span<const bool> useNamesAsKeys = {}) override;
  std::vector<std::vector<Value>> To2DSlice() override;
  int64_t Count(const Value& v) override;
  std::vector<std::pair<Value, int64_t>> Counter();
  std::pair<int64_t, int64_t> Size() override;
  int64_t NumRows() override;
  int64_t NumCols() override;
  Value Mean() override;
  DataTableRef Transpose() override;
  DataTableRef Clone() override;
  DataTableRef Map(const CellMapper& fn) override;

  // --- Find and drop (datatable_find.cpp, datatable_drop.cpp) ---
  std::vector<std::string> FindColsIfAllElementsContainSubstring(std::string_view part) override;
  std::vector<std::string> FindColsIfAnyElementContainsSubstring(std::string_view part) override;
  std::vector<std::string> FindColsIfContains(const Value& v) override;
  std::vector<std::string> FindColsIfContainsAll(std::span<const Value> values) override;
  std::vector<int64_t> FindRowsIfAllElementsContainSubstring(std::string_view part) override;
  std::vector<int64_t> FindRowsIfAnyElementContainsSubstring(std::string_view part) override;
  std::vector<int64_t> FindRowsIfContains(const Value& v) override;
  std::vector<int64_t> FindRowsIfContainsAll(std::span<const Value> values) override;
  DataTableRef DropColsByIndex(std::span<const std::string> letters) override;
  DataTableRef DropColsByName(std::span<const std::string> names) override;
  DataTableRef DropColsByNumber(std::span<const int64_t> numbers) override;
  DataTableRef DropColsContain(std::span<const Value> values) override;
  DataTableRef DropColsContainExcelNA() override;
  DataTableRef DropColsContainNaN() override;
  DataTableRef DropColsContainNil() override;
  DataTableRef DropColsContainNumber() override;
  DataTableRef DropColsContainString() override;
  DataTableRef DropRowsByIndex(std::span<const int64_t> rows) override;
  DataTableRef DropRowsByName(std::span<const std::string> names) override;
  DataTableRef DropRowsContain(std::span<const Value> values) override;
  DataTableRef DropRowsContainExcelNA() override;
  DataTableRef DropRowsContainNaN() override;
  DataTableRef DropRowsContainNil() override;
  DataTableRef DropRowsContainNumber() override;
  DataTableRef DropRowsContainString() override;

  // --- Filters (datatable_filters.cpp) ---
  DataTableRef Filter(const CellTest& test) override;
  DataTableRef FilterByCustomElement(const ValuePredicate& test) override;
  DataTableRef FilterCols(const ColumnCellTest& test) override;
  DataTableRef FilterColsByColIndexEqualTo(std::string_view letters) override;
  DataTableRef FilterColsByColIndexGreaterThan(std::string_view letters) override;
  DataTableRef FilterColsByColIndexGreaterThanOrEqualTo(std::string_view letters) override;
  DataTableRef FilterColsByColIndexLessThan(std::string_view letters) override;
  DataTableRef FilterColsByColIndexLessThanOrEqualTo(std::string_view letters) override;
  DataTableRef FilterColsByColNameContains(std::string_view text) override;
  DataTableRef FilterColsByColNameEqualTo(std::string_view name) override;
  DataTableRef FilterRows(const RowCellTest& test) override;
  // FilterRows with a test whose type is known where it is called (a C++
  // lambda): the scan calls it directly, not through a std::function.
  template <class Test>
    requires(!std::is_same_v<std::remove_cvref_t<Test>, RowCellTest> &&
             std::is_invocable_r_v<bool, Test&, std::string_view, std::string_view, const Value&>)
  DataTableRef FilterRows(Test&& test) {
    return filterRows(std::addressof(test), &internal::testRows<std::remove_reference_t<Test>>);
  }
  DataTableRef FilterRowsByRowIndexEqualTo(int64_t n) override;
  DataTableRef FilterRowsByRowIndexGreaterThan(int64_t n) override;
  DataTableRef FilterRowsByRowIndexGreaterThanOrEqualTo(int64_t n) override;
  DataTableRef FilterRowsByRowIndexLessThan(int64_t n) override;
  DataTableRef FilterRowsByRowIndexLessThanOrEqualTo(int64_t n) override;
  DataTableRef FilterRowsByRowNameContains(std::string_view text) override;
  DataTableRef FilterRowsByRowNameEqualTo(std::string_view name) override;

  // --- Merge (datatable_merge.cpp) ---
  std::pair<DataTableRef, Value> Merge(IDataTable* other, int64_t direction, int64_t mode,
                                       std::span<const std::string> on = {}) override;

  // --- Replace (datatable_replace.cpp) ---
  DataTableRef Replace(const Value& oldValue, const Value& newValue) override;
  DataTableRef ReplaceNaNsWith(const Value& newValue) override;
  DataTableRef ReplaceNilsWith(const Value& newValue) override;
  DataTableRef ReplaceNaNsAndNilsWith(const Value& newValue) override;
  DataTableRef ReplaceInRow(int64_t row, const Value& oldValue, const Value& newValue,
                            std::span<const int64_t> mode = {}) override;
  DataTableRef ReplaceNaNsInRow(int64_t row, const Value& newValue, std::span<const int64_t> mode = {}) override;
  DataTableRef ReplaceNilsInRow(int64_t row, const Value& newValue, std::span<const int64_t> mode = {}) override;
  DataTableRef ReplaceNaNsAndNilsInRow(int64_t row, const Value& newValue,
                                       std::span<const int64_t> mode = {}) override;
  DataTableRef ReplaceInCol(std::string_view letters, const Value& oldValue, const Value& newValue,
                            std::span<const int64_t> mode = {}) override;
  DataTableRef ReplaceNaNsInCol(std::string_view letters, const Value& newValue,
                                std::span<const int64_t> mode = {}) override;
  DataTableRef ReplaceNilsInCol(std::string_view letters, const Value& newValue,
                                std::span<const int64_t> mode = {}) override;
  DataTableRef ReplaceNaNsAndNilsInCol(std::string_view letters, const Value& newValue,
                                       std::span<const int64_t> mode = {}) override;

  // --- Swap, sort and sampling (datatable_swap.cpp, datatable_sort.cpp, datatable_sampling.cpp) ---
  DataTableRef SwapColsByIndex(std::string_view a, std::string_view b) override;
  DataTableRef SwapColsByName(std::string_view a, std::string_view b) override;
  DataTableRef SwapColsByNumber(int64_t a, int64_t b) override;
  DataTableRef SwapRowsByIndex(int64_t a, int64_t b) override;
  DataTableRef SwapRowsByName(std::string_view a, std::string_view b) override;
  DataTableRef SortBy(std::span<const DataTableSortConfig> configs) override;
  DataTableRef SimpleRandomSample(int64_t size) override;
  // Exchanges two valid rows (cells and names), inside a job of this table.
  DataTableRef swapRowsByIndex_NoLock(int64_t i, int64_t j);
  // The names part of a row swap.
  void swapRowNames_NoLock(int64_t i, int64_t j);

  // --- Display, file output and calculation commands: defined by their own
  // subsystems' files (not virtual here, so the table links without them) ---
  void Show();
  void ShowRange(std::span<const Value> range);
  void ShowTypes();
  void ShowTypesRange(std::span<const Value> range);
  void Summary();
  Value ToCSV(std::string_view path, bool rowNamesAsFirstCol, bool colNamesAsFirstRow, bool withBOM);
  Value ToJSON(std::string_view path, bool colNamesAsKeys);
  std::string ToJSON_Bytes(bool colNamesAsKeys);
  std::string ToJSON_String(bool colNamesAsKeys);
  // Writes the rows into a database table in one transaction (moxela/sql.h has the options).
  Value ToSQL(gointerp::sqldb::Database* db, std::string_view table, std::span<const ToSQLOptions> options);
  DataTableRef AddColUsingCCL(std::string_view newColName, std::string_view expression);
  DataTableRef ExecuteCCL(std::string_view script);
  DataTableRef EditColByIndexUsingCCL(std::string_view letters, std::string_view expression);
  DataTableRef EditColByNameUsingCCL(std::string_view name, std::string_view expression);

  // --- For code that runs inside a job of this table ---
  std::vector<DataListRef>& columns() { return columns_; }
  const std::vector<DataListRef>& columns() const { return columns_; }
  // The row-name index, or null when the table has none.
  const RowNameIndexRef& rowNameIndex() const { return rowNames_; }
  // The row-name index, created empty when missing.
  RowNameIndex& ensureRowNames();
  void setRowNameIndex(RowNameIndexRef index) { rowNames_ = std::move(index); }
  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  int64_t maxColLength() const;
  // The cell at row of column c, nil past its end.
  Value cellAt(size_t c, int64_t row) const;
  // The name made unique against every column's current name ("x", "x_1", ...).
  std::string safeColName(std::string_view name) const;
  // The same against the row names; creates the index when missing. Bulk
  // callers pass hints (base name -> first suffix not known to be taken) and
  // clear them whenever a row name is unbound, so results stay exact.
  using RowNameHints = std::unordered_map<std::string, int64_t>;
  std::string safeRowName(std::string_view name, RowNameHints* hints = nullptr);
  // Appends the lists as new columns over copies of their values (column adoption).
  void adoptColumns(std::span<const DataListRef> lists);
  void appendRowFromList(const DataList& row, RowNameHints* hints = nullptr);
  // Row-name steps of the row removals.
  void reindexRowNamesAfterRemoval(int64_t row);
  void remapRowNames(const std::vector<bool>& keep);
  void remapRowNamesByIndices(std::span<const int64_t> kept);
  // Logs the warning under "DataTable" and keeps it as the last error.
  void warn(std::string_view fn, std::string_view format, std::span<const Value> args = {});
  template <class... A>
  void warnf(std::string_view fn, std::string_view format, const A&... a) {
    Value vs[] = {govalue::fmt::toValue(a)..., Value()};
    warn(fn, format, std::span<const Value>(vs, sizeof...(A)));
  }
  DataTableRef self() { return DataTableRef(this); }

  // A table with columns of the given lists (adopted), as NewDataTable makes it.
  friend DataTableRef NewDataTable(std::span<const DataListRef> lists);
  // A table over other tables' column objects (filters' views); it is
  // serialised together with `source`, so the shared columns and row-name
  // index are never touched by two jobs at once.
  static DataTableRef makeSharing(DataTable& source);
  void setTimestamps(int64_t created, int64_t modified);

 private:
  // FilterRows with the scan compiled for the test's type.
  DataTableRef filterRows(const void* test, internal::RowsTest testRows);

  template <class F>
  void runSerialized(F&& job) {
    if (!Config().threadSafe() || closed_.load(std::memory_order_acquire) ||
        internal::inJobOfKind(JobKind::Table)) {
      internal::noteNestedTableJob(mu_.get());
      job();
      return;
    }
    std::lock_guard<std::recursive_mutex> lock(*mu_);
    internal::JobScope scope(JobKind::Table);
    job();
  }

  std::vector<DataListRef> columns_;
  RowNameIndexRef rowNames_;
  std::string name_;
  int64_t creationTimestamp_ = 0;
  std::atomic<int64_t> lastModifiedTimestamp_{0};
  // Shared with the views of this table (and theirs).
  std::shared_ptr<std::recursive_mutex> mu_;
  std::atomic<bool> closed_{false};
  std::atomic<std::shared_ptr<const ErrorInfo>> lastError_;
};

// safeColName for many names in one pass: the names in use are counted once
// and a suffix counter per base name skips candidates known to be taken (it
// is reset whenever a name goes out of use, so results stay exact).
class ColumnNamer {
 public:
  explicit ColumnNamer(const DataTable& table);
  // What safeColName gives for `name` against the names counted here.
  std::string unique(std::string_view name);
  // A column took `name` / gave `name` up.
  void add(const std::string& name);
  void remove(const std::string& name);

 private:
  bool taken(const std::string& name) const { return counts_.count(name) != 0; }
  std::unordered_map<std::string, int64_t> counts_;
  std::unordered_map<std::string, int64_t> hints_;
};

DataTableRef NewDataTable(std::span<const DataListRef> lists);
inline DataTableRef NewDataTable(std::initializer_list<DataListRef> lists) {
  return NewDataTable(std::span<const DataListRef>(lists.begin(), lists.size()));
}
inline DataTableRef NewDataTable() { return NewDataTable(std::span<const DataListRef>()); }

// A script that passes a nil list gets Go's nil-pointer panic (an exception
// that becomes a panic again at the calling frame), not a crash.
void panicIfNullList(const IDataList* list);

// `text` contains `part` as a run of bytes (the empty part is in every text).
inline bool containsSubstring(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// --- DataTable as a Go value (*DataTable): identity equality ---
const govalue::Type* dataTableRecordType();  // DataTable (its values only exist behind pointers)
const govalue::Type* dataTableType();        // *DataTable
Value dataTableValue(const DataTableRef& table);
// The table a value refers to, or null.
DataTable* dataTableOf(const Value& v);

}  // namespace moxela
