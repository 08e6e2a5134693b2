// This file implements the IDE's kernels by executor key.
#include "brimvale/kernel/kernel_pool.h"

namespace brimvale::kernel {

// Keeps one slot per key and runs requests in that slot's kernel process, filling an empty or dead
// slot from a spare started ahead. Two kinds of lock divide the work: a slot's run_mu is held for
// a whole exchange, while mu_ covers the slot map, the spare and the pointer to the run in flight.
// A thread that needs both takes run_mu first. Stopping takes mu_ alone, so it can reach a run
// that still holds run_mu.
KernelPool::KernelPool(KernelOptions options) : options_(std::move(options)) {}

KernelPool::~KernelPool() = default;

KernelPool::Slot& KernelPool::slot(std::string_view key) {
  std::lock_guard lock(mu_);
  auto it = slots_.find(key);
  if (it == slots_.end()) it = slots_.emplace(std::string(key), std::make_unique<Slot>()).first;
  return *it->second;
}

void KernelPool::start_spare_locked() {
  if (spare_ && !spare_->ended()) return;
  spare_ = KernelProcess::start(options_, nullptr);
}

std::unique_ptr<KernelProcess> KernelPool::take_kernel(std::string* error) {
  std::lock_guard lock(mu_);
  std::unique_ptr<KernelProcess> kernel;
  if (spare_ && !spare_->ended()) kernel = std::move(spare_);
  spare_.reset();
  if (!kernel) kernel = KernelProcess::start(options_, error);
  start_spare_locked();
  return kernel;
}

void KernelPool::warm_up() {
  Slot& scripts = slot(kScriptKernel);
  std::lock_guard run_lock(scripts.run_mu);
  if (!scripts.kernel || scripts.kernel->ended()) scripts.kernel = take_kernel(nullptr);
}

KernelRunOutcome KernelPool::run(std::string_view key, const KernelRunRequest& request) {
  return exchange(key, nlohmann::json{{"type", "run"}, {"code", request.code}, {"folder", request.folder}}, nullptr);
}

KernelRunOutcome KernelPool::exchange(std::string_view key, nlohmann::json request, const FrameHandler& on_frame) {
  Slot& s = slot(key);
  std::lock_guard run_lock(s.run_mu);
  if (!s.kernel || s.kernel->ended()) {
    std::string error;
    s.kernel = take_kernel(&error);
    if (!s.kernel) {
      KernelRunOutcome failed;
      failed.error = "cannot start the run's process: " + error;
      return failed;
    }
  }
  StopSignal stop;
  {
    // The signal lives on this stack frame, so it is published and withdrawn under mu_; a
    // concurrent stop() then cannot touch one that is gone.
    std::lock_guard lock(mu_);
    s.active_stop = &stop;
    s.active_since = std::chrono::steady_clock::now();
  }
  KernelRunOutcome outcome = s.kernel->exchange(std::move(request), stop, on_frame);
  {
    std::lock_guard lock(mu_);
    s.active_stop = nullptr;
  }
  // The next run gets the warm spare.
  if (outcome.kernel_ended || outcome.retire) s.kernel.reset();
  return outcome;
}

bool KernelPool::stop(std::string_view key, std::optional<std::chrono::steady_clock::time_point> started_since) {
  std::lock_guard lock(mu_);
  auto it = slots_.find(key);
  if (it == slots_.end()) return false;
  Slot& s = *it->second;
  if (s.active_stop == nullptr) return false;
  // With started_since at 7 s, a run begun at 5 s is left alone, and one begun at exactly 7 s is
  // stopped.
  if (started_since && s.active_since < *started_since) return false;
  s.active_stop->request();
  return true;
}

void KernelPool::reset(std::string_view key) {
  Slot& s = slot(key);
  // The stop comes before the lock because the run in flight holds run_mu; locking first would
  // wait for that run to finish by itself.
  stop(key);
  std::lock_guard run_lock(s.run_mu);
  s.kernel.reset();
}

pid_t KernelPool::kernel_pid(std::string_view key) {
  Slot& s = slot(key);
  std::lock_guard run_lock(s.run_mu);
  return s.kernel && !s.kernel->ended() ? s.kernel->pid() : -1;
}

}  // namespace brimvale::kernel
