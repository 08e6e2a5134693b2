// Descriptor-level capture of the process's standard output and error into a pipe drained by a reader thread.
#pragma once

#include <chrono>
#include <string>
#include <thread>

#include "brimvale/internal/status.h"

namespace brimvale::runner {

// Swaps fds 1 and 2 for a pipe's write end while alive; `finish` restores them and returns what
// was captured. The caller holds the process run lock.
class OutputCapture {
 public:
  // After the streams are restored, the reader keeps draining for this long at most, so a child
  // process that still holds the pipe cannot keep the run from ending.
  static constexpr std::chrono::milliseconds kGracePeriod{300};

  static brimvale::Result<std::unique_ptr<OutputCapture>> start();
  ~OutputCapture();
  OutputCapture(const OutputCapture&) = delete;
  OutputCapture& operator=(const OutputCapture&) = delete;

  // Flushes stdio, restores fds 1 and 2, and waits for the reader. Call once.
  std::string finish();

 private:
  OutputCapture() = default;
  void read_loop();

  int read_fd_ = -1;
  int saved_stdout_ = -1;
  int saved_stderr_ = -1;
  int wake_fd_ = -1;  // eventfd: tells the reader the streams are restored
  bool finished_ = false;
  std::string captured_;  // written by the reader thread only, read after join
  std::thread reader_;
};

}  // namespace brimvale::runner
