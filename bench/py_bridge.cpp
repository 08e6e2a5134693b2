// Python bridge: a trivial run end to end beside starting the interpreter alone, and a
// 1,000,000-row frame returned to the caller as a table. The environment is built once by the
// stand-in uv of the tests (Debian's Python with its system packages) in a scratch folder.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "moxela/py/internal.h"
#include "moxela/py/py.h"
#include "platform/process/child_process.h"

namespace {

namespace fs = std::filesystem;

void prepare() {
  static bool done = [] {
    fs::path root = fs::temp_directory_path() / ("py-bench-" + std::to_string(::getpid()));
    fs::create_directories(root);
    std::string path = std::string(BRIMVALE_SOURCE_DIR) + "/moxela/tests/data/py:" + std::getenv("PATH");
    ::setenv("PATH", path.c_str(), 1);
    moxela::py::ConfigureEnv({(root / "env").string(), "", ""});
    moxela::py::internal::pyEnvInit();
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(fs::temp_directory_path() / ("py-bench-" + std::to_string(::getpid())), ec);
    });
    return true;
  }();
  (void)done;
}

// The peer: the environment's interpreter started on nothing.
void BM_PythonStartAlone(benchmark::State& state) {
  prepare();
  platform::process::Command c{moxela::py::InterpreterPath(), {"-c", "pass"}, std::nullopt, std::nullopt, {}};
  for (auto _ : state) benchmark::DoNotOptimize(platform::process::run(c).ok());
}
BENCHMARK(BM_PythonStartAlone)->Unit(benchmark::kMillisecond);

void BM_TrivialRun(benchmark::State& state) {
  prepare();
  for (auto _ : state) benchmark::DoNotOptimize(moxela::py::RunCode(nullptr, "x = 1"));
}
BENCHMARK(BM_TrivialRun)->Unit(benchmark::kMillisecond);

void BM_MillionRowFrame(benchmark::State& state) {
  prepare();
  const char* code =
      "import numpy\nn = 1000000\n"
      "moxela_return(pd.DataFrame({'a': numpy.arange(n), 'b': numpy.arange(n) * 0.5}))";
  for (auto _ : state) {
    moxela::DataTableRef table;
    auto err = moxela::py::RunCode([&](const govalue::Value& r) {
      auto [t, e] = moxela::py::decodeDataTable(r);
      table = t;
      return e;
    }, code);
    if (!err.isNil() || !table) state.SkipWithError("run failed");
  }
}
BENCHMARK(BM_MillionRowFrame)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
