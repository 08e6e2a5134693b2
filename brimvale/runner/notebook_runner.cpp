// This file implements notebook runs in kernel processes, one kernel per executor key.
#include "brimvale/runner/notebook_runner.h"

#include "brimvale/runner/notebook_engine.h"
#include "brimvale/runner/run_lock.h"
#include "brimvale/runner/working_directory.h"
#include "gonote/gonote.h"

namespace brimvale::runner {
namespace {

using nlohmann::json;

// This text goes to the interrupted cell only; the run itself reports the engine's shorter
// "execution stopped" message.
constexpr std::string_view kStoppedWithRestart =
    "execution stopped; the cell did not end in time, so the notebook's kernel was restarted and its variables are gone";
constexpr std::string_view kKernelEnded = "the notebook's kernel ended, so its variables are gone: ";

gonote::CellResult transformed(gonote::CellResult r, const gonote::OutputTransform& transform) {
  if (transform && r.language != "markdown" && !r.output.empty()) r.output = transform(r.output);
  return r;
}

// The first cell the run was asked for that has no result yet and is not Markdown: the one that
// was running when its kernel ended.
std::optional<gonote::CellResult> interrupted_cell(const NotebookRequest& request,
                                                   const std::vector<gonote::CellResult>& finished) {
  // A notebook that does not parse yields no cell; the caller still sets the run's error.
  auto nb = gonote::Parse(request.notebook);
  if (!nb) return std::nullopt;
  const auto count = static_cast<std::int64_t>(nb.value().cells.size());
  // With 5 cells, running one at index 2 covers 2 to 2, running all covers 0 to 4, and the
  // remaining mode covers 0 to `index`. An index of 9 for a single cell gives 9 to 4, and an empty
  // notebook gives a last of -1, so the loop body never runs.
  std::int64_t first = request.mode == gonote::kRunOne ? request.index : 0;
  std::int64_t last = request.mode == gonote::kRunAll ? count - 1 : std::min(request.index, count - 1);
  for (std::int64_t i = std::max<std::int64_t>(first, 0); i <= last; ++i) {
    const gonote::Cell& cell = nb.value().cells[static_cast<std::size_t>(i)];
    if (cell.language == "markdown") continue;
    bool done = false;
    for (const gonote::CellResult& r : finished) done = done || r.index == i;
    if (!done) return gonote::CellResult{i, cell.language, "", ""};
  }
  return std::nullopt;
}

}  // namespace

std::string notebook_kernel_key(std::string_view executor_key) {
  // An empty key becomes "notebook:default". Execute, stop and reset must all build the key here,
  // or they would address different kernels.
  return "notebook:" + std::string(executor_key.empty() ? "default" : executor_key);
}

NotebookRunner::NotebookRunner(std::shared_ptr<kernel::KernelPool> kernels) : kernels_(std::move(kernels)) {}
NotebookRunner::~NotebookRunner() = default;

NotebookRun NotebookRunner::execute(const NotebookRequest& request, const gonote::OutputTransform& transform,
                                    const gonote::CellCallback& on_cell) {
  if (kernels_) return execute_in_kernel(request, transform, on_cell);
  return execute_in_process(request, transform, on_cell);
}

NotebookRun NotebookRunner::execute_in_kernel(const NotebookRequest& request, const gonote::OutputTransform& transform,
                                              const gonote::CellCallback& on_cell) {
  NotebookRun run;
  // The result is stored before the callback runs, so `on_cell` sees the transformed text. A later
  // push_back may move the stored elements, so a reference to one must not be kept.
  auto deliver = [&](gonote::CellResult r) {
    run.results.push_back(transformed(std::move(r), transform));
    if (on_cell) on_cell(run.results.back());
  };
  json frame = {{"type", "notebook"}, {"notebook", request.notebook}, {"key", request.key},  {"mode", request.mode},
                {"index", request.index}, {"folder", request.folder}};
  // What the interpreter wrote after the last finished cell belongs to the running one.
  std::size_t finished_output = 0;
  kernel::KernelRunOutcome outcome = kernels_->exchange(
      notebook_kernel_key(request.key), std::move(frame), [&](const json& message, const kernel::KernelRunOutcome& so_far) {
        if (message.value("type", "") != "cell" || !message.contains("result")) return;
        // The kernel may have run ahead into the next cell before this frame was read here.
        const auto end = message.value("output_end", so_far.interpreter_output_start + so_far.interpreter_output.size());
        // Offsets in the frame count from the kernel's whole output: an end of 1500 with this run
        // starting at 1000 gives 500. The comparison keeps an end before the start from wrapping
        // around as an unsigned number.
        finished_output = end > so_far.interpreter_output_start ? end - so_far.interpreter_output_start : 0;
        deliver(gonote::CellResultFromJson(message["result"]));
      });
  // A result means the kernel answered, so its own account of the run is used and no interrupted
  // cell is made up.
  if (!outcome.result.is_null()) {
    if (outcome.result["error"].is_string()) run.error = outcome.result["error"].get<std::string>();
    // A Stop that arrives while the run is finishing without an error does not mark the run as
    // stopped, unless the kernel says so itself.
    run.stopped = outcome.result.value("stopped", false) || (outcome.stopped && run.error);
    return run;
  }
  if (!outcome.kernel_ended) {
    run.error = outcome.error.value_or("the notebook's kernel did not answer");
    return run;
  }
  // The kernel is gone: killed after a Stop it did not honour in time, or crashed.
  run.stopped = outcome.stopped;
  std::string text = outcome.stopped ? std::string(kStoppedWithRestart)
                                     : std::string(kKernelEnded) + outcome.error.value_or("killed");
  if (auto cell = interrupted_cell(request, run.results)) {
    // substr throws when its start lies past the end, hence the min.
    cell->output = outcome.interpreter_output.substr(std::min(finished_output, outcome.interpreter_output.size()));
    cell->error = text;
    // Going through `deliver` gives the interrupted cell the same transform and callback as a
    // finished one.
    deliver(std::move(*cell));
  }
  // The engine's message is used so that a stopped run reads the same with a kernel as it does in
  // this process.
  run.error = outcome.stopped ? std::string(gonote::ErrExecutionStopped().message()) : text;
  return run;
}

NotebookRun NotebookRunner::execute_in_process(const NotebookRequest& request, const gonote::OutputTransform& transform,
                                               const gonote::CellCallback& on_cell) {
  gonote::Runner* local = nullptr;
  {
    // The lock covers only the creation and the pointer. Holding it during Execute would block
    // `stop`, which needs it to cancel the run under way. Once made, the runner is never replaced,
    // so the raw pointer stays valid as long as this object.
    std::lock_guard lock(mu_);
    if (!local_) local_ = make_notebook_runner(&process_run_mutex());
    local = local_.get();
  }
  WorkingDirectoryScope cwd(request.folder);
  // The engine applies the transform and calls `on_cell` itself here, so the results need no
  // further pass.
  gonote::RunOutcome out = local->Execute(request.notebook, request.key, request.mode, request.index, on_cell, transform);
  NotebookRun run{std::move(out.results), std::nullopt, false};
  if (out.error) {
    run.error = out.error->message();
    run.stopped = out.error->Is(gonote::ErrExecutionStopped());
  }
  return run;
}

void NotebookRunner::stop(const std::string& key) {
  if (kernels_) {
    kernels_->stop(notebook_kernel_key(key));
    return;
  }
  std::lock_guard lock(mu_);
  // Before the first in-process run there is no runner, and so nothing to cancel.
  if (local_) local_->Cancel(key);
}

void NotebookRunner::reset(const std::string& key) {
  if (kernels_) {
    kernels_->reset(notebook_kernel_key(key));
    return;
  }
  std::lock_guard lock(mu_);
  if (local_) (void)local_->Reset(key);
}

}  // namespace brimvale::runner
