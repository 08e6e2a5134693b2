// This file implements the notebook runner: executors by key, run modes, Stop and Reset.
#include "gonote/runner.h"

namespace gonote {
namespace {

// An empty key and the key "default" therefore share one executor. Each lookup in the map has to
// go through this.
std::string keyOrDefault(std::string_view key) { return key.empty() ? "default" : std::string(key); }

}  // namespace

// The option copies the paths into the runner instead of moving them out, so one option can be
// applied to several runners.
RunnerOption WithDefaultGoImports(std::vector<std::string> paths) {
  return [paths = std::move(paths)](Runner& r) { r.defaultImports = paths; };
}

RunnerOption WithPythonCells(std::shared_ptr<PythonCells> python) {
  return [python = std::move(python)](Runner& r) { r.pythonCells = python; };
}

// Only the pointer is kept, so the mutex must outlive the runner and the executors that received
// it.
RunnerOption WithStdioLock(std::mutex* lock) {
  return [lock](Runner& r) { r.stdioLock = lock; };
}

RunnerOption WithOutputTee(std::function<void(std::string_view)> tee) {
  return [tee = std::move(tee)](Runner& r) { r.outputTee = tee; };
}

RunnerOption WithStopsForgottenByCaller() {
  return [](Runner& r) { r.callerForgetsStops = true; };
}

// Options apply in order, so a later one of the same kind replaces the earlier. Empty ones are
// skipped because calling an empty std::function throws.
Runner::Runner(SymbolLoader symbols, std::vector<RunnerOption> options) : symbols_(std::move(symbols)) {
  for (const RunnerOption& o : options)
    if (o) o(*this);
}

RunOutcome Runner::Execute(std::string_view notebookJson, std::string_view key, int mode, std::int64_t index,
                           const CellCallback& callback, const OutputTransform& transform) {
  Result<Notebook> nb = Parse(notebookJson);
  if (!nb) return {{}, nb.error()};
  return ExecuteNotebook(&nb.value(), key, mode, index, callback, transform);
}

RunOutcome Runner::ExecuteNotebook(const Notebook* notebook, std::string_view key, int mode, std::int64_t index,
                                   const CellCallback& callback, const OutputTransform& transform) {
  if (notebook == nullptr) return {{}, Error("notebook is nil")};
  auto executor = getExecutor(keyOrDefault(key));
  if (!executor) return {{}, executor.error()};
  // This own reference keeps the executor object alive for the whole run even if Reset drops it
  // from the map meanwhile.
  std::shared_ptr<Executor> ex = executor.value();
  // Without this a stop left over from an earlier run would still be set when this one starts.
  if (!callerForgetsStops) ex->ClearStop();
  auto shape = [&transform](CellResult r) {
    if (transform && r.language != "markdown" && !r.output.empty()) r.output = transform(r.output);
    return r;
  };
  RunOutcome run;
  auto step = [&](const CellResult& r) {
    // Stored before the callback runs, so the callback sees the same transformed result that the
    // caller gets at the end.
    run.results.push_back(shape(r));
    if (callback) callback(run.results.back());
  };
  // -1 as index asks for the whole notebook. A mode that is neither kRunAll nor kRunOne runs
  // through `index`.
  RunOutcome own = mode == kRunAll ? ex->RunNotebookWithCallback(notebook, -1, step)
                   : mode == kRunOne ? ex->RunNotebookCellWithCallback(notebook, index, step)
                                     : ex->RunNotebookWithCallback(notebook, index, step);
  run.error = own.error;
  // The executor's own list wins when the counts differ: with 3 results returned but 2 reported,
  // all 3 are shaped anew. The transform then sees the reported outputs a second time, and the
  // callback is not called again.
  if (own.results.size() != run.results.size()) {
    run.results.clear();
    for (CellResult& r : own.results) run.results.push_back(shape(std::move(r)));
  }
  return run;
}

Result<std::shared_ptr<Executor>> Runner::getExecutor(const std::string& key) {
  // Held through creation and preloading, so two callers with the same new key get one executor.
  // Calls for other keys wait meanwhile.
  std::lock_guard lock(mu_);
  if (auto it = executors_.find(key); it != executors_.end()) return it->second;
  ExecutorOptions options;
  options.setup = symbols_;
  options.python = pythonCells;
  options.stdioLock = stdioLock;
  options.outputTee = outputTee;
  auto created = Executor::Create(std::move(options));
  if (!created) return created.error();
  std::shared_ptr<Executor> ex = std::move(created.value());
  if (!defaultImports.empty()) {
    // A failed import returns before the executor is stored, so the next call for the key starts
    // over with a new one.
    if (auto err = ex->PreloadGoImports(defaultImports)) return *err;
  }
  executors_.emplace(key, ex);
  return ex;
}

// Can reach a run in progress because ExecuteNotebook holds mu_ only while it looks up the
// executor, not while cells run.
void Runner::Cancel(std::string_view key) {
  std::lock_guard lock(mu_);
  if (auto it = executors_.find(keyOrDefault(key)); it != executors_.end()) it->second->RequestStop();
}

void Runner::ForgetStop(std::string_view key) {
  std::lock_guard lock(mu_);
  if (auto it = executors_.find(keyOrDefault(key)); it != executors_.end()) it->second->ClearStop();
}

std::optional<Error> Runner::Reset(std::string_view key) {
  std::lock_guard lock(mu_);
  if (auto it = executors_.find(keyOrDefault(key)); it != executors_.end()) {
    // Closed explicitly, since erasing drops only the map's reference and a run may still hold
    // another.
    it->second->Close();
    executors_.erase(it);
  }
  return std::nullopt;
}

std::optional<Error> Runner::Prepare(std::string_view key) {
  auto executor = getExecutor(keyOrDefault(key));
  if (!executor) return executor.error();
  return std::nullopt;
}

// Looks only, unlike Prepare: asking about an unknown key creates nothing.
bool Runner::hasExecutor(std::string_view key) {
  std::lock_guard lock(mu_);
  return executors_.count(keyOrDefault(key)) > 0;
}

}  // namespace gonote
