// The Go script runner: one run of source text in a fresh interpreter, its output captured and turned into HTML.
#pragma once

#include <string>
#include <string_view>

#include "brimvale/runner/script_evaluator.h"
#include "brimvale/workspace/status.h"
#include "brimvale/workspace/workspace.h"

namespace brimvale::runner {

class ScriptRunner {
 public:
  ScriptRunner(workspace::WorkspaceHolder& workspace, EvaluatorFactory make_evaluator);

  // Runs the code in the workspace folder and returns the output pane's HTML. Never fails: every
  // failure becomes part of the text. Runs are serialised by the process run lock.
  std::string execute_go_code(std::string_view code, std::string_view background);

  // The output text before HTML conversion (interpreter prints, then captured descriptor output,
  // then the failure line), or the plain pipe failure text when `*plain` is set.
  std::string run_to_text(std::string_view code, bool* plain = nullptr);

 private:
  workspace::WorkspaceHolder& workspace_;
  EvaluatorFactory make_evaluator_;
};

// Writes `text` into the workspace folder as result.txt, or the first free result_N.txt; returns
// the full path written.
workspace::Result<std::string> save_result_to_workspace(workspace::WorkspaceHolder& holder, std::string_view text);

}  // namespace brimvale::runner
