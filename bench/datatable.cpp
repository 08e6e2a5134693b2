// DataTable operations on a 1,000,000-row table of mixed columns (the numbers
// that bench/datatable_compare.sh puts beside pandas'): sort by two keys, sort
// by one float key, filter by a predicate, merge on a key column, drop 100,000
// rows by index, and transpose of a 1000x1000 and of a 2000-column table.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <numeric>
#include <random>

#include "moxela/datatable.h"
#include "moxela/init.h"

namespace {

using moxela::DataListRef;
using moxela::DataTableRef;
using moxela::Value;

constexpr int64_t kRows = 1'000'000;

DataListRef column(std::string_view name, std::vector<Value> values) {
  DataListRef l = moxela::NewDataList();
  l->values() = std::move(values);
  l->setName(std::string(name));
  return l;
}

// id (a shuffled permutation), city (one of 50 texts), age, score, flag.
// The 50 city texts are 50 shared strings, as the CSV reader makes repeated
// short texts and as pandas holds them (50 objects).
const DataTableRef& mixedTable() {
  static DataTableRef t = [] {
    moxela::EnsureStarted();
    std::mt19937_64 rng(42);
    std::vector<int64_t> ids(kRows);
    std::iota(ids.begin(), ids.end(), 0);
    std::shuffle(ids.begin(), ids.end(), rng);
    std::vector<Value> id, city, age, score, flag;
    std::uniform_real_distribution<double> u(0, 100);
    std::vector<Value> cities;
    for (int c = 0; c < 50; ++c) cities.push_back(Value::String("city" + std::to_string(c)));
    for (int64_t i = 0; i < kRows; ++i) {
      id.push_back(Value::Int(ids[size_t(i)]));
      city.push_back(cities[rng() % 50]);
      age.push_back(Value::Int(int64_t(rng() % 100)));
      score.push_back(Value::Float64(u(rng)));
      flag.push_back(Value::Bool(rng() % 2));
    }
    return moxela::NewDataTable({column("id", std::move(id)), column("city", std::move(city)),
                                 column("age", std::move(age)), column("score", std::move(score)),
                                 column("flag", std::move(flag))});
  }();
  return t;
}

// The right side of the merge: every id once, in another order, with a value.
const DataTableRef& lookupTable() {
  static DataTableRef t = [] {
    std::mt19937_64 rng(7);
    std::vector<int64_t> ids(kRows);
    std::iota(ids.begin(), ids.end(), 0);
    std::shuffle(ids.begin(), ids.end(), rng);
    std::vector<Value> id, value;
    for (int64_t i : ids) {
      id.push_back(Value::Int(i));
      value.push_back(Value::Float64(double(i) * 0.5));
    }
    return moxela::NewDataTable({column("id", std::move(id)), column("value", std::move(value))});
  }();
  return t;
}

void BM_SortByTwoKeys(benchmark::State& state) {
  std::vector<moxela::DataTableSortConfig> cfg = {{"", 0, "city", false}, {"", 0, "age", true}};
  DataTableRef t;  // released while the timer is paused
  for (auto _ : state) {
    state.PauseTiming();
    t = mixedTable()->Clone();
    state.ResumeTiming();
    t->SortBy(cfg);
  }
}

// One key of 1,000,000 distinct fractions: no small set of key values to count.
void BM_SortByFloatKey(benchmark::State& state) {
  std::vector<moxela::DataTableSortConfig> cfg = {{"", 0, "score", false}};
  DataTableRef t;
  for (auto _ : state) {
    state.PauseTiming();
    t = mixedTable()->Clone();
    state.ResumeTiming();
    t->SortBy(cfg);
  }
}

void BM_FilterRows(benchmark::State& state) {
  mixedTable();
  for (auto _ : state) {
    DataTableRef r = mixedTable()->FilterRows([](std::string_view, std::string_view name, const Value& v) {
      return name == "score" && v.toFloat() > 50;
    });
    benchmark::DoNotOptimize(r);
  }
}

void BM_MergeOnKey(benchmark::State& state) {
  std::vector<std::string> on = {"id"};
  mixedTable();  // built outside the timed loop
  lookupTable();
  for (auto _ : state) {
    auto r = mixedTable()->Merge(lookupTable().get(), moxela::MergeDirectionHorizontal, moxela::MergeModeInner, on);
    benchmark::DoNotOptimize(r);
  }
}

void BM_DropRowsByIndex(benchmark::State& state) {
  std::mt19937_64 rng(3);
  std::vector<int64_t> all(kRows);
  std::iota(all.begin(), all.end(), 0);
  std::shuffle(all.begin(), all.end(), rng);
  std::vector<int64_t> drop(all.begin(), all.begin() + 100'000);
  DataTableRef t;
  for (auto _ : state) {
    state.PauseTiming();
    t = mixedTable()->Clone();
    state.ResumeTiming();
    t->DropRowsByIndex(drop);
  }
}

// A table of `cols` number columns of `rows` cells each.
DataTableRef numberTable(int cols, int rows) {
  std::vector<DataListRef> lists;
  for (int c = 0; c < cols; ++c) {
    std::vector<Value> v;
    for (int r = 0; r < rows; ++r) v.push_back(Value::Float64(r * 1000.0 + c));
    lists.push_back(column("c" + std::to_string(c), std::move(v)));
  }
  return moxela::NewDataTable(lists);
}

void BM_Transpose1000(benchmark::State& state) {
  DataTableRef t = numberTable(1000, 1000);
  for (auto _ : state) t->Transpose();
}

// Not square: every transpose makes new columns of another length.
void BM_Transpose2000x500(benchmark::State& state) {
  DataTableRef t = numberTable(2000, 500);
  for (auto _ : state) t->Transpose();
}

// Each run is timed on its own and the best run counts, as the pandas script
// does (the same number of runs there), so both sides are measured alike on
// a busy machine.
double best(const std::vector<double>& runs) { return *std::min_element(runs.begin(), runs.end()); }

void timed(benchmark::internal::Benchmark* b, int runs) {
  b->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(runs)->ComputeStatistics("best", best);
}

BENCHMARK(BM_SortByTwoKeys)->Apply([](auto* b) { timed(b, 5); });
BENCHMARK(BM_SortByFloatKey)->Apply([](auto* b) { timed(b, 5); });
BENCHMARK(BM_FilterRows)->Apply([](auto* b) { timed(b, 5); });
BENCHMARK(BM_MergeOnKey)->Apply([](auto* b) { timed(b, 5); });
BENCHMARK(BM_DropRowsByIndex)->Apply([](auto* b) { timed(b, 5); });
BENCHMARK(BM_Transpose1000)->Apply([](auto* b) { timed(b, 20); });
BENCHMARK(BM_Transpose2000x500)->Apply([](auto* b) { timed(b, 20); });

}  // namespace
