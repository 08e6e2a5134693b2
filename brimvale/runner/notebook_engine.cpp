// This file implements the construction of the program's notebook runner.
#include "brimvale/runner/notebook_engine.h"

#include "brimvale/app/default_code.h"
#include "gonote/python_cells.h"
#include "moxela/bindings/symbols.h"

namespace brimvale::runner {

std::unique_ptr<gonote::Runner> make_notebook_runner(std::mutex* stdio_lock,
                                                     std::function<void(std::string_view)> output_tee) {
  // The loader's signature allows an error, but loading the tables reports none here, so it
  // returns no error.
  auto load_library = [](gointerp::Interpreter& interpreter) -> std::optional<gonote::Error> {
    moxela::bindings::Load(interpreter);
    return std::nullopt;
  };
  const auto& imports = default_go_imports();
  // The imports are copied into the option. The lock goes in as a plain pointer and stays the
  // caller's, so it must live as long as the runner; process_run_mutex, a function-local static,
  // meets that.
  std::vector<gonote::RunnerOption> options = {
      gonote::WithDefaultGoImports({imports.begin(), imports.end()}),
      gonote::WithStdioLock(stdio_lock),
      gonote::WithOutputTee(std::move(output_tee)),
      gonote::WithPythonCells(std::make_shared<gonote::NotebookPythonCells>()),
  };
  return std::make_unique<gonote::Runner>(load_library, std::move(options));
}

}  // namespace brimvale::runner
