// Table input and output on the files of bench/tableio_data.py (the numbers that bench/tableio_compare.sh puts
// beside pandas'): read a CSV of mixed columns and write it back, read a JSON array of records and write it back.
// Files come from TABLEIO_DIR (mixed.csv, records.json); outputs go to the same folder. Run one benchmark per
// process (--benchmark_filter) so that the peak memory counter belongs to that benchmark alone.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdlib>
#include <string>

#include "moxela/init.h"
#include "moxela/read.h"

namespace {

std::string dataDir() {
  const char* d = std::getenv("TABLEIO_DIR");
  return d ? d : "/tmp/tableio-bench";
}

double peakRssMB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_maxrss) / 1024.0;
}

moxela::DataTableRef readCSV() {
  auto [t, err] = moxela::ReadCSV_File(dataDir() + "/mixed.csv", false, true, std::vector<std::string>{"utf-8"});
  if (!t) std::abort();
  return t;
}

moxela::DataTableRef readJSON() {
  auto [t, err] = moxela::ReadJSON_File(dataDir() + "/records.json");
  if (!t) std::abort();
  return t;
}

void BM_ReadCSV(benchmark::State& state) {
  moxela::EnsureStarted();
  moxela::DataTableRef t;  // freed after the timed part, as the peer keeps its frame
  for (auto _ : state) t = readCSV();
  state.counters["rows"] = double(t->NumRows());
  state.counters["peak_rss_MB"] = peakRssMB();
}

void BM_WriteCSV(benchmark::State& state) {
  moxela::EnsureStarted();
  moxela::DataTableRef t = readCSV();
  for (auto _ : state) {
    moxela::Value err = t->ToCSV(dataDir() + "/mixed.out.csv", false, true, false);
    if (!err.isNil()) std::abort();
  }
  state.counters["peak_rss_MB"] = peakRssMB();
}

void BM_ReadJSON(benchmark::State& state) {
  moxela::EnsureStarted();
  moxela::DataTableRef t;
  for (auto _ : state) t = readJSON();
  state.counters["rows"] = double(t->NumRows());
  state.counters["peak_rss_MB"] = peakRssMB();
}

void BM_WriteJSON(benchmark::State& state) {
  moxela::EnsureStarted();
  moxela::DataTableRef t = readJSON();
  for (auto _ : state) {
    moxela::Value err = t->ToJSON(dataDir() + "/records.out.json", true);
    if (!err.isNil()) std::abort();
  }
  state.counters["peak_rss_MB"] = peakRssMB();
}

}  // namespace

BENCHMARK(BM_ReadCSV)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WriteCSV)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadJSON)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WriteJSON)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
