// Benchmarks of a new interpreter that imports standard packages, as each script run makes
// one: the first in a process checks the packages, later ones find them checked.
#include <benchmark/benchmark.h>

#include "gointerp/interp/interpreter.h"

namespace {

void BM_InterpreterImport(benchmark::State& state, const char* text) {
  gointerp::InterpreterOptions quiet{[](std::string_view) {}, [](std::string_view) {}};
  for (auto _ : state) {
    gointerp::Interpreter in(quiet);
    gointerp::EvalResult r = in.Eval(nullptr, text);
    if (!r.ok()) state.SkipWithError(r.errorText().c_str());
  }
}

BENCHMARK_CAPTURE(BM_InterpreterImport, fmt, "package main\nimport \"fmt\"\nfunc main() { fmt.Sprint(1) }\n")
    ->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_InterpreterImport, encoding_json,
                  "package main\nimport \"encoding/json\"\nfunc main() { json.Marshal(1) }\n")
    ->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_InterpreterImport, net_http,
                  "package main\nimport \"net/http\"\nfunc main() { _ = http.DefaultClient }\n")
    ->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

}  // namespace
