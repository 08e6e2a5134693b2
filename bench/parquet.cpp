// Reading one column of a 10M-row x 6-column Parquet file touches that column's chunks and the
// footer, nothing of the others. The timed comparison with DuckDB is bench/parquet_compare.sh
// (bench/peer/parquet.cpp).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "govalue/time.h"
#include "govalue/time_value.h"
#include "moxela/init.h"
#include "moxela/internal/csv/read_csv.h"
#include "moxela/parquet/parquet.h"
#include "platform/parquet/reader.h"

namespace {

using govalue::Value;
// Read is checked against this count too, so the table built here and the file read back must
// agree on it.
constexpr int64_t kRows = 10000000;

std::string benchPath() { return (std::filesystem::temp_directory_path() / "bench_parquet_10m.parquet").string(); }

// Builds the table in memory, one vector per column, with values derived from the row number. Row
// 11, for example, holds 11, 2.75, "name11", false, the time 1700000011 and 5.5.
moxela::DataTableRef makeTable() {
  std::vector<Value> i(kRows), f(kRows), s(kRows), b(kRows), ts(kRows), nf(kRows);
  for (int64_t k = 0; k < kRows; k++) {
    i[k] = Value::Int64(k);
    f[k] = Value::Float64(double(k) * 0.25);
    s[k] = Value::String("name" + std::to_string(k % 1000));
    b[k] = Value::Bool(k % 3 == 0);
    ts[k] = govalue::timeValue(govalue::gotime::Unix(1700000000 + k, 0).UTC());
    // Each tenth row, starting with row 0, is null, which gives the column one million nulls.
    nf[k] = k % 10 == 0 ? Value() : Value::Float64(double(k) * 0.5);
  }
  std::vector<moxela::DataListRef> cols;
  const char* names[] = {"i", "f", "s", "b", "ts", "nf"};
  std::vector<Value>* data[] = {&i, &f, &s, &b, &ts, &nf};
  for (int c = 0; c < 6; c++) {
    auto l = moxela::NewDataList();
    // Moves the vector out, so no column of ten million values is held twice.
    l->values() = std::move(*data[c]);
    l->setName(names[c]);
    cols.push_back(l);
  }
  return moxela::NewDataTable(cols);
}

// Writes the file once per process. The flag is set only after Write succeeds, and a failed write
// aborts, so no later step runs on a missing file.
void ensureFile() {
  static bool written = false;
  if (written) return;
  moxela::EnsureStarted();
  if (!moxela::parquet::Write(*makeTable(), benchPath()).isNil()) std::abort();
  written = true;
}

void BM_ReadOneColumn(benchmark::State& state) {
  ensureFile();
  for (auto _ : state) {
    auto [t, err] = moxela::parquet::Read(benchPath(), {{"f"}, {}});
    if (!err.isNil() || t->Size().first != kRows) std::abort();
  }
  // What the reader touches for that column: its chunks and the footer, nothing of the others.
  moxela::internal::csv::FileHandle fh;
  auto [handle, openErr] = moxela::internal::csv::openFile(benchPath());
  std::string why;
  auto r = platform::parquet::FileReader::open(handle.get(), why);
  // Taken after open, so what opening the file has read stays out of the difference below.
  int64_t before = r->bytesRead(), chunks = 0;
  for (size_t g = 0; g < size_t(r->numRowGroups()); g++) {
    platform::parquet::ColumnValues c;
    // Index 1 is "f", the second column in makeTable's order.
    if (!r->readColumn(g, 1, c, why)) std::abort();
    chunks += r->metadata().rowGroups[g].columns[1].meta->totalCompressedSize;
  }
  state.counters["read_bytes"] = double(r->bytesRead() - before);
  state.counters["column_bytes"] = double(chunks);
  state.counters["file_bytes"] = double(std::filesystem::file_size(benchPath()));
  // Makes the counters a check: one byte read beyond the column's compressed chunks, summed over
  // the row groups, ends the program.
  if (r->bytesRead() - before != chunks) std::abort();
}
BENCHMARK(BM_ReadOneColumn)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
