// The notebook engine's entry point: one executor per executor key, runs, Stop and Reset.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "gonote/executor.h"

namespace gonote {

class Runner;
using RunnerOption = std::function<void(Runner&)>;
using OutputTransform = std::function<std::string(std::string_view)>;

// Loads a symbol table into a new executor's interpreter.
using SymbolLoader = std::function<std::optional<Error>(gointerp::Interpreter&)>;

// Run modes of Execute.
enum RunMode : int { kRunAll = 0, kRunThrough = 1, kRunOne = 2 };

class Runner {
 public:
  // `symbols` may be empty: executors then have the standard packages alone.
  explicit Runner(SymbolLoader symbols = nullptr, std::vector<RunnerOption> options = {});

  // Parses the notebook (its error comes back unchanged, before anything runs), then runs the
  // cells of the mode in the key's executor (empty key: "default"). Each finished cell's result,
  // its output passed through `transform` unless it is Markdown or empty, goes to `callback` at once.
  RunOutcome Execute(std::string_view notebookJson, std::string_view key, int mode, std::int64_t index,
                     const CellCallback& callback = nullptr, const OutputTransform& transform = nullptr);
  RunOutcome ExecuteNotebook(const Notebook* notebook, std::string_view key, int mode, std::int64_t index,
                             const CellCallback& callback = nullptr, const OutputTransform& transform = nullptr);
  // Stops the key's running work; a key without executor changes nothing.
  void Cancel(std::string_view key);
  // Forgets a stop asked of the key's executor so far (see WithStopsForgottenByCaller).
  void ForgetStop(std::string_view key);
  // Discards the key's executor; the next run starts a fresh interpreter. Always no error.
  std::optional<Error> Reset(std::string_view key);

  // Set by options.
  std::vector<std::string> defaultImports;
  std::shared_ptr<PythonCells> pythonCells;
  std::mutex* stdioLock = nullptr;
  std::function<void(std::string_view)> outputTee;
  bool callerForgetsStops = false;

  bool hasExecutor(std::string_view key);
  // Makes the key's executor now (its default imports included), so a run that follows starts at once.
  std::optional<Error> Prepare(std::string_view key);

 private:
  Result<std::shared_ptr<Executor>> getExecutor(const std::string& key);

  std::mutex mu_;
  std::map<std::string, std::shared_ptr<Executor>, std::less<>> executors_;
  SymbolLoader symbols_;
};

// Every executor made afterwards imports these paths before its first cell.
RunnerOption WithDefaultGoImports(std::vector<std::string> paths);
// The Python cell kind of the runner's executors.
RunnerOption WithPythonCells(std::shared_ptr<PythonCells> python);
// A lock held around each segment's capture of the process's streams.
RunnerOption WithStdioLock(std::mutex* lock);
// Where the executors' interpreter output also goes as it is written.
RunnerOption WithOutputTee(std::function<void(std::string_view)> tee);
// A run keeps a stop asked before it started instead of forgetting it: the caller forgets earlier
// stops with ForgetStop when it takes a new request, so a stop that comes in between is not lost.
RunnerOption WithStopsForgottenByCaller();

}  // namespace gonote
