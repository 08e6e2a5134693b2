// Capture of the process's standard output and error for the length of one call.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace gonote {

struct CaptureResult {
  std::string text;                  // what compiled code and child processes wrote meanwhile
  std::optional<std::string> error;  // the capture could not be made; `fn` was not called
};

// Points descriptors 1 and 2 at a pipe while `fn` runs, then restores them (also when `fn`
// throws) and returns what was written. A child process that keeps the pipe open is read for a
// short grace period after the restore, never longer, so it cannot hold the call.
CaptureResult captureStdIO(const std::function<void()>& fn);

}  // namespace gonote
