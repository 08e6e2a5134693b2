// Notebook Python cells: a 1,000,000-row table passed from a Go cell to a Python cell and back
// (the cell's bindings, the child's DataFrame, the exported table written back as the Go
// variable). The environment is built once by the stand-in uv of the tests in a scratch folder.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "gointerp/bind/values.h"
#include "gonote/executor.h"
#include "gonote/python_cells.h"
#include "gonote/python_go_vars.h"
#include "moxela/bindings/symbols.h"
#include "moxela/py/internal.h"
#include "moxela/py/py.h"
#include "moxela/read.h"

namespace {

namespace fs = std::filesystem;
using govalue::Value;

fs::path scratch() { return fs::temp_directory_path() / ("nbpy-bench-" + std::to_string(::getpid())); }

void prepare() {
  static bool done = [] {
    fs::create_directories(scratch());
    std::string path = std::string(BRIMVALE_SOURCE_DIR) + "/moxela/tests/data/py:" + std::getenv("PATH");
    ::setenv("PATH", path.c_str(), 1);
    moxela::py::ConfigureEnv({(scratch() / "env").string(), "", ""});
    moxela::py::internal::pyEnvInit();
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(scratch(), ec);
    });
    return true;
  }();
  (void)done;
}

// Columns a (0, 1, 2, ...) and b (half of a), as the pandas peer's frame.
Value millionRowTable() {
  const govalue::Type* row = govalue::sliceOf(govalue::types::Any());
  std::vector<Value> rows;
  rows.reserve(1000000);
  for (int64_t i = 0; i < 1000000; ++i)
    rows.push_back(gointerp::bind::makeSlice(row, std::vector<Value>{Value::Int(i), Value::Float64(double(i) * 0.5)}));
  moxela::ReadResult t = moxela::Slice2DToDataTable(gointerp::bind::makeSlice(govalue::sliceOf(row), rows));
  std::vector<std::string> names = {"a", "b"};
  t.first->SetColNames(names);
  return moxela::dataTableValue(t.first);
}

void BM_MillionRowTableGoToPythonAndBack(benchmark::State& state) {
  prepare();
  gonote::ExecutorOptions options;
  options.setup = [](gointerp::Interpreter& i) -> std::optional<gonote::Error> {
    moxela::bindings::Load(i);
    return std::nullopt;
  };
  auto created = gonote::Executor::Create(options);
  if (!created) return state.SkipWithError(created.error().message().c_str());
  gonote::Executor& ex = *created.value();
  Value table = millionRowTable();
  if (auto e = gonote::setGoVariable(ex, "t", table)) return state.SkipWithError(e->message().c_str());
  ex.setSharedVar("t", table);
  gonote::NotebookPythonCells cells;
  for (auto _ : state) {
    gonote::CellOutcome out = cells.runPythonCell(ex, "rows = len(t)");
    if (out.error) return state.SkipWithError(out.error->message().c_str());
  }
}
BENCHMARK(BM_MillionRowTableGoToPythonAndBack)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
