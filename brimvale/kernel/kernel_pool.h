// The IDE's kernels by executor key: a long-lived kernel per key, a warm spare, Stop and restart.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "brimvale/kernel/kernel_process.h"

namespace brimvale::kernel {

// The key of the kernel that serves file runs (Go and Python files, the MCP run tools).
inline constexpr std::string_view kScriptKernel = "scripts";

class KernelPool {
 public:
  explicit KernelPool(KernelOptions options);
  ~KernelPool();
  KernelPool(const KernelPool&) = delete;
  KernelPool& operator=(const KernelPool&) = delete;

  // Starts the script kernel and the spare now, so the first run finds them ready.
  void warm_up();

  // Runs in the key's kernel, one run at a time per key (later runs wait); kernels of different
  // keys run side by side. A kernel that died, was killed by Stop or asked to retire is replaced
  // by the warm spare for the key's next run.
  KernelRunOutcome run(std::string_view key, const KernelRunRequest& request);
  // Any request in the key's kernel, on the same terms as `run` (see KernelProcess::exchange).
  KernelRunOutcome exchange(std::string_view key, nlohmann::json request, const FrameHandler& on_frame);

  // Stops the key's run in flight; when `started_since` is given, only a run started at or after
  // that moment. True when a run was asked to stop.
  bool stop(std::string_view key,
            std::optional<std::chrono::steady_clock::time_point> started_since = std::nullopt);

  // Ends the key's kernel (its state goes with it); the next run of the key starts afresh.
  void reset(std::string_view key);

  // The process id of the key's kernel, or -1 when it has none (for tests and diagnostics).
  pid_t kernel_pid(std::string_view key);

 private:
  struct Slot {
    std::mutex run_mu;  // one run at a time
    std::unique_ptr<KernelProcess> kernel;
    // Guarded by the pool's mutex: the run in flight, so Stop can reach it.
    StopSignal* active_stop = nullptr;
    std::chrono::steady_clock::time_point active_since{};
  };

  Slot& slot(std::string_view key);
  // A started kernel: the spare when there is one; a new spare is started either way.
  std::unique_ptr<KernelProcess> take_kernel(std::string* error);
  void start_spare_locked();

  KernelOptions options_;
  std::mutex mu_;
  std::map<std::string, std::unique_ptr<Slot>, std::less<>> slots_;
  std::unique_ptr<KernelProcess> spare_;
};

}  // namespace brimvale::kernel
