// Child processes started on behalf of the library: one program run to its end with its output
// captured, under an optional deadline and a cancellation check that kill its whole process group.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::process {

using Clock = std::chrono::steady_clock;

// Polled while the child runs (about every 20 ms); true ends the run.
using CancelCheck = std::function<bool()>;

struct Command {
  std::string program;                    // a path (holding '/') or a name looked up on PATH
  std::vector<std::string> args;          // the arguments after the program name
  std::optional<std::string> input;       // written to standard input, then closed; none: /dev/null
  std::optional<Clock::time_point> deadline;
  CancelCheck cancelled;                  // may be empty
  std::optional<std::string> workingDirectory;  // none: this process's working folder
  // The child writes straight into this process's standard output and error as they are at the
  // start (so a capture in force receives it) instead of into Outcome::output.
  bool inheritOutput = false;
  // Only standard error goes straight to this process's; standard output is still captured.
  bool inheritErrors = false;
};

enum class Ending {
  Exited,            // the child ended by itself with exitCode
  Signalled,         // the child was ended by a signal it did not get from us
  NotStarted,        // startError says why
  DeadlineExceeded,  // the deadline passed: the process group was killed
  Cancelled,         // the cancellation check said so: the process group was killed
};

struct Outcome {
  Ending ending = Ending::NotStarted;
  int exitCode = -1;
  int signal = 0;
  std::string output;      // standard output and standard error together, in the order written
  std::string startError;  // for NotStarted, in Go's os/exec wording
  double seconds = 0;      // wall-clock time from just before the start to the end of the run

  bool ok() const { return ending == Ending::Exited && exitCode == 0; }
  // Why the run failed, as Go's os/exec says it ("exit status 2", "signal: killed", the start
  // error); empty when ok().
  std::string errorText() const;
};

// Runs the command to its end. The child starts in this process's working folder (unless
// another is given) and environment, in a process group of its own, with both output streams on
// one pipe unless it inherits them.
Outcome run(const Command& command);

// Go's exec.LookPath: a name holding '/' is checked as it is; otherwise the first executable
// regular file of that name in the folders of PATH. A match in a relative folder of PATH is
// refused, so that a command never starts a program out of the current folder by accident.
// Returns the path, or an error text in Go's wording.
struct LookPathResult {
  std::string path;
  std::string error;  // empty on success
};
LookPathResult lookPath(std::string_view name);

}  // namespace platform::process
