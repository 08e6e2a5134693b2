// Benchmarks of scripts calling the library beside the same work called from C++ directly.
//
// BM_SumFromScript / BM_SumFromCpp: dl.Sum() on 10M numbers (target: the script within 1.1x),
//   timed inside the script.
// BM_SmallMethodFromScript: 1M calls of a small method from a script; per call = time / 1M
//   (target: at most 100 ns a call).
// BM_FilterRowsFromScript / BM_ListFilterFromScript: a table's FilterRows on 1M rows x 5 columns
//   and a list's Filter on 1M values with a script closure as the test (5M and 1M calls); per
//   call = time / calls (the cost of calling a script closure from the library).
// BM_LoadTables: a fresh interpreter with the library's tables loaded, and one that also imports
//   the root package (target: loading adds under 2 ms to a run).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "gointerp/interp/interpreter.h"
#include "govalue/context.h"
#include "moxela/bindings/symbols.h"
#include "moxela/datalist.h"
#include "moxela/init.h"
#include "moxela/module_path.h"

namespace {

constexpr int64_t kSumLength = 10'000'000;
constexpr int64_t kCalls = 1'000'000;

std::string header() { return "package main\n\nimport \"" + std::string(moxela::kModulePath) + "\"\n\n"; }

// An interpreter with the tables loaded, its package main holding `setup`.
struct ScriptFixture {
  explicit ScriptFixture(const std::string& setup) {
    moxela::EnsureStarted();
    moxela::bindings::Load(interp);
    check(interp.Eval(govalue::context::Background(), header() + setup));
  }
  // The value of an expression (an int64 of nanoseconds timed inside the script).
  int64_t eval(std::string_view text) {
    gointerp::EvalResult r = interp.Eval(govalue::context::Background(), text);
    check(r);
    return r.value.toInt();
  }
  static void check(const gointerp::EvalResult& r) {
    if (r.ok()) return;
    std::fprintf(stderr, "%s\n", r.errorText().c_str());
    std::abort();
  }
  gointerp::Interpreter interp;
};

// The script times its own work, so the benchmarks measure the calls, not the evaluation of the text.
const std::string kListSetup = R"(import "time"

var big *moxela.DataList

func fill(n int) int64 {
	values := make([]any, n)
	for i := range values {
		values[i] = float64(i % 1000)
	}
	big = moxela.NewDataList(values...)
	return 0
}

var total float64

func sum() int64 {
	start := time.Now()
	total = big.Sum()
	return int64(time.Since(start))
}

var small = moxela.NewDataList(1, 2, 3)
var n int

func calls(k int) int64 {
	start := time.Now()
	for i := 0; i < k; i++ {
		n += small.Len()
	}
	return int64(time.Since(start))
}
)";

void BM_SumFromScript(benchmark::State& state) {
  ScriptFixture f(kListSetup);
  f.eval("fill(" + std::to_string(kSumLength) + ")");
  for (auto _ : state) state.SetIterationTime(double(f.eval("sum()")) * 1e-9);
}
BENCHMARK(BM_SumFromScript)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SumFromCpp(benchmark::State& state) {
  moxela::EnsureStarted();
  std::vector<govalue::Value> values;
  values.reserve(size_t(kSumLength));
  for (int64_t i = 0; i < kSumLength; ++i) values.push_back(govalue::Value::Float64(double(i % 1000)));
  moxela::DataListRef list = moxela::NewDataList(values);
  for (auto _ : state) benchmark::DoNotOptimize(list->Sum());
}
BENCHMARK(BM_SumFromCpp)->Unit(benchmark::kMillisecond);

void BM_SmallMethodFromScript(benchmark::State& state) {
  ScriptFixture f(kListSetup);
  const std::string call = "calls(" + std::to_string(kCalls) + ")";
  double ns = 0;
  for (auto _ : state) {
    double t = double(f.eval(call));
    ns += t;
    state.SetIterationTime(t * 1e-9);
  }
  state.counters["ns_per_call"] = ns / double(kCalls) / double(state.iterations());
}
BENCHMARK(BM_SmallMethodFromScript)->UseManualTime()->Unit(benchmark::kMillisecond);

// A 1M x 5 table of mixed columns and a 1M-value list, and the filters timed in the script.
const std::string kFilterSetup = R"(import "time"

var table *moxela.DataTable
var list *moxela.DataList

func fill(n int) int64 {
	id, city, age, score, flag := make([]any, n), make([]any, n), make([]any, n), make([]any, n), make([]any, n)
	for i := 0; i < n; i++ {
		id[i] = (i*7919 + 13) % n
		city[i] = "city" + string(rune('A'+(i*31+i/7)%50))
		age[i] = (i*37 + 11) % 100
		score[i] = float64((i*2654435761)%1000003) / 10000.0
		flag[i] = (i*13)%3 == 0
	}
	cols := []*moxela.DataList{moxela.NewDataList(id...), moxela.NewDataList(city...), moxela.NewDataList(age...),
		moxela.NewDataList(score...), moxela.NewDataList(flag...)}
	for k, name := range []string{"id", "city", "age", "score", "flag"} {
		cols[k].SetName(name)
	}
	table = moxela.NewDataTable(cols...)
	list = moxela.NewDataList(score...)
	return 0
}

var kept int

func filterRows() int64 {
	start := time.Now()
	out := table.FilterRows(func(letters, name string, v any) bool {
		return name == "score" && v.(float64) > 50
	})
	elapsed := time.Since(start)
	kept = out.NumRows()
	return int64(elapsed)
}

func listFilter() int64 {
	start := time.Now()
	out := list.Filter(func(v any) bool { return v.(float64) > 50 })
	elapsed := time.Since(start)
	kept = out.Len()
	return int64(elapsed)
}
)";

void filterFromScript(benchmark::State& state, const std::string& call, double calls) {
  ScriptFixture f(kFilterSetup);
  f.eval("fill(" + std::to_string(kCalls) + ")");
  double ns = 0;
  for (auto _ : state) {
    double t = double(f.eval(call));
    ns += t;
    state.SetIterationTime(t * 1e-9);
  }
  state.counters["ns_per_call"] = ns / calls / double(state.iterations());
}

void BM_FilterRowsFromScript(benchmark::State& state) { filterFromScript(state, "filterRows()", 5.0 * kCalls); }
BENCHMARK(BM_FilterRowsFromScript)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ListFilterFromScript(benchmark::State& state) { filterFromScript(state, "listFilter()", double(kCalls)); }
BENCHMARK(BM_ListFilterFromScript)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LoadTables(benchmark::State& state) {
  moxela::EnsureStarted();
  for (auto _ : state) {
    gointerp::Interpreter interp;
    moxela::bindings::Load(interp);
  }
}
BENCHMARK(BM_LoadTables)->Unit(benchmark::kMicrosecond);

void BM_TrivialRunWithoutLibrary(benchmark::State& state) {
  for (auto _ : state) {
    gointerp::Interpreter interp;
    interp.Eval(govalue::context::Background(), "package main\n\nfunc main() {}\n");
  }
}
BENCHMARK(BM_TrivialRunWithoutLibrary)->Unit(benchmark::kMicrosecond);

void BM_RunImportingTheRootPackage(benchmark::State& state) {
  moxela::EnsureStarted();
  const std::string src = header() + "func main() { _ = moxela.NewDataList(1) }\n";
  for (auto _ : state) {
    gointerp::Interpreter interp;
    moxela::bindings::Load(interp);
    interp.Eval(govalue::context::Background(), src);
  }
}
BENCHMARK(BM_RunImportingTheRootPackage)->Unit(benchmark::kMicrosecond);

}  // namespace
