// One kernel process seen from the IDE: starting it, one run at a time, Stop, and its end.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "brimvale/kernel/frame_channel.h"

namespace brimvale::kernel {

struct KernelOptions {
  std::string program;                  // the program to start with the kernel argument
  std::vector<std::string> extra_env;   // "NAME=value" entries for the kernel's environment
  // After Stop, how long the interpreter gets to end the run before the kernel is killed.
  std::chrono::milliseconds stop_grace{400};
  // After the run ended, how long output still written by processes it started is read.
  std::chrono::milliseconds output_grace{300};
};

struct KernelRunRequest {
  std::string code;
  std::string folder;  // working directory for the run; empty keeps the kernel's
};

struct KernelRunOutcome {
  std::string interpreter_output;  // what the interpreter's own print functions wrote
  // Where interpreter_output begins in all the kernel ever wrote there (see "output_end" in protocol.h).
  std::uint64_t interpreter_output_start = 0;
  std::string captured_output;     // what went to the process's standard output and error
  std::optional<std::string> error;
  bool stopped = false;       // Stop ended the run
  bool kernel_ended = false;  // the kernel is gone (crashed or killed) and must be replaced
  bool retire = false;        // the kernel asks to be replaced after this run
  nlohmann::json result;      // the kernel's result frame; null when the kernel ended first
};

// Frames a kernel sends about a request before its result (a notebook's finished cells), with the
// outcome so far: the output written before the frame is in it.
using FrameHandler = std::function<void(const nlohmann::json& frame, const KernelRunOutcome& so_far)>;

// Stop requests for one run, from any thread; the run's wait wakes on them.
class StopSignal {
 public:
  StopSignal();
  ~StopSignal();
  StopSignal(const StopSignal&) = delete;
  StopSignal& operator=(const StopSignal&) = delete;

  void request();
  [[nodiscard]] bool requested() const { return requested_.load(); }
  [[nodiscard]] int fd() const { return fd_; }

 private:
  int fd_;
  std::atomic<bool> requested_{false};
};

class KernelProcess {
 public:
  // Starts the kernel; it gets ready in the background while the IDE goes on.
  static std::unique_ptr<KernelProcess> start(const KernelOptions& options, std::string* error);
  ~KernelProcess();  // kills the kernel and everything it started
  KernelProcess(const KernelProcess&) = delete;
  KernelProcess& operator=(const KernelProcess&) = delete;

  // One run; the caller serialises runs. Never throws; a dead kernel gives an outcome naming how
  // it ended ("the run's process ended: segmentation fault").
  KernelRunOutcome run(const KernelRunRequest& request, const StopSignal& stop);
  // Any request (its "type" and fields; the id is added here); frames about it other than its
  // result go to `on_frame` as they arrive.
  KernelRunOutcome exchange(nlohmann::json request, const StopSignal& stop, const FrameHandler& on_frame);

  // Whether the process has ended (reaps it when so).
  bool ended();
  [[nodiscard]] pid_t pid() const { return pid_; }

 private:
  KernelProcess(const KernelOptions& options) : options_(options) {}
  std::string end_and_describe();

  KernelOptions options_;
  pid_t pid_ = -1;
  std::optional<int> wait_status_;
  std::unique_ptr<FrameChannel> channel_;
  int interpreter_output_ = -1;  // read ends
  int captured_output_ = -1;
  std::uint64_t interpreter_read_ = 0;  // bytes read from interpreter_output_ over the kernel's life
  std::int64_t next_run_id_ = 1;
};

}  // namespace brimvale::kernel
