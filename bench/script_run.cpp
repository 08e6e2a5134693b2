// Benchmarks of one script run as the Run button makes it: fresh interpreter, output capture, HTML conversion.
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <thread>
#include <memory>
#include <string>

#include "brimvale/kernel/kernel_pool.h"
#include "brimvale/runner/go_evaluator.h"
#include "brimvale/runner/script_runner.h"
#include "brimvale/workspace/workspace.h"

namespace {

using brimvale::runner::RunBuffer;
using brimvale::runner::ScriptRunner;
using brimvale::runner::make_go_evaluator;
namespace workspace = brimvale::workspace;

// A trivial script with a main, an import and coloured output, as a user's first run looks.
constexpr std::string_view kTrivialScript = R"(import "fmt"

func main() {
	total := 0
	for i := range 10 {
		total += i
	}
	fmt.Println("\x1b[32mtotal\x1b[0m", total, "<done>")
}
)";

// A script that imports the library, as most scripts do.
constexpr std::string_view kLibraryScript = R"(import (
	"fmt"

	"github.com/brimvale-works/moxela"
)

func main() {
	fmt.Println("library", moxela.Version)
}
)";

// A folder workspace in a scratch folder, so runs switch the working directory as in the IDE.
class ScratchWorkspace {
 public:
  ScratchWorkspace() {
    std::string pattern = (std::filesystem::temp_directory_path() / "brimvale-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) folder_ = pattern;
    auto ws = std::make_shared<workspace::Workspace>();
    {
      auto st = ws->edit();
      st->work_dir = folder_;
      st->initialized = true;
    }
    holder_.set(ws);
  }
  ~ScratchWorkspace() {
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  ScratchWorkspace(const ScratchWorkspace&) = delete;
  ScratchWorkspace& operator=(const ScratchWorkspace&) = delete;

  workspace::WorkspaceHolder& holder() { return holder_; }

 private:
  std::string folder_;
  workspace::WorkspaceHolder holder_;
};

// The whole run inside this process: directory switch, fresh interpreter, stream capture,
// evaluation, HTML.
void BM_ScriptRunInWorkspace(benchmark::State& state) {
  ScratchWorkspace ws;
  ScriptRunner runner(ws.holder(), make_go_evaluator);
  if (runner.execute_go_code(kTrivialScript, "dark").find("total") == std::string::npos) {
    state.SkipWithError("the script did not run");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(runner.execute_go_code(kTrivialScript, "dark"));
}
BENCHMARK(BM_ScriptRunInWorkspace)->Unit(benchmark::kMillisecond);

// Runs `script` in the warm script kernel, end to end from the call to the HTML, as the IDE
// does; with `pause`, after the second a user leaves between runs, in which the kernel
// prepares the next run's interpreter with the common packages loaded.
void runInWarmKernel(benchmark::State& state, std::string_view script, std::string_view marker, bool pause) {
  ScratchWorkspace ws;
  auto kernels = std::make_shared<brimvale::kernel::KernelPool>(
      brimvale::kernel::KernelOptions{.program = BRIMVALE_KERNEL_PROGRAM});
  kernels->warm_up();
  ScriptRunner runner(ws.holder(), make_go_evaluator, kernels);
  // The first run waits for the kernel's start-up; the ones measured find it ready.
  if (runner.execute_go_code(script, "dark").find(marker) == std::string::npos) {
    state.SkipWithError("the script did not run");
    return;
  }
  for (auto _ : state) {
    if (pause) {
      state.PauseTiming();
      std::this_thread::sleep_for(std::chrono::seconds(1));
      state.ResumeTiming();
    }
    benchmark::DoNotOptimize(runner.execute_go_code(script, "dark"));
  }
}

// The goal is under 20 ms for this trivial script.
void BM_KernelScriptRun(benchmark::State& state) { runInWarmKernel(state, kTrivialScript, "total", false); }
BENCHMARK(BM_KernelScriptRun)->Unit(benchmark::kMillisecond);

// A run that imports the library, run after run with no pause, and after a pause.
void BM_KernelLibraryScriptRun(benchmark::State& state, bool pause) {
  runInWarmKernel(state, kLibraryScript, "library", pause);
}
BENCHMARK_CAPTURE(BM_KernelLibraryScriptRun, back_to_back, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_KernelLibraryScriptRun, after_a_pause, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

// How long Stop takes to end a run: an endless loop (the interpreter ends it) and a call blocked
// inside the C library (the kernel is replaced). The goal is well under a second for both. Only
// the time from Stop to the run's end is measured; starting the run and reaching the loop is not.
void BM_KernelStop(benchmark::State& state, bool blocked) {
  ScratchWorkspace ws;
  const std::filesystem::path folder = ws.holder().get()->work_dir();
  if (blocked && ::mkfifo((folder / "pipe").c_str(), 0600) != 0) {
    state.SkipWithError("no FIFO");
    return;
  }
  const std::string script = std::string(R"(import (
	"fmt"
	"os"
)

func main() {
	fmt.Println("started")
	os.WriteFile("started.mark", nil, 0600)
	)") + (blocked ? "os.ReadFile(\"pipe\")" : "for {\n\t}") + "\n}\n";
  brimvale::kernel::KernelPool kernels(brimvale::kernel::KernelOptions{.program = BRIMVALE_KERNEL_PROGRAM});
  kernels.warm_up();
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(folder / "started.mark");
    auto running = std::async(std::launch::async, [&] {
      return kernels.run(brimvale::kernel::kScriptKernel, {script, folder.string()});
    });
    while (!std::filesystem::exists(folder / "started.mark")) std::this_thread::sleep_for(std::chrono::microseconds(200));
    if (blocked) std::this_thread::sleep_for(std::chrono::milliseconds(20));  // into the blocking open
    state.ResumeTiming();
    kernels.stop(brimvale::kernel::kScriptKernel);
    auto outcome = running.get();
    if (!outcome.stopped) state.SkipWithError("the run was not stopped");
  }
}
BENCHMARK_CAPTURE(BM_KernelStop, endless_loop, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_KernelStop, blocked_native_call, true)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same run without a workspace folder (no directory switch).
void BM_ScriptRunWithoutWorkspace(benchmark::State& state) {
  workspace::WorkspaceHolder holder;
  ScriptRunner runner(holder, make_go_evaluator);
  for (auto _ : state) benchmark::DoNotOptimize(runner.execute_go_code(kTrivialScript, "dark"));
}
BENCHMARK(BM_ScriptRunWithoutWorkspace)->Unit(benchmark::kMillisecond);

// Only the fresh interpreter and its evaluation: the rest of a run is the runner's own cost.
void BM_FreshInterpreterEvaluation(benchmark::State& state) {
  for (auto _ : state) {
    RunBuffer output;
    auto evaluator = make_go_evaluator();
    benchmark::DoNotOptimize(evaluator->evaluate(kTrivialScript, output));
  }
}
BENCHMARK(BM_FreshInterpreterEvaluation)->Unit(benchmark::kMillisecond);

// The same evaluation of a script that imports the library.

void BM_FreshInterpreterEvaluationImportingLibrary(benchmark::State& state) {
  for (auto _ : state) {
    RunBuffer output;
    auto evaluator = make_go_evaluator();
    benchmark::DoNotOptimize(evaluator->evaluate(kLibraryScript, output));
  }
}
BENCHMARK(BM_FreshInterpreterEvaluationImportingLibrary)->Unit(benchmark::kMillisecond);

// The smallest script: what making an interpreter costs by itself.
void BM_EmptyScriptRun(benchmark::State& state) {
  workspace::WorkspaceHolder holder;
  ScriptRunner runner(holder, make_go_evaluator);
  for (auto _ : state) benchmark::DoNotOptimize(runner.execute_go_code("", "dark"));
}
BENCHMARK(BM_EmptyScriptRun)->Unit(benchmark::kMillisecond);

}  // namespace
