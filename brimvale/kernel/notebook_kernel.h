// Notebook requests inside a kernel process: the kernel holds one notebook's executor, so its
// variables live as long as the kernel.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "gonote/runner.h"

namespace brimvale::kernel {

class NotebookKernel {
 public:
  // `output_tee` receives the interpreter's output as it is written.
  explicit NotebookKernel(std::function<void(std::string_view)> output_tee);
  ~NotebookKernel();

  // Runs the cells a "notebook" request names; each finished cell goes to `send` at once as a
  // "cell" frame. Returns the fields of the result frame: "error" (text or null) and "stopped".
  nlohmann::json run(const nlohmann::json& request, const std::function<void(const nlohmann::json&)>& send);
  // Makes the executor of the request's notebook before its run, so that a Stop that comes while
  // it is made is not lost.
  void prepare(const nlohmann::json& request);
  // Forgets stops of earlier runs of the request's notebook; a run keeps those asked after this.
  void forget_stop(const nlohmann::json& request);
  // Stops the run of that key, from the frame reader's thread.
  void cancel(const std::string& key);

 private:
  gonote::Runner& runner();

  std::function<void(std::string_view)> output_tee_;
  std::mutex mu_;  // guards the runner's creation
  std::unique_ptr<gonote::Runner> runner_;
};

}  // namespace brimvale::kernel
