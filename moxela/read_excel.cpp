// This file implements ReadExcelSheet: one workbook sheet, as displayed texts, through the 2D reader.
#include <string>
#include <vector>

#include "govalue/fmt.h"
#include "govalue/memory.h"
#include "moxela/read.h"
#include "platform/xlsx/workbook.h"

namespace moxela {

namespace {

// The rows as a [][]string value: what the two-dimensional reader takes.
Value textRows(const std::vector<platform::xlsx::Row>& rows) {
  // The row type is built once and used for the outer slice, for each row stored in it and for the
  // final [][]string type, so the three agree.
  const govalue::Type* rowType = govalue::sliceOf(govalue::types::String());
  auto n = int64_t(rows.size());
  govalue::Ref<govalue::SliceObj> outer(govalue::SliceObj::make(rowType, n, n));
  for (int64_t r = 0; r < n; ++r) {
    const std::vector<std::string>& cells = rows[size_t(r)].cells;
    auto m = int64_t(cells.size());
    // Each row keeps its own length, so the result may be ragged: a row of 3 cells among rows of 5
    // stays 3 long, and evening out is left to the two-dimensional reader.
    govalue::Ref<govalue::SliceObj> inner(govalue::SliceObj::make(govalue::types::String(), m, m));
    for (int64_t c = 0; c < m; ++c) {
      // The slot's old content is destroyed before the new text is written. In the reverse order
      // the new text would be destroyed instead.
      govalue::destroyWords(govalue::types::String(), inner->at(c));
      Value::String(cells[size_t(c)]).toWords(govalue::types::String(), inner->at(c));
    }
    govalue::destroyWords(rowType, outer->at(r));
    Value::ofObject(rowType, inner.get()).toWords(rowType, outer->at(r));
  }
  return Value::ofObject(govalue::sliceOf(rowType), outer.get());
}

}  // namespace

ReadResult ReadExcelSheet(std::string_view path, std::string_view sheet, bool firstCol2RowNames,
                          bool firstRow2ColNames) {
  std::string error;
  auto workbook = platform::xlsx::Workbook::open(path, error);
  if (!workbook)
    return {DataTableRef(), govalue::fmt::errorf("failed to open Excel file %s: %v", std::string(path), error)};
  std::vector<platform::xlsx::Row> rows;
  if (!workbook->readRows(sheet, rows, error))
    return {DataTableRef(), govalue::fmt::errorf("failed to get rows from sheet %s: %v", std::string(sheet), error)};
  // Goes through the replaceable reader, so a function set there also handles sheets. With the
  // default reader, a sheet without rows fails as empty input and the error is wrapped below.
  ReadResult read = ReadSlice2D()(textRows(rows));
  if (!read.second.isNil())
    return {DataTableRef(), govalue::fmt::errorf("failed when converting sheet %s to DataTable: %v",
                                                 std::string(sheet), govalue::fmt::toString(read.second))};
  DataTableRef table = read.first;
  // Both steps reassign table, so the second works on what the first returned. With both flags
  // set, row names are taken from column A before row 0 supplies the column names.
  if (firstCol2RowNames) table = table->SetColToRowNames("A");
  if (firstRow2ColNames) table = table->SetRowToColNames(0);
  return {table, Value()};
}

}  // namespace moxela
