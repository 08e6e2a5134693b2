// DataList statistics and sorting on 10 million float64 values (the numbers
// that bench/datalist_compare.sh puts beside numpy's), plus the cost of
// per-element warnings.
#include <benchmark/benchmark.h>
#include <fcntl.h>

#include <random>

#include "moxela/config.h"
#include "moxela/datalist.h"
#include "moxela/init.h"
#include "moxela/logger.h"

namespace {

using moxela::DataListRef;
using moxela::Value;

constexpr size_t kN = 10'000'000;

const std::vector<Value>& randomValues() {
  static const std::vector<Value> v = [] {
    std::mt19937_64 rng(42);
    std::normal_distribution<double> d(100, 15);
    std::vector<Value> out;
    out.reserve(kN);
    for (size_t i = 0; i < kN; ++i) out.push_back(Value::Float64(d(rng)));
    return out;
  }();
  return v;
}

DataListRef sharedList() {
  static DataListRef l = [] {
    moxela::EnsureStarted();
    return moxela::NewDataList(randomValues());
  }();
  return l;
}

template <class F>
void statBench(benchmark::State& state, F f) {
  DataListRef l = sharedList();
  for (auto _ : state) benchmark::DoNotOptimize(f(*l));
}

void BM_Sum(benchmark::State& s) { statBench(s, [](moxela::DataList& l) { return l.Sum(); }); }
void BM_Mean(benchmark::State& s) { statBench(s, [](moxela::DataList& l) { return l.Mean(); }); }
void BM_Var(benchmark::State& s) { statBench(s, [](moxela::DataList& l) { return l.Var(); }); }
void BM_Stdev(benchmark::State& s) { statBench(s, [](moxela::DataList& l) { return l.Stdev(); }); }
void BM_Median(benchmark::State& s) { statBench(s, [](moxela::DataList& l) { return l.Median(); }); }

void BM_Sort(benchmark::State& state) {
  DataListRef l = moxela::NewDataList();
  for (auto _ : state) {
    state.PauseTiming();
    l->values() = randomValues();
    state.ResumeTiming();
    l->Sort();
  }
}

void BM_Rank(benchmark::State& state) {
  DataListRef l = sharedList();
  for (auto _ : state) benchmark::DoNotOptimize(l->Rank());
}

// One warning per element: formatted, queued for the error buffer and written
// by the log writer in batches (here to /dev/null).
void BM_SumOverTextsWarnings(benchmark::State& state) {
  moxela::EnsureStarted();
  moxela::SetLogOutputFd(open("/dev/null", O_WRONLY));
  std::vector<Value> texts(1'000'000, Value::String("not a number"));
  DataListRef l = moxela::NewDataList(texts);
  for (auto _ : state) benchmark::DoNotOptimize(l->Sum());
  moxela::FlushLog();
  moxela::SetLogOutputFd(-1);
}

BENCHMARK(BM_Sum)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mean)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Var)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Stdev)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Median)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sort)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Rank)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SumOverTextsWarnings)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
