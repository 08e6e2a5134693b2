// Writing and reading a 200,000-row x 10-column sheet through the XLSX layer.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/xlsx/workbook.h"

namespace {

// Writes a generated sheet to one fixed file in the temporary folder and reads it back, stopping
// the process on a failure. The read benchmark writes its own file before its loop, so it can run
// alone and the writing is not timed.
constexpr int kRows = 200000, kCols = 10;

std::string benchPath() { return (std::filesystem::temp_directory_path() / "bench_xlsx_200k.xlsx").string(); }

void writeSheet(const std::string& path) {
  platform::xlsx::Workbook wb = platform::xlsx::Workbook::create();
  // Rows and columns count from 1. Odd columns hold digits and even ones words: row 3 has "15" in
  // column 5 and "text 3" in column 2.
  for (int r = 1; r <= kRows; ++r)
    for (int c = 1; c <= kCols; ++c)
      wb.setCellText("Sheet1", c, r, c % 2 ? std::to_string(r * c) : "text " + std::to_string(r));
  // save reports success with an empty result.
  if (!wb.save(path).empty()) std::abort();
}

void BM_WriteSheet(benchmark::State& state) {
  for (auto _ : state) writeSheet(benchPath());
}
BENCHMARK(BM_WriteSheet)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(false);

void BM_ReadSheet(benchmark::State& state) {
  writeSheet(benchPath());
  for (auto _ : state) {
    std::string err;
    auto wb = platform::xlsx::Workbook::open(benchPath(), err);
    std::vector<platform::xlsx::Row> rows;
    // The row count is checked too, so a short read cannot pass as a fast one.
    if (!wb || !wb->readRows("Sheet1", rows, err) || rows.size() != size_t(kRows)) std::abort();
    benchmark::DoNotOptimize(rows);
  }
}
BENCHMARK(BM_ReadSheet)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

}  // namespace
