// Benchmark of one trivial Go cell as the notebook editor runs it: from the bridge call to the
// cell's result event, in the notebook's warm kernel. The goal is under 20 ms.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "brimvale/app/app.h"
#include "platform/webview/scripted_dialogs.h"

namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;

const std::string kNotebook =
    json{{"version", 1}, {"cells", {{{"language", "go"}, {"source", "total := 0\nfor i := range 10 {\n\ttotal += i\n}\ntotal"}}}}}.dump();

// The program as the desktop host starts it, its MCP server on a free port.
struct StartedApp {
  StartedApp() {
    brimvale::mcp::ServerOptions options;
    options.port = 0;
    app.set_mcp_options(options);
    app.startup();
  }
  platform::webview::ScriptedDialogs dialogs;
  brimvale::App app{dialogs, brimvale::InterpreterHooks{.kernel_program = BRIMVALE_KERNEL_PROGRAM}};
};

void BM_TrivialGoCellRoundTrip(benchmark::State& state) {
  StartedApp started;
  brimvale::App& app = started.app;
  std::atomic<std::int64_t> event_at{0};
  app.events().subscribe([&](std::string_view name, const json&) {
    if (name == "gonote:cell-result") event_at = Clock::now().time_since_epoch().count();
  });
  const json args = json::array({kNotebook, -1});
  // The first run starts the notebook's executor; the ones measured find it warm.
  auto first = app.methods().call("ExecuteGonoteCells", args);
  if (!first.ok || first.value.at(0).value("output", "").find("45") == std::string::npos) {
    state.SkipWithError("the cell did not run");
    return;
  }
  for (auto _ : state) {
    auto start = Clock::now();
    benchmark::DoNotOptimize(app.methods().call("ExecuteGonoteCells", args));
    auto event = Clock::time_point(Clock::duration(event_at.load()));
    state.SetIterationTime(std::chrono::duration<double>(event - start).count());
  }
  app.shutdown();
}
BENCHMARK(BM_TrivialGoCellRoundTrip)->UseManualTime()->Unit(benchmark::kMillisecond);

// The first cell after Restart Kernel: a ready spare kernel makes the notebook's executor (the
// library's packages and the 16 default imports) before the cell runs.
void BM_FirstGoCellAfterRestart(benchmark::State& state) {
  StartedApp started;
  brimvale::App& app = started.app;
  const json args = json::array({kNotebook, -1});
  (void)app.methods().call("ExecuteGonoteCells", args);
  for (auto _ : state) {
    state.PauseTiming();
    (void)app.methods().call("ResetGonoteEnvironment", json::array());
    std::this_thread::sleep_for(std::chrono::seconds(2));  // the spare kernel gets ready
    state.ResumeTiming();
    benchmark::DoNotOptimize(app.methods().call("ExecuteGonoteCells", args));
  }
  app.shutdown();
}
BENCHMARK(BM_FirstGoCellAfterRestart)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
