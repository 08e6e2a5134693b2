// The Go script runner: one run of source text in a fresh interpreter, its output captured and turned into HTML.
#include "brimvale/runner/script_runner.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>

#include "brimvale/internal/ansi2html.h"
#include "brimvale/runner/output_capture.h"
#include "brimvale/runner/range_loops.h"
#include "brimvale/runner/run_lock.h"
#include "brimvale/runner/working_directory.h"
#include "brimvale/workspace/file_io.h"

namespace brimvale::runner {
namespace {

// Runs one piece of source text and hands back what it printed, with a failure appended as text.
// execute_go_code gets the raw text from run_to_text, which uses a kernel when a pool was given
// and this process otherwise, and then converts it to HTML. The in-process path changes
// process-wide state, so it holds the run lock until the directory is restored. Saving a result is
// separate: it takes finished text and picks an unused file name.
constexpr std::string_view kFailurePrefix = "Failed to execute code: ";

class PlaceholderEvaluator final : public ScriptEvaluator {
 public:
  std::optional<std::string> evaluate(std::string_view, RunBuffer&) override {
    return "Go interpreter not available yet";
  }
};

// An empty result means no workspace, and WorkingDirectoryScope then leaves the directory alone.
std::string workspace_folder(workspace::WorkspaceHolder& holder) {
  auto ws = holder.get();
  if (!ws) return {};
  return ws->work_dir();
}

// The run's output, then its failure on a line of its own.
std::string with_failure_line(std::string text, const std::optional<std::string>& error) {
  if (error) {
    // Output "a" with error "boom" puts the failure on a second line; empty output gets no blank
    // line before it.
    if (!text.empty() && text.back() != '\n') text += '\n';
    text += kFailurePrefix;
    text += *error;
  }
  return text;
}

}  // namespace

std::unique_ptr<ScriptEvaluator> make_placeholder_evaluator() { return std::make_unique<PlaceholderEvaluator>(); }

ScriptRunner::ScriptRunner(workspace::WorkspaceHolder& workspace, EvaluatorFactory make_evaluator,
                           std::shared_ptr<kernel::KernelPool> kernels)
    : workspace_(workspace), make_evaluator_(std::move(make_evaluator)), kernels_(std::move(kernels)) {
  // An empty std::function would throw when called, so the placeholder takes its place.
  if (!make_evaluator_) make_evaluator_ = make_placeholder_evaluator;
}

std::string ScriptRunner::run_to_text(std::string_view code, bool* plain) {
  // Cleared first because the kernel path does not touch it, so a caller's old value cannot
  // survive.
  if (plain) *plain = false;
  if (kernels_) return run_in_kernel(code);
  return run_in_process(code, plain);
}

bool ScriptRunner::stop(std::optional<std::chrono::steady_clock::time_point> started_since) {
  return kernels_ && kernels_->stop(kernel::kScriptKernel, started_since);
}

std::string ScriptRunner::run_in_kernel(std::string_view code) {
  kernel::KernelRunOutcome outcome =
      kernels_->run(kernel::kScriptKernel, {normalize_go_range_loops(code), workspace_folder(workspace_)});
  return with_failure_line(outcome.interpreter_output + outcome.captured_output, outcome.error);
}

std::string ScriptRunner::run_in_process(std::string_view code, bool* plain) {
  // Locals are destroyed in reverse order, so the directory is restored before the lock is
  // released, and the evaluator goes before the buffer it writes to.
  std::lock_guard run_lock(process_run_mutex());
  WorkingDirectoryScope cwd(workspace_folder(workspace_));
  RunBuffer buffer;
  std::unique_ptr<ScriptEvaluator> evaluator = make_evaluator_();

  auto capture = OutputCapture::start();
  if (!capture) {
    if (plain) *plain = true;
    return std::string(kFailurePrefix) + capture.error();
  }
  std::optional<std::string> error;
  // The range-loop rewrite is inside the try too, so its exception also becomes failure text, and
  // control still reaches finish() with the output printed so far.
  try {
    error = evaluator->evaluate(normalize_go_range_loops(code), buffer);
  } catch (const std::exception& e) {
    error = e.what();
  } catch (...) {
    error = "panic";
  }
  std::string piped = capture.value()->finish();

  return with_failure_line(buffer.text() + piped, error);
}

std::string ScriptRunner::execute_go_code(std::string_view code, std::string_view background) {
  // The directory stays switched until after the conversion, as the run's last step.
  bool plain = false;
  std::string text = run_to_text(code, &plain);
  if (plain) return text;
  std::string_view bg = (background == "light" || background == "dark") ? background : "dark";
  return ansi_to_html_with_bg(text, bg);
}

brimvale::Result<std::string> save_result_to_workspace(workspace::WorkspaceHolder& holder, std::string_view text) {
  namespace fs = std::filesystem;
  auto ws = holder.get();
  if (!ws) return brimvale::Error{workspace::kNotInitialized};
  std::string folder;
  {
    // The folder is copied out so that the handle from read() is gone before the disk is touched.
    auto st = ws->read();
    if (!st->initialized) return brimvale::Error{workspace::kNotInitialized};
    folder = st->work_dir;
  }
  if (folder.empty()) return brimvale::Error{"workspace directory not set"};

  // lstat does not follow links, so a dangling link counts as a taken name; a lookup failure other
  // than ENOENT does not count as free either.
  auto absent = [](const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) != 0 && errno == ENOENT;
  };
  fs::path target = fs::path(folder) / "result.txt";
  struct stat st {};
  if (::lstat(target.c_str(), &st) == 0) {
    // Bounded: a folder where every name fails to look up for another reason must not hang us.
    constexpr int kMaxResultFiles = 100000;
    bool found = false;
    // With result.txt and result_1.txt present, n = 1 is taken and n = 2 ends the loop with
    // result_2.txt.
    for (int n = 1; n <= kMaxResultFiles && !found; ++n) {
      target = fs::path(folder) / ("result_" + std::to_string(n) + ".txt");
      found = absent(target);
    }
    if (!found) return brimvale::Error{"no free result file name in workspace directory"};
  }
  if (auto s = workspace::write_file(target, text); !s) return brimvale::Error{s.error()};
  return target.string();
}

}  // namespace brimvale::runner
