// Long-lived child processes started with posix_spawn in a process group of their own, and how they ended.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform::process {

struct SpawnOptions {
  std::vector<std::string> argv;            // argv[0] is the program's path
  std::vector<std::pair<int, int>> fds;     // {descriptor in the parent, number it gets in the child}
  std::vector<std::string> extra_env;       // "NAME=value" entries added to the parent's environment
  bool own_process_group = true;            // so the child and everything it starts end together
};

// Starts the child; its pid, or the error text. Descriptors not named in `fds` and marked
// close-on-exec are not inherited.
std::pair<pid_t, std::string> spawn(const SpawnOptions& options);

// Sends `signal` to the child's whole process group (and to the child itself, should it have
// left the group).
void signal_group(pid_t pid, int signal);

// Reaps the child when it has ended within `timeout` (zero: only looks); its wait status, or
// nullopt while it still runs.
std::optional<int> wait_for_exit(pid_t pid, std::chrono::milliseconds timeout);

// How a process ended, in words: "exit status 3", "segmentation fault", "killed", "aborted".
std::string describe_wait_status(int status);

}  // namespace platform::process
