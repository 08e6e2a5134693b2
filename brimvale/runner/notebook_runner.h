// Notebook runs for the backend: each executor key's notebook runs in a kernel process of its own
// (or, without kernels, in this process), with Stop and Restart Kernel.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "brimvale/kernel/kernel_pool.h"
#include "gonote/executor.h"
#include "gonote/runner.h"

namespace brimvale::runner {

struct NotebookRun {
  std::vector<gonote::CellResult> results;  // outputs already transformed
  std::optional<std::string> error;          // the run's error text, when any
  bool stopped = false;                      // the error is the engine's "execution stopped"
};

struct NotebookRequest {
  std::string_view notebook;  // the notebook JSON
  std::string key;            // the executor key
  int mode = gonote::kRunAll;
  std::int64_t index = 0;
  std::string folder;  // the run's working directory; empty keeps the current one
};

class NotebookRunner {
 public:
  // With `kernels`, each key's notebook runs in its own kernel; without, in this process.
  explicit NotebookRunner(std::shared_ptr<kernel::KernelPool> kernels);
  ~NotebookRunner();

  // Each finished cell goes to `on_cell` at once, its output passed through `transform` (not
  // Markdown cells, not empty outputs, never errors).
  NotebookRun execute(const NotebookRequest& request, const gonote::OutputTransform& transform,
                      const gonote::CellCallback& on_cell);
  // Stops the key's run; a run that does not end soon (a long native call) ends with its kernel,
  // and the notebook starts afresh on its next run.
  void stop(const std::string& key);
  // Restart Kernel: the key's variables are gone; the next run starts a fresh interpreter.
  void reset(const std::string& key);

 private:
  NotebookRun execute_in_kernel(const NotebookRequest& request, const gonote::OutputTransform& transform,
                                const gonote::CellCallback& on_cell);
  NotebookRun execute_in_process(const NotebookRequest& request, const gonote::OutputTransform& transform,
                                 const gonote::CellCallback& on_cell);

  std::shared_ptr<kernel::KernelPool> kernels_;
  std::mutex mu_;
  std::unique_ptr<gonote::Runner> local_;  // without kernels
};

// The kernel key of a notebook executor key (kept apart from the script kernel's).
std::string notebook_kernel_key(std::string_view executor_key);

}  // namespace brimvale::runner
