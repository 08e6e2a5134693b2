// Calculation language on 10 million rows: evaluation alone and the table
// command that writes the column, for three typical expressions.
#include <benchmark/benchmark.h>

#include <random>

#include "moxela/datatable.h"
#include "moxela/datatable_ccl.h"

namespace {

constexpr int64_t kRows = 10'000'000;

moxela::DataTableRef& table() {
  static moxela::DataTableRef t = [] {
    std::mt19937_64 rng(42);
    std::normal_distribution<double> normal(0, 1);
    std::vector<govalue::Value> a(kRows), b(kRows), c(kRows);
    for (int64_t i = 0; i < kRows; ++i) {
      a[size_t(i)] = govalue::Value::Float64(normal(rng));
      b[size_t(i)] = govalue::Value::Float64(normal(rng));
      c[size_t(i)] = govalue::Value::Float64(0);
    }
    auto t = moxela::NewDataTable({moxela::NewDataList(a), moxela::NewDataList(b), moxela::NewDataList(c)});
    moxela::applyCCLOnDataTable(*t, "A + 1");  // warms the allocator and the threads' first pages
    return t;
  }();
  return t;
}

// The last one reads the row before through row access, evaluated row by row.
const char* const kExpressions[] = {"A*2+B", "IF(A>0, A, -A)", "A / SUM(A)", "IF(# > 0, A - A.(#-1), 0)"};

void Evaluate(benchmark::State& state) {
  const char* expr = kExpressions[state.range(0)];
  state.SetLabel(expr);
  auto& t = table();
  for (auto _ : state) {
    auto r = moxela::applyCCLOnDataTable(*t, expr);
    if (!r.ok()) state.SkipWithError(r.error->c_str());
    benchmark::DoNotOptimize(r.value.data());
  }
}

void EditColumn(benchmark::State& state) {
  const char* expr = kExpressions[state.range(0)];
  state.SetLabel(expr);
  auto& t = table();
  for (auto _ : state) t->EditColByIndexUsingCCL("C", expr);
}

}  // namespace

BENCHMARK(Evaluate)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(EditColumn)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(5);
