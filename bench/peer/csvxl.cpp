// Converting a 200,000-row x 10-column CSV file into a workbook sheet, and a workbook sheet into
// CSV, beside openpyxl (csvxl_openpyxl.py). Results are SHA-256 hashes of CSV text: of the sheet
// read back for the first, of the written file for the second.
#include <filesystem>
#include <stdexcept>

#include "bench/peer/peer_task.h"
#include "moxela/csvxl/csvxl.h"
#include "moxela/init.h"

namespace {

namespace fs = std::filesystem;

void check(const govalue::Value& error, const char* what) {
  if (!error.isNil()) throw std::runtime_error(what);
}

// The sheet "rows" of a workbook as CSV, hashed.
std::string sheet_hash(const std::string& book, const std::string& folder) {
  fs::create_directories(folder);
  check(moxela::csvxl::ExcelToCsv(book, folder, {}), "ExcelToCsv failed");
  return bench::peer::file_hash(folder + "/rows.csv");
}

}  // namespace

int main(int argc, char** argv) {
  return bench::peer::run_tasks(
      argc, argv,
      {{"csv_to_excel",
        [](const std::string& data) {
          moxela::EnsureStarted();
          std::string out = data + "/ours";
          fs::create_directories(out);
          return bench::peer::Work{[=] {
                                     const std::string files[] = {data + "/rows.csv"}, sheets[] = {"rows"},
                                                       encoding[] = {"utf-8"};
                                     check(moxela::csvxl::CsvToExcel(files, sheets, out + "/rows.xlsx", encoding),
                                           "CsvToExcel failed");
                                   },
                                   [=] { return sheet_hash(out + "/rows.xlsx", out + "/back"); }};
        }},
       {"excel_to_csv", [](const std::string& data) {
          moxela::EnsureStarted();
          std::string out = data + "/ours";
          fs::create_directories(out);
          return bench::peer::Work{
              [=] { check(moxela::csvxl::ExcelToCsv(data + "/rows.xlsx", out, {}), "ExcelToCsv failed"); },
              [=] { return bench::peer::file_hash(out + "/rows.csv"); }};
        }}});
}
