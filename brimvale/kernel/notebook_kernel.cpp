// This file implements notebook requests in a kernel process.
#include "brimvale/kernel/notebook_kernel.h"

#include "brimvale/runner/notebook_engine.h"

namespace brimvale::kernel {

// Runs notebook requests on one runner that is built at first use and kept for later requests. The
// kernel calls prepare, then forget_stop, then run, while cancel may arrive from its reader thread
// in the middle of a run.
NotebookKernel::NotebookKernel(std::function<void(std::string_view)> output_tee) : output_tee_(std::move(output_tee)) {}
NotebookKernel::~NotebookKernel() = default;

gonote::Runner& NotebookKernel::runner() {
  // Held only while the runner is fetched or built, not during Execute, so a cancel gets through
  // while a run is going.
  std::lock_guard lock(mu_);
  if (!runner_) {
    runner_ = runner::make_notebook_runner(nullptr, output_tee_);
    gonote::WithStopsForgottenByCaller()(*runner_);
  }
  return *runner_;
}

nlohmann::json NotebookKernel::run(const nlohmann::json& request, const std::function<void(const nlohmann::json&)>& send) {
  const std::int64_t id = request.value("id", std::int64_t{0});
  gonote::RunOutcome out = runner().Execute(
      request.value("notebook", ""), request.value("key", ""), request.value("mode", 0),
      request.value("index", std::int64_t{0}),
      [&](const gonote::CellResult& r) { send({{"type", "cell"}, {"id", id}, {"result", gonote::ToJson(r)}}); });
  nlohmann::json result = {{"error", nullptr}, {"stopped", false}};
  // An ordinary failure leaves stopped false; after a notebook run the kernel ends leftover child
  // processes only when it is true.
  if (out.error) {
    result["error"] = out.error->message();
    result["stopped"] = out.error->Is(gonote::ErrExecutionStopped());
  }
  return result;
}

void NotebookKernel::prepare(const nlohmann::json& request) {
  // A failure comes back again from the run itself.
  (void)runner().Prepare(request.value("key", ""));
}

void NotebookKernel::cancel(const std::string& key) { runner().Cancel(key); }

void NotebookKernel::forget_stop(const nlohmann::json& request) { runner().ForgetStop(request.value("key", "")); }

}  // namespace brimvale::kernel
