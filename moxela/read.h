// Table readers of the root package: two-dimensional lists, CSV text and files, workbook sheets, JSON.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "govalue/value.h"
#include "moxela/datatable.h"
#include "moxela/internal/script_view.h"

namespace moxela {

// A new table, or a null table and a Go error value.
using ReadResult = std::pair<DataTableRef, Value>;

// One column per position of the first row; shorter rows are padded with nil, longer ones cut.
ReadResult Slice2DToDataTable(const Value& data);

// The replaceable two-dimensional reader (initially Slice2DToDataTable); the sheet reader calls through it.
using ReadSlice2DFunc = std::function<ReadResult(const Value&)>;
class ReadSlice2DVar {
 public:
  void set(ReadSlice2DFunc fn);  // empty restores Slice2DToDataTable
  ReadSlice2DFunc get() const;
  ReadResult operator()(const Value& data) const;
  internal::ScriptFuncView view;  // scripts' side: a function a script assigns is what readers call
};
ReadSlice2DVar& ReadSlice2D();

ReadResult ReadCSV_String(std::string_view csvText, bool rowNamesAsFirstCol, bool colNamesAsFirstRow);
// Only the first encoding name is used; none means "auto" (detected).
ReadResult ReadCSV_File(std::string_view path, bool rowNamesAsFirstCol, bool colNamesAsFirstRow,
                        std::span<const std::string> encodings = {});
// The encoding name of a file, from its first 8192 bytes; ("", error) on failure.
std::pair<std::string, Value> DetectEncoding(std::string_view path);

// One sheet of an XLSX workbook as texts (each cell as the workbook displays it).
ReadResult ReadExcelSheet(std::string_view path, std::string_view sheet, bool firstCol2RowNames,
                          bool firstRow2ColNames);

ReadResult ReadJSON(const Value& data);
ReadResult ReadJSON_File(std::string_view path);

}  // namespace moxela
