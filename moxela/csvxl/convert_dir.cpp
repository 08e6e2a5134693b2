// This file implements EachCsvToOneExcel and EachExcelToCsv: whole folders converted in one call.
#include <string>
#include <vector>

#include "moxela/csvxl/csvxl.h"
#include "moxela/csvxl/sheet_io.h"
#include "moxela/internal/utils.h"
#include "moxela/logger.h"

namespace moxela::csvxl {

using internal::Errorf;

// Passes no sheet names, so each sheet is named after its file, and the sorted listing fixes the
// sheet order: b.csv and a.csv give sheets "a" and "b". Encoding checks and the count of failed
// files are left to CsvToExcel.
Value EachCsvToOneExcel(std::string_view dir, std::string_view excelFile, std::span<const std::string> encoding) {
  std::vector<std::string> files;
  if (Value err = detail::listBySuffix(dir, ".csv", files); !err.isNil())
    return Errorf("failed to list CSV files in %s: %v", dir, err);
  return CsvToExcel(files, {}, excelFile, encoding);
}

// Handles one workbook at a time and stops at the first error, keeping the CSV files already
// written.
Value EachExcelToCsv(std::string_view dir, std::string_view outputDir) {
  std::vector<std::string> books;
  if (Value err = detail::listBySuffix(dir, ".xlsx", books); !err.isNil())
    return Errorf("failed to list Excel files in %s: %v", dir, err);
  for (const std::string& path : books) {
    std::string error;
    std::unique_ptr<platform::xlsx::Workbook> book = platform::xlsx::Workbook::open(path, error);
    if (!book) return Errorf("failed to open Excel file %s: %v", path, error);
    std::string base = detail::baseName(path);
    // Five is the length of ".xlsx". The book q1.xlsx with a sheet Data gives q1_Data.csv, so
    // equal sheet names in different books do not collide.
    if (base.ends_with(".xlsx")) base.resize(base.size() - 5);
    const std::vector<std::string> sheets = book->sheetNames();
    for (const std::string& sheet : sheets) {
      // Done inside the loop, so the folder is created only once there is a sheet to write; later
      // rounds find it present.
      if (Value err = detail::ensureFolder(outputDir); !err.isNil()) return err;
      std::string fileName = base + "_" + sheet + ".csv";
      // The sheet name comes from the file: it must not lead the output anywhere but into the folder.
      if (std::string why; !detail::staysInFolder(fileName, why))
        return Errorf("failed to save sheet %s as CSV: %v", sheet, why);
      if (Value err = detail::writeSheetToCsv(*book, sheet, detail::joinPath(outputDir, fileName)); !err.isNil())
        return Errorf("failed to save sheet %s as CSV: %v", sheet, err);
    }
    // Logged once per workbook, with that workbook's own sheet count.
    LogInfo("csvxl", "EachExcelToCsv", "Successfully converted %d sheets to CSV files in %s.",
            int64_t(sheets.size()), outputDir);
  }
  return Value();
}

}  // namespace moxela::csvxl
