// An Executor: one notebook's execution environment (a long-lived Go interpreter, the variables
// shared with Python cells, the carried Python state) and the runs of a notebook's cells.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "gonote/errors.h"
#include "gonote/gonote.h"
#include "gointerp/interp/interpreter.h"
#include "govalue/value.h"

namespace gonote {

// The result of one cell.
struct CellResult {
  std::int64_t index = 0;  // the cell's position, counting every cell
  std::string language;    // normalised: "go", "python" or "markdown"
  std::string output;      // empty for Markdown
  std::string error;       // left out of the JSON when empty
  bool operator==(const CellResult&) const = default;
};

nlohmann::json ToJson(const CellResult& r);
CellResult CellResultFromJson(const nlohmann::json& j);

// "execution stopped": a run ended because a stop was requested; compare with Error::Is.
const Error& ErrExecutionStopped();

// Output and error of one cell or segment.
struct CellOutcome {
  std::string output;
  std::optional<Error> error;
};

// Results of a run and the error that ended it.
struct RunOutcome {
  std::vector<CellResult> results;
  std::optional<Error> error;
};

using CellCallback = std::function<void(const CellResult&)>;

// One saved Python definition (import, function or class).
struct PythonDef {
  std::string name;
  std::string source;
  bool operator==(const PythonDef&) const = default;
};

class Executor;

// The Python cell kind: runs one Python cell in an executor. It reaches the executor's shared
// variables, Python state and definitions, its Python cancel function and its Go segments
// through the executor's public operations.
class PythonCells {
 public:
  virtual ~PythonCells() = default;
  virtual CellOutcome runPythonCell(Executor& executor, std::string_view source) = 0;
};

struct ExecutorOptions {
  // Loads symbol tables into the new interpreter (after its standard packages); its error fails
  // the creation.
  std::function<std::optional<Error>(gointerp::Interpreter&)> setup;
  // Null: Python cells fail with "python cells are not available".
  std::shared_ptr<PythonCells> python;
  // Held around each segment's capture of the process's streams, when several runs share a process.
  std::mutex* stdioLock = nullptr;
  // Also receives the interpreter's output as it is written (a kernel streams it to the IDE, which
  // keeps what a cell printed even when the kernel has to be ended under it).
  std::function<void(std::string_view)> outputTee;
};

class Executor {
 public:
  static Result<std::unique_ptr<Executor>> Create(ExecutorOptions options = {});
  ~Executor();
  Executor(const Executor&) = delete;
  Executor& operator=(const Executor&) = delete;

  // Runs cells 0 through lastIndex (negative: every cell); Python neighbours run as a group.
  RunOutcome RunNotebookWithCallback(const Notebook* notebook, std::int64_t lastIndex, const CellCallback& callback);
  // Runs one cell; a Python cell runs as a group of its own.
  RunOutcome RunNotebookCellWithCallback(const Notebook* notebook, std::int64_t index, const CellCallback& callback);

  // Stop: any thread, any time.
  void RequestStop();
  void ClearStop();
  bool isStopRequested() const;
  void setGoCancel(std::function<void()> cancel);
  void clearGoCancel();
  void setPythonCancel(std::function<void()> cancel);
  void clearPythonCancel();
  // Empties the shared and Python state and cancels running work; the runner drops it after.
  void Close();

  // Shared state, each under the executor's lock.
  std::int64_t nextPythonRunID();
  void setSharedVar(std::string_view name, govalue::Value value);
  std::map<std::string, govalue::Value> snapshotSharedVars() const;
  std::string snapshotPythonState() const;
  void setPythonState(std::string state);
  std::vector<PythonDef> snapshotPythonDefs() const;
  // Same name: source replaced in place; new names appended; empty names and blank sources skipped.
  void updatePythonDefs(const std::vector<PythonDef>& defs);

  // Go cells and segments; only the thread that runs the notebook calls these.
  CellOutcome runGoCell(std::string_view source);
  // Evaluates one text with the process's streams captured; with `display`, shows the value of
  // a trailing expression that printed nothing.
  CellOutcome runGoSegment(std::string_view text, bool display);
  // Imports paths not yet imported, in one statement.
  std::optional<Error> PreloadGoImports(const std::vector<std::string>& paths);
  // The statement importing only paths not yet imported ("" when none), and those paths.
  Result<std::pair<std::string, std::vector<std::string>>> filterGoImportSegment(std::string_view text);
  // Copies the top-level variables the cell assigned into the shared variables.
  void syncSharedFromGo(std::string_view source);
  // The run-time type of an existing top-level variable, or null.
  const govalue::Type* goVarType(std::string_view name);
  // Evaluates a text without a context and without capture (reading variables).
  gointerp::EvalResult evalQuiet(std::string_view text);
  gointerp::Interpreter& interpreter() { return *goInterp_; }
  bool hasImported(std::string_view path) const { return goImports_.count(std::string(path)) > 0; }

 private:
  explicit Executor(ExecutorOptions options);
  CellOutcome runCell(const Cell& cell);
  RunOutcome runPythonGroup(const std::vector<const Cell*>& cells, const std::vector<std::int64_t>& indices);
  CellOutcome runPythonCell(std::string_view source);
  std::string takeNewGoOutput();

  ExecutorOptions options_;
  std::unique_ptr<gointerp::Interpreter> goInterp_;
  // The interpreter writes from any of its goroutines; reports take what is new.
  std::mutex goOutputMu_;
  std::string goOutput_;
  std::size_t goOutputOffset_ = 0;
  std::set<std::string, std::less<>> goImports_;

  mutable std::mutex sharedMu_;
  std::map<std::string, govalue::Value> sharedVars_;
  std::int64_t pythonRunID_ = 0;
  std::string pythonState_;
  std::vector<PythonDef> pythonDefs_;
  bool stopRequested_ = false;
  std::function<void()> goCancel_;
  std::function<void()> pythonCancel_;
};

}  // namespace gonote
