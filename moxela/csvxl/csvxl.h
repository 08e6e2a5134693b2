// The csvxl package: CSV files into workbook sheets and back, folder conversions, and CSV files in any
// supported encoding read as UTF-8 text. Every operation returns a Go error value (nil on success).
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "govalue/value.h"

namespace moxela::csvxl {

using govalue::Value;

// Encoding names: "auto" asks for detection; other names are used exactly as given.
inline constexpr std::string_view Auto = "auto";
inline constexpr std::string_view Big5 = "big5";
inline constexpr std::string_view UTF8 = "utf-8";

// Each CSV file becomes a sheet of a new workbook saved at `excelFile`; at most one encoding.
Value CsvToExcel(std::span<const std::string> csvFiles, std::span<const std::string> sheetNames,
                 std::string_view excelFile, std::span<const std::string> encoding = {});
// The same, adding (or refilling) sheets of an existing workbook and saving it in place.
Value AppendCsvToExcel(std::span<const std::string> csvFiles, std::span<const std::string> sheetNames,
                       std::string_view excelFile, std::span<const std::string> encoding = {});
// Sheets (all, or those named) become CSV files in `outputDir`, named by `csvNames` or by the sheets.
Value ExcelToCsv(std::string_view excelFile, std::string_view outputDir, std::span<const std::string> csvNames,
                 std::span<const std::string> sheetNames = {});
// Every "*.csv" file of a folder, in name order, into one new workbook.
Value EachCsvToOneExcel(std::string_view dir, std::string_view excelFile, std::span<const std::string> encoding = {});
// Every sheet of every "*.xlsx" workbook of a folder into "<book>_<sheet>.csv" files in `outputDir`.
Value EachExcelToCsv(std::string_view dir, std::string_view outputDir);
// The file's records decoded to UTF-8 in the written CSV form, or "" and an error.
std::pair<std::string, Value> ReadCsvToString(std::string_view csvFile, std::span<const std::string> encoding = {});

}  // namespace moxela::csvxl
