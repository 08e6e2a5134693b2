// This file implements CsvToExcel, AppendCsvToExcel and ExcelToCsv: CSV files into workbook sheets and
// sheets into CSV files.
#include <string>
#include <vector>

#include "govalue/errors.h"
#include "moxela/csvxl/csvxl.h"
#include "moxela/csvxl/sheet_io.h"
#include "moxela/internal/utils.h"
#include "moxela/logger.h"

namespace moxela::csvxl {

namespace {

using internal::Errorf;
using platform::xlsx::Workbook;

// How a conversion places each file: the first file renames the new workbook's default sheet, or every
// file gets a sheet created by name.
enum class FirstSheet { Rename, Create };

// Two kinds of failure are kept apart because the callers treat them differently. A set `error`
// makes them return before saving, so nothing is written, while `failed` is looked at after the
// save, so the sheets that did fill reach the disk.
struct Filled {
  Value error;     // a failure that ends the call before saving
  int failed = 0;  // files whose records could not be written (their sheets stay)
};

// Takes the files in order and prepares each sheet before its CSV file is opened, which is why an
// unreadable file still leaves a sheet behind. An empty file list skips the loop and leaves the
// workbook as it was handed in.
Filled fillSheets(Workbook& book, std::span<const std::string> csvFiles, std::span<const std::string> sheetNames,
                  std::string_view encoding, FirstSheet first) {
  Filled out;
  for (size_t i = 0; i < csvFiles.size(); ++i) {
    std::string path = detail::csvPathOf(csvFiles[i]);
    std::string sheet = detail::sheetNameFor(i, path, sheetNames);
    // Only file 0 may take over the default sheet; otherwise a new workbook would keep a blank
    // extra one. With a.csv and b.csv and no given names, the default sheet becomes "a" and "b" is
    // added after it.
    if (i == 0 && first == FirstSheet::Rename) {
      if (std::string err = book.renameSheet(book.sheetNames().front(), sheet); !err.empty()) {
        out.error = Errorf("failed to set sheet name %s: %v", sheet, err);
        return out;
      }
    } else if (std::string err = book.addSheet(sheet); !err.empty()) {
      out.error = Errorf("failed to create new sheet %s: %v", sheet, err);
      return out;
    }
    // A file that fails here is counted and the loop goes on, unlike the sheet naming errors
    // above, which stop the call.
    if (!detail::fillSheetFromCsv(book, sheet, path, encoding).isNil()) ++out.failed;
  }
  return out;
}

// An empty list means detection. A given name is passed on unchanged, even an empty one, and both
// callers have turned away lists longer than one before this runs.
std::string encodingOf(std::span<const std::string> encoding) {
  return encoding.empty() ? std::string(Auto) : encoding.front();
}

}  // namespace

Value CsvToExcel(std::span<const std::string> csvFiles, std::span<const std::string> sheetNames,
                 std::string_view excelFile, std::span<const std::string> encoding) {
  // Checked before any workbook exists, so a wrong call has no effect on disk.
  if (encoding.size() > 1) return govalue::errors::New("too many arguments for csvEncoding");
  Workbook book = Workbook::create();
  Filled filled = fillSheets(book, csvFiles, sheetNames, encodingOf(encoding), FirstSheet::Rename);
  if (!filled.error.isNil()) return filled.error;
  if (std::string err = book.save(excelFile); !err.empty())
    return Errorf("failed to save Excel file %s: %v", excelFile, err);
  // This comes after the save on purpose: with three files of which one cannot be read, the
  // workbook is saved with three sheets and the call still returns "1 files failed to convert".
  if (filled.failed > 0) return Errorf("%d files failed to convert", filled.failed);
  // The failure count in this message can be a constant 0 because any other count has returned
  // just above.
  LogInfo("csvxl", "CsvToExcel", "Successfully converted %d CSV files to Excel file %s. %d files failed.",
          int64_t(csvFiles.size()), excelFile, int64_t(0));
  return Value();
}

// Differs from CsvToExcel in its start: the workbook must already open, and every file goes
// through addSheet, so the existing first sheet is not renamed. Changes stay in memory until the
// save, so an earlier return leaves the file on disk as it was.
Value AppendCsvToExcel(std::span<const std::string> csvFiles, std::span<const std::string> sheetNames,
                       std::string_view excelFile, std::span<const std::string> encoding) {
  if (encoding.size() > 1) return govalue::errors::New("too many arguments for csvEncoding");
  std::string error;
  std::unique_ptr<Workbook> book = Workbook::open(excelFile, error);
  if (!book) return Errorf("failed to open Excel file %s: %v", excelFile, error);
  Filled filled = fillSheets(*book, csvFiles, sheetNames, encodingOf(encoding), FirstSheet::Create);
  if (!filled.error.isNil()) return filled.error;
  if (std::string err = book->save(excelFile); !err.empty())
    return Errorf("failed to save Excel file %s: %v", excelFile, err);
  if (filled.failed > 0) return Errorf("%d files failed to append", filled.failed);
  LogInfo("csvxl", "AppendCsvToExcel", "Successfully appended %d CSV files to Excel file %s. %d files failed.",
          int64_t(csvFiles.size()), excelFile, int64_t(0));
  return Value();
}

Value ExcelToCsv(std::string_view excelFile, std::string_view outputDir, std::span<const std::string> csvNames,
                 std::span<const std::string> sheetNames) {
  std::string error;
  std::unique_ptr<Workbook> book = Workbook::open(excelFile, error);
  if (!book) return Errorf("failed to open Excel file %s: %v", excelFile, error);
  // The folder is made after the workbook has opened, so a bad workbook path does not leave a new
  // folder behind.
  if (Value err = detail::ensureFolder(outputDir); !err.isNil()) return err;
  std::vector<std::string> sheets;
  if (sheetNames.empty()) {
    sheets = book->sheetNames();
  } else {
    // Requested names that the workbook lacks are passed over without an error, so the result may
    // hold fewer sheets than were asked for, or none.
    for (const std::string& name : sheetNames)
      if (book->hasSheet(name)) sheets.push_back(name);
  }
  for (size_t k = 0; k < sheets.size(); ++k) {
    const std::string& sheet = sheets[k];
    // A missing or empty entry falls back to the sheet's name: for sheets A and B with csvNames
    // {"out"}, the files are out.csv and B.csv.
    bool named = k < csvNames.size() && !csvNames[k].empty();
    std::string fileName = named ? detail::csvPathOf(csvNames[k]) : sheet + ".csv";
    // A sheet name comes from the file: it must not lead the output anywhere but into the folder.
    if (std::string why; !named && !detail::staysInFolder(fileName, why))
      return Errorf("failed to save sheet %s as CSV: %v", sheet, why);
    // The first sheet that fails ends the call; CSV files written for earlier sheets stay in the
    // folder.
    if (Value err = detail::writeSheetToCsv(*book, sheet, detail::joinPath(outputDir, fileName)); !err.isNil())
      return Errorf("failed to save sheet %s as CSV: %v", sheet, err);
  }
  LogInfo("csvxl", "ExcelToCsv", "Successfully converted %d sheets to CSV files in %s.", int64_t(sheets.size()),
          outputDir);
  return Value();
}

}  // namespace moxela::csvxl
