// The Go script runner: one run of source text in a fresh interpreter, its output captured and turned into HTML.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "brimvale/kernel/kernel_pool.h"

#include "brimvale/runner/script_evaluator.h"
#include "brimvale/internal/status.h"
#include "brimvale/workspace/workspace.h"

namespace brimvale::runner {

class ScriptRunner {
 public:
  // With `kernels`, runs happen in the script kernel process; without, in this process (tests of
  // the run's own steps, and the kernel itself).
  ScriptRunner(workspace::WorkspaceHolder& workspace, EvaluatorFactory make_evaluator,
               std::shared_ptr<kernel::KernelPool> kernels = nullptr);

  // Runs the code in the workspace folder and returns the output pane's HTML. Never fails: every
  // failure becomes part of the text. Runs are serialised by the process run lock.
  std::string execute_go_code(std::string_view code, std::string_view background);

  // The output text before HTML conversion (interpreter prints, then captured descriptor output,
  // then the failure line), or the plain pipe failure text when `*plain` is set.
  std::string run_to_text(std::string_view code, bool* plain = nullptr);

  // Stops the script run in flight (only one started at or after `started_since`, when given):
  // through the interpreter first, then by replacing its kernel. True when a run was stopped.
  bool stop(std::optional<std::chrono::steady_clock::time_point> started_since = std::nullopt);

  [[nodiscard]] kernel::KernelPool* kernels() const { return kernels_.get(); }

 private:
  std::string run_in_kernel(std::string_view code);
  std::string run_in_process(std::string_view code, bool* plain);

  workspace::WorkspaceHolder& workspace_;
  EvaluatorFactory make_evaluator_;
  std::shared_ptr<kernel::KernelPool> kernels_;
};

// Writes `text` into the workspace folder as result.txt, or the first free result_N.txt; returns
// the full path written.
brimvale::Result<std::string> save_result_to_workspace(workspace::WorkspaceHolder& holder, std::string_view text);

}  // namespace brimvale::runner
