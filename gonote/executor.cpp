// This file implements the executor's runs over a notebook's cells, its stop flag and its shared state.
#include "gonote/executor.h"

#include <unordered_map>

#include "gonote/go_segments.h"
#include "gonote/go_strings.h"

namespace gonote {

// Runs notebook cells one by one or up to a chosen index, sending Go source to the embedded
// interpreter and Python source to an optional engine, and gathers a result per executed cell plus
// the error that ended the run. The run methods check a stop flag before starting work, and a stop
// request also calls the registered cancel hooks. Stop flag, hooks, shared variables and Python
// state are guarded by one mutex, while interpreter output has its own. The flag outlives a run,
// so it must be cleared before the next one can proceed.
const Error& ErrExecutionStopped() {
  // Copies of this one object share its node, which is what Error::Is compares; a new Error with
  // the same text would not match.
  static const Error sentinel("execution stopped");
  return sentinel;
}

nlohmann::json ToJson(const CellResult& r) {
  // The error key is written only on failure; CellResultFromJson reads a missing key back as an
  // empty string, so the round trip holds.
  nlohmann::json j = {{"index", r.index}, {"language", r.language}, {"output", r.output}};
  if (!r.error.empty()) j["error"] = r.error;
  return j;
}

CellResult CellResultFromJson(const nlohmann::json& j) {
  CellResult r;
  r.index = j.value("index", std::int64_t{0});
  r.language = j.value("language", "");
  r.output = j.value("output", "");
  r.error = j.value("error", "");
  return r;
}

Result<std::unique_ptr<Executor>> Executor::Create(ExecutorOptions options) {
  std::unique_ptr<Executor> ex(new Executor(std::move(options)));
  if (ex->options_.setup) {
    // On a setup failure the half-prepared executor is destroyed here, which runs Close and ends
    // the interpreter.
    if (auto err = ex->options_.setup(*ex->goInterp_)) return *err;
  }
  return ex;
}

Executor::Executor(ExecutorOptions options) : options_(std::move(options)) {
  gointerp::InterpreterOptions io;
  // Stdout and stderr share this writer, and the tee is called with goOutputMu_ held, so buffer
  // and tee receive the pieces in the same order. The captured this ties the interpreter to this
  // object's address.
  auto write = [this](std::string_view text) {
    std::lock_guard lock(goOutputMu_);
    goOutput_.append(text);
    if (options_.outputTee) options_.outputTee(text);
  };
  io.stdoutWriter = write;
  io.stderrWriter = write;
  goInterp_ = std::make_unique<gointerp::Interpreter>(std::move(io));
}

Executor::~Executor() {
  Close();
  // The interpreter ends its goroutines before the buffer they write into goes.
  goInterp_.reset();
}

// ---- Runs ----

namespace {

CellResult resultOf(std::int64_t index, std::string language, CellOutcome outcome) {
  return {index, std::move(language), std::move(outcome.output), outcome.error ? outcome.error->message() : ""};
}

void report(RunOutcome& run, const CellCallback& callback, CellResult r) {
  // Stored before the callback runs, so r is copied here rather than moved.
  run.results.push_back(r);
  if (callback) callback(r);
}

Error outOfRange(std::int64_t index) { return Error("cell index out of range: " + std::to_string(index)); }

}  // namespace

CellOutcome Executor::runCell(const Cell& cell) {
  std::string lang = NormalizeLanguage(cell.language);
  if (lang == "go") return runGoCell(cell.source);
  if (lang == "python") return runPythonCell(cell.source);
  // Markdown ends up here and yields neither output nor error; RunNotebookCellWithCallback rejects
  // unsupported languages before calling.
  return {};
}

CellOutcome Executor::runPythonCell(std::string_view source) {
  // Tested before the engine, so a blank cell succeeds even when Python is not available.
  if (isBlank(source)) return {};
  if (!options_.python) return {"", Error("python cells are not available")};
  return options_.python->runPythonCell(*this, source);
}

RunOutcome Executor::RunNotebookWithCallback(const Notebook* notebook, std::int64_t lastIndex,
                                             const CellCallback& callback) {
  RunOutcome run;
  if (notebook == nullptr) return {{}, Error("notebook is nil")};
  const auto count = static_cast<std::int64_t>(notebook->cells.size());
  if (lastIndex >= count) return {{}, outOfRange(lastIndex)};
  // A negative lastIndex means the whole notebook. With 5 cells, 2 gives last = 2 and -1 gives 4,
  // while 5 was refused above. An empty notebook with -1 gives last = -1, and the loop never runs.
  std::int64_t last = lastIndex >= 0 && lastIndex < count - 1 ? lastIndex : count - 1;
  // Marks Python cells already run as part of an earlier group. For python, markdown, python, go,
  // the group at 0 also takes 2, so results arrive in the order 0, 2, 1, 3.
  std::vector<bool> handled(notebook->cells.size(), false);
  for (std::int64_t i = 0; i <= last; ++i) {
    // Looked at once per step, a whole Python group being one step; results gathered so far are
    // returned with the error.
    if (isStopRequested()) {
      run.error = ErrExecutionStopped();
      return run;
    }
    if (handled[static_cast<std::size_t>(i)]) continue;
    const Cell& cell = notebook->cells[static_cast<std::size_t>(i)];
    std::string lang = NormalizeLanguage(cell.language);
    if (lang == "go") {
      CellOutcome outcome = runGoCell(cell.source);
      // Copied first, because outcome is moved into the result on the next line.
      std::optional<Error> err = outcome.error;
      report(run, callback, resultOf(i, lang, std::move(outcome)));
      if (err) {
        run.error = err;
        return run;
      }
    } else if (lang == "python") {
      std::vector<const Cell*> group;
      std::vector<std::int64_t> indices;
      // The group reaches past markdown cells but ends at any other language, so Python never runs
      // ahead of a Go cell that precedes it. It also respects lastIndex.
      for (std::int64_t j = i; j < count && (lastIndex < 0 || j <= lastIndex); ++j) {
        const Cell& c = notebook->cells[static_cast<std::size_t>(j)];
        std::string l = NormalizeLanguage(c.language);
        if (l == "python") {
          group.push_back(&c);
          indices.push_back(j);
          handled[static_cast<std::size_t>(j)] = true;
        } else if (l != "markdown") {
          break;
        }
      }
      RunOutcome g = runPythonGroup(group, indices);
      // Callbacks for a group fire only after it has finished, and before the error check, so the
      // failing cell is reported too.
      for (CellResult& r : g.results) report(run, callback, std::move(r));
      if (g.error) {
        run.error = g.error;
        return run;
      }
    } else if (lang == "markdown") {
      report(run, callback, {i, lang, "", ""});
    } else {
      // The message quotes the language as written in the cell, while the result carries the
      // normalized name.
      Error err("unsupported language: " + cell.language);
      report(run, callback, {i, lang, "", err.message()});
      run.error = err;
      return run;
    }
  }
  return run;
}

RunOutcome Executor::RunNotebookCellWithCallback(const Notebook* notebook, std::int64_t index,
                                                 const CellCallback& callback) {
  RunOutcome run;
  if (notebook == nullptr) return {{}, Error("notebook is nil")};
  if (index < 0 || index >= static_cast<std::int64_t>(notebook->cells.size())) return {{}, outOfRange(index)};
  if (isStopRequested()) return {{}, ErrExecutionStopped()};
  const Cell& cell = notebook->cells[static_cast<std::size_t>(index)];
  std::string lang = NormalizeLanguage(cell.language);
  if (lang == "python") {
    RunOutcome g = runPythonGroup({&cell}, {index});
    for (CellResult& r : g.results) report(run, callback, std::move(r));
    run.error = g.error;
    return run;
  }
  if (lang != "go" && lang != "markdown") {
    Error err("unsupported language: " + cell.language);
    report(run, callback, {index, lang, "", err.message()});
    run.error = err;
    return run;
  }
  CellOutcome outcome = runCell(cell);
  // Must precede the report, which moves outcome away.
  run.error = outcome.error;
  report(run, callback, resultOf(index, lang, std::move(outcome)));
  return run;
}

RunOutcome Executor::runPythonGroup(const std::vector<const Cell*>& cells, const std::vector<std::int64_t>& indices) {
  RunOutcome run;
  if (cells.empty()) return run;
  // Both vectors are read with the same k, so their lengths must agree.
  if (cells.size() != indices.size()) return {{}, Error("python group index mismatch")};
  for (std::size_t k = 0; k < cells.size(); ++k) {
    CellOutcome outcome = runPythonCell(cells[k]->source);
    std::optional<Error> err = outcome.error;
    // The failing cell's result is kept as the last entry, and later cells of the group do not
    // run.
    run.results.push_back(resultOf(indices[k], "python", std::move(outcome)));
    if (err) {
      run.error = err;
      return run;
    }
  }
  return run;
}

// ---- Stop ----

void Executor::RequestStop() {
  // The hooks are copied under the lock and called after it is released, so a hook can use methods
  // that take sharedMu_. The flag is set first, so a run ended by a hook already sees the stop.
  // The hooks stay registered, unlike in Close.
  std::function<void()> go;
  std::function<void()> py;
  {
    std::lock_guard lock(sharedMu_);
    stopRequested_ = true;
    go = goCancel_;
    py = pythonCancel_;
  }
  if (go) go();
  if (py) py();
}

void Executor::ClearStop() {
  std::lock_guard lock(sharedMu_);
  stopRequested_ = false;
}

bool Executor::isStopRequested() const {
  std::lock_guard lock(sharedMu_);
  return stopRequested_;
}

void Executor::setGoCancel(std::function<void()> cancel) {
  std::lock_guard lock(sharedMu_);
  goCancel_ = std::move(cancel);
}

void Executor::clearGoCancel() {
  std::lock_guard lock(sharedMu_);
  goCancel_ = nullptr;
}

void Executor::setPythonCancel(std::function<void()> cancel) {
  std::lock_guard lock(sharedMu_);
  pythonCancel_ = std::move(cancel);
}

void Executor::clearPythonCancel() {
  std::lock_guard lock(sharedMu_);
  pythonCancel_ = nullptr;
}

void Executor::Close() {
  std::function<void()> go;
  std::function<void()> py;
  {
    std::lock_guard lock(sharedMu_);
    sharedVars_.clear();
    pythonRunID_ = 0;
    pythonState_.clear();
    pythonDefs_.clear();
    stopRequested_ = false;
    // Taking the hooks out means a second Close does not call them again.
    go = std::exchange(goCancel_, nullptr);
    py = std::exchange(pythonCancel_, nullptr);
  }
  if (go) go();
  if (py) py();
}

// ---- Shared state ----

std::int64_t Executor::nextPythonRunID() {
  std::lock_guard lock(sharedMu_);
  // Incremented before it is returned, so the first ID after Close is 1.
  return ++pythonRunID_;
}

void Executor::setSharedVar(std::string_view name, govalue::Value value) {
  if (name.empty()) return;
  std::lock_guard lock(sharedMu_);
  // An existing variable of that name is replaced.
  sharedVars_.insert_or_assign(std::string(name), std::move(value));
}

std::map<std::string, govalue::Value> Executor::snapshotSharedVars() const {
  std::lock_guard lock(sharedMu_);
  return sharedVars_;
}

std::string Executor::snapshotPythonState() const {
  std::lock_guard lock(sharedMu_);
  return pythonState_;
}

void Executor::setPythonState(std::string state) {
  std::lock_guard lock(sharedMu_);
  pythonState_ = std::move(state);
}

std::vector<PythonDef> Executor::snapshotPythonDefs() const {
  std::lock_guard lock(sharedMu_);
  return pythonDefs_;
}

// Merges by name: a known definition is replaced in its place, a new one is appended, and those
// absent from defs stay. Stored a, b updated with b2 (named b) and c becomes a, b2, c.
void Executor::updatePythonDefs(const std::vector<PythonDef>& defs) {
  std::lock_guard lock(sharedMu_);
  std::unordered_map<std::string, std::size_t> at;
  for (std::size_t i = 0; i < pythonDefs_.size(); ++i)
    if (!pythonDefs_[i].name.empty()) at.emplace(pythonDefs_[i].name, i);
  for (const PythonDef& d : defs) {
    // A blank source is skipped, so it does not erase a stored definition.
    if (d.name.empty() || isBlank(d.source)) continue;
    if (auto it = at.find(d.name); it != at.end()) {
      pythonDefs_[it->second] = d;
    } else {
      // The size before push_back is the new entry's index; recording it lets a later duplicate in
      // defs overwrite this entry instead of adding another.
      at.emplace(d.name, pythonDefs_.size());
      pythonDefs_.push_back(d);
    }
  }
}

}  // namespace gonote
