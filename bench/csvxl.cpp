// Converting a 200,000-row x 10-column CSV file into a workbook sheet, and the sheet back into CSV.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "moxela/csvxl/csvxl.h"
#include "moxela/init.h"

namespace {

// Times a CSV file's conversion into a workbook and the way back, on input prepared outside the
// timed loops. Both benchmarks get their CSV from csvFile, which writes it to the temp folder once
// and reuses it in later runs. A change to the row count, column count or cell formula therefore
// shows only after the old rows.csv is deleted.
constexpr int kRows = 200000, kCols = 10;

std::filesystem::path benchDir() {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / "bench_csvxl";
  std::filesystem::create_directories(dir);
  return dir;
}

// The same rows as bench/csvxl_openpyxl.py writes: numbers in odd columns, texts in even ones.
std::string csvFile() {
  std::string path = (benchDir() / "rows.csv").string();
  if (std::filesystem::exists(path)) return path;
  std::ofstream out(path, std::ios::binary);
  for (int r = 1; r <= kRows; ++r) {
    for (int c = 1; c <= kCols; ++c) {
      // Row 3 starts "3,text 3,9,text 3,15": odd columns hold row times column, at most 200000 *
      // 9, which fits an int.
      out << (c > 1 ? "," : "") << (c % 2 ? std::to_string(r * c) : "text " + std::to_string(r));
    }
    out << '\n';
  }
  return path;
}

void BM_CsvToExcel(benchmark::State& state) {
  moxela::EnsureStarted();
  std::vector<std::string> files = {csvFile()};
  std::vector<std::string> encoding = {"utf-8"};
  std::string book = (benchDir() / "rows.xlsx").string();
  for (auto _ : state) {
    if (!moxela::csvxl::CsvToExcel(files, {}, book, encoding).isNil()) std::abort();
  }
}
BENCHMARK(BM_CsvToExcel)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

void BM_ExcelToCsv(benchmark::State& state) {
  moxela::EnsureStarted();
  std::vector<std::string> files = {csvFile()};
  std::vector<std::string> encoding = {"utf-8"};
  std::string book = (benchDir() / "rows.xlsx").string();
  // Builds the workbook here, untimed, so this benchmark also works when a filter leaves
  // BM_CsvToExcel out.
  if (!moxela::csvxl::CsvToExcel(files, {}, book, encoding).isNil()) std::abort();
  for (auto _ : state) {
    if (!moxela::csvxl::ExcelToCsv(book, (benchDir() / "out").string(), {}).isNil()) std::abort();
  }
}
BENCHMARK(BM_ExcelToCsv)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

}  // namespace
