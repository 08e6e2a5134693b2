// DataTable operations on a 1,000,000-row table of mixed columns, without and
// with row names (the numbers that bench/datatable_compare.sh puts beside
// pandas'): sorts, a predicate filter, a merge on a key column, row drops,
// naming the rows, and transposes of a 1000x1000 and a 2000x500 table.
//
// The data comes from formulas that bench/datatable_pandas.py repeats, so both
// sides work on the same input. Each run starts from a copy made inside the
// timed region (pandas copies inside each of these operations too), and
// reports its all-thread CPU time and its peak memory above the memory held
// when it began. At exit every operation's result digest is printed as
// "check <name> <digest>", for the compare script to match against pandas'.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>

#include "moxela/datatable.h"
#include "moxela/init.h"

namespace {

using moxela::DataListRef;
using moxela::DataTableRef;
using moxela::Value;

constexpr int64_t kRows = 1'000'000;
constexpr int64_t kDrops = 100'000;

DataListRef column(std::string_view name, std::vector<Value> values) {
  DataListRef l = moxela::NewDataList();
  l->values() = std::move(values);
  l->setName(std::string(name));
  return l;
}

// id (a permutation), city (one of 50 texts, shared as the CSV reader shares
// repeated short texts and as pandas holds them), age, score (distinct
// fractions), flag.
const DataTableRef& mixedTable() {
  static DataTableRef t = [] {
    moxela::EnsureStarted();
    std::vector<Value> cities;
    for (int c = 0; c < 50; ++c) cities.push_back(Value::String("city" + std::to_string(c)));
    std::vector<Value> id, city, age, score, flag;
    for (int64_t i = 0; i < kRows; ++i) {
      id.push_back(Value::Int((i * 7919 + 13) % kRows));
      city.push_back(cities[size_t((i * 31 + i / 7) % 50)]);
      age.push_back(Value::Int((i * 37 + 11) % 100));
      score.push_back(Value::Float64(double((i * 2654435761) % 1000003) / 10000.0));
      flag.push_back(Value::Bool((i * 13) % 3 == 0));
    }
    return moxela::NewDataTable({column("id", std::move(id)), column("city", std::move(city)),
                                 column("age", std::move(age)), column("score", std::move(score)),
                                 column("flag", std::move(flag))});
  }();
  return t;
}

const std::vector<std::string>& rowNames() {
  static std::vector<std::string> names = [] {
    std::vector<std::string> n;
    n.reserve(size_t(kRows));
    for (int64_t i = 0; i < kRows; ++i) n.push_back("r" + std::to_string(i));
    return n;
  }();
  return names;
}

// The same table with every row named "r<position>".
const DataTableRef& namedTable() {
  static DataTableRef t = [] {
    DataTableRef c = mixedTable()->Clone();
    c->SetRowNames(rowNames());
    return c;
  }();
  return t;
}

// The right side of the merge: every id once, in another order, with a value.
const DataTableRef& lookupTable() {
  static DataTableRef t = [] {
    std::vector<Value> id, value;
    for (int64_t i = 0; i < kRows; ++i) {
      int64_t k = (i * 6007 + 5) % kRows;
      id.push_back(Value::Int(k));
      value.push_back(Value::Float64(double(k) * 0.5));
    }
    return moxela::NewDataTable({column("id", std::move(id)), column("value", std::move(value))});
  }();
  return t;
}

const std::vector<int64_t>& dropPositions() {
  static std::vector<int64_t> drop = [] {
    std::vector<int64_t> d;
    for (int64_t k = 0; k < kDrops; ++k) d.push_back((k * 9973 + 17) % kRows);
    return d;
  }();
  return drop;
}

const std::vector<std::string>& dropNames() {
  static std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (int64_t p : dropPositions()) n.push_back("r" + std::to_string(p));
    return n;
  }();
  return names;
}

double cpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  auto secs = [](timeval t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return secs(u.ru_utime) + secs(u.ru_stime);
}

// A field of /proc/self/status in MB.
double statusMB(std::string_view field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.starts_with(field)) return std::stod(line.substr(field.size() + 1)) / 1024.0;
  return 0;
}

// One measured run: the all-thread CPU time and the peak resident memory above
// the memory resident at its start (the kernel's high-water mark is reset).
class Measured {
 public:
  Measured() {
    std::ofstream("/proc/self/clear_refs") << "5";
    baseMB_ = statusMB("VmRSS:");
    cpu0_ = cpuSeconds();
  }
  void report(benchmark::State& state) const {
    state.counters["cpu_ms"] = (cpuSeconds() - cpu0_) * 1000;
    state.counters["peak_mb"] = std::max(0.0, statusMB("VmHWM:") - baseMB_);
  }

 private:
  double baseMB_ = 0, cpu0_ = 0;
};

// Each operation's result digest, printed at exit after the benchmark report
// (the map is made before its printer, so it is destroyed after it).
std::map<std::string, std::string> checks;
struct PrintChecks {
  ~PrintChecks() {
    for (const auto& [name, digest] : checks) std::printf("check %s %s\n", name.c_str(), digest.c_str());
  }
} printChecks;

// Rows, the ids weighted by their position (order matters), and the first and
// last row names.
std::string digest(moxela::DataTable& t) {
  int64_t rows = t.NumRows(), weighted = 0;
  t.atomicDo([&](moxela::DataTable& tt) {
    const auto& ids = tt.columns()[0]->values();
    for (size_t k = 0; k < ids.size(); ++k) weighted += int64_t(k + 1) * ids[k].toInt();
  });
  std::string first, last;
  if (rows > 0) {
    first = t.GetRowNameByIndex(0).first;
    last = t.GetRowNameByIndex(rows - 1).first;
  }
  return "rows=" + std::to_string(rows) + ",ids=" + std::to_string(weighted) + ",first=" + first + ",last=" + last;
}

// Runs op on the source once per iteration, measured, and keeps the digest of
// its result (taken with the timer paused). The result is released unmeasured.
template <class Op>
void measure(benchmark::State& state, const std::string& name, Op op,
             std::string (*digestOf)(moxela::DataTable&) = digest) {
  DataTableRef result;
  for (auto _ : state) {
    state.PauseTiming();
    result = nullptr;
    state.ResumeTiming();
    Measured m;
    result = op();
    m.report(state);
    state.PauseTiming();
    checks[name] = digestOf(*result);
    state.ResumeTiming();
  }
}

DataTableRef sortedCopy(const DataTableRef& src, std::vector<moxela::DataTableSortConfig> cfg) {
  DataTableRef t = src->Clone();
  t->SortBy(cfg);
  return t;
}

DataTableRef filtered(const DataTableRef& src) {
  return src->FilterRows([](std::string_view, std::string_view name, const Value& v) {
    return name == "score" && v.toFloat() > 50;
  });
}

DataTableRef droppedCopy(const DataTableRef& src) {
  DataTableRef t = src->Clone();
  t->DropRowsByIndex(dropPositions());
  return t;
}

const std::vector<moxela::DataTableSortConfig> kTwoKeys = {{"", 0, "city", false}, {"", 0, "age", true}};
const std::vector<moxela::DataTableSortConfig> kFloatKey = {{"", 0, "score", false}};

void BM_SortByTwoKeys(benchmark::State& s) {
  measure(s, "SortByTwoKeys", [] { return sortedCopy(mixedTable(), kTwoKeys); });
}
void BM_SortByTwoKeysNamed(benchmark::State& s) {
  measure(s, "SortByTwoKeysNamed", [] { return sortedCopy(namedTable(), kTwoKeys); });
}
// One key of 1,000,000 distinct fractions: no small set of key values to count.
void BM_SortByFloatKey(benchmark::State& s) {
  measure(s, "SortByFloatKey", [] { return sortedCopy(mixedTable(), kFloatKey); });
}
void BM_SortByFloatKeyNamed(benchmark::State& s) {
  measure(s, "SortByFloatKeyNamed", [] { return sortedCopy(namedTable(), kFloatKey); });
}
void BM_FilterRows(benchmark::State& s) {
  measure(s, "FilterRows", [] { return filtered(mixedTable()); });
}
void BM_FilterRowsNamed(benchmark::State& s) {
  measure(s, "FilterRowsNamed", [] { return filtered(namedTable()); });
}
void BM_DropRowsByIndex(benchmark::State& s) {
  measure(s, "DropRowsByIndex", [] { return droppedCopy(mixedTable()); });
}
void BM_DropRowsByIndexNamed(benchmark::State& s) {
  measure(s, "DropRowsByIndexNamed", [] { return droppedCopy(namedTable()); });
}
void BM_DropRowsByName(benchmark::State& s) {
  measure(s, "DropRowsByName", [] {
    DataTableRef t = namedTable()->Clone();
    t->DropRowsByName(dropNames());
    return t;
  });
}
void BM_SetRowNames(benchmark::State& s) {
  rowNames();
  measure(s, "SetRowNames", [] {
    DataTableRef t = mixedTable()->Clone();
    t->SetRowNames(rowNames());
    return t;
  });
}
void BM_MergeOnKey(benchmark::State& s) {
  std::vector<std::string> on = {"id"};
  lookupTable();
  measure(s, "MergeOnKey", [&] {
    return mixedTable()->Merge(lookupTable().get(), moxela::MergeDirectionHorizontal, moxela::MergeModeInner, on).first;
  });
}

// A table of `cols` number columns of `rows` cells each; cell (r, c) is r * cols + c.
// Held compactly, as lists of numbers and tables read from files hold them.
DataTableRef numberTable(int cols, int rows) {
  std::vector<DataListRef> lists;
  for (int c = 0; c < cols; ++c) {
    std::vector<Value> v;
    for (int r = 0; r < rows; ++r) v.push_back(Value::Float64(double(r) * cols + c));
    lists.push_back(moxela::NewDataList(v));
    lists.back()->setName("c" + std::to_string(c));
  }
  return moxela::NewDataTable(lists);
}

// Shape and last cell of a transposed table.
std::string shapeDigest(moxela::DataTable& t) {
  int64_t rows = t.NumRows(), cols = t.NumCols();
  std::string last;
  t.atomicDo([&](moxela::DataTable& tt) { last = std::to_string(tt.columns().back()->values().back().toFloat()); });
  return "rows=" + std::to_string(rows) + ",cols=" + std::to_string(cols) + ",last=" + last;
}

void transposed(benchmark::State& s, const std::string& name, int cols, int rows) {
  DataTableRef t = numberTable(cols, rows);
  measure(
      s, name,
      [&] {
        DataTableRef c = t->Clone();
        c->Transpose();
        return c;
      },
      shapeDigest);
}

void BM_Transpose1000(benchmark::State& s) { transposed(s, "Transpose1000", 1000, 1000); }
// Not square: every transpose makes new columns of another length.
void BM_Transpose2000x500(benchmark::State& s) { transposed(s, "Transpose2000x500", 2000, 500); }

// Each run is timed on its own and the best run counts, as the pandas script
// does (the same number of runs there), so both sides are measured alike on
// a busy machine.
double best(const std::vector<double>& runs) { return *std::min_element(runs.begin(), runs.end()); }

void timed(benchmark::internal::Benchmark* b, int runs) {
  b->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(runs)->ComputeStatistics("best", best)->UseRealTime();
}

BENCHMARK(BM_SortByTwoKeys)->Apply([](auto* b) { timed(b, 5); });
BENCHMARK(BM_SortByTwoKeysNamed)->Apply([](auto* b) { timed(b, 5); });
BENCHMARK(BM_SortByFloatKey)->Apply([](auto* b) { timed(b, 5); });
BENCHMARK(BM_SortByFloatKeyNamed)->Apply([](auto* b) { timed(b, 5); });
BENCHMARK(BM_FilterRows)->Apply([](auto* b) { timed(b, 5); });
BENCHMARK(BM_FilterRowsNamed)->Apply([](auto* b) { timed(b, 5); });
BENCHMARK(BM_DropRowsByIndex)->Apply([](auto* b) { timed(b, 5); });
BENCHMARK(BM_DropRowsByIndexNamed)->Apply([](auto* b) { timed(b, 5); });
BENCHMARK(BM_DropRowsByName)->Apply([](auto* b) { timed(b, 5); });
BENCHMARK(BM_SetRowNames)->Apply([](auto* b) { timed(b, 5); });
BENCHMARK(BM_MergeOnKey)->Apply([](auto* b) { timed(b, 5); });
BENCHMARK(BM_Transpose1000)->Apply([](auto* b) { timed(b, 20); });
BENCHMARK(BM_Transpose2000x500)->Apply([](auto* b) { timed(b, 20); });

}  // namespace
