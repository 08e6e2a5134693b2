// Benchmarks of scripts calling the library beside the same work called from C++ directly.
//
// BM_SumFromScript / BM_SumFromCpp: dl.Sum() on 10M numbers (target: the script within 1.1x),
//   timed inside the script.
// BM_SmallMethodFromScript: 1M calls of a small method from a script; per call = time / 1M
//   (target: at most 100 ns a call).
// BM_LoadTables: a fresh interpreter with the library's tables loaded, and one that also imports
//   the root package (target: loading adds under 2 ms to a run).
#include <benchmark/benchmark.h>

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
    gointerp::EvalResult r = interp.Eval(govalue::context::Background(), header() + setup);
    if (!r.ok()) std::abort();
  }
  // The value of an expression (an int64 of nanoseconds timed inside the script).
  int64_t eval(std::string_view text) {
    gointerp::EvalResult r = interp.Eval(govalue::context::Background(), text);
    if (!r.ok()) std::abort();
    return r.value.toInt();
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
