// Descriptor-level capture of the process's standard output and error into a pipe drained by a reader thread.
#include "brimvale/runner/output_capture.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace brimvale::runner {
namespace {

// Setting the descriptor to -1 makes a second call harmless and keeps a reused number from being
// closed.
void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Text still buffered goes wherever fds 1 and 2 point when it is flushed, so this must run before
// each swap: earlier text then reaches the real streams, and the run's text reaches the pipe.
void flush_stdio() {
  std::cout.flush();
  std::cerr.flush();
  std::fflush(stdout);
  std::fflush(stderr);
}

}  // namespace

brimvale::Result<std::unique_ptr<OutputCapture>> OutputCapture::start() {
  std::unique_ptr<OutputCapture> cap(new OutputCapture());  // private constructor
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return brimvale::Error{std::string("pipe: ") + std::strerror(errno)};
  cap->read_fd_ = fds[0];
  int write_fd = fds[1];
  cap->wake_fd_ = ::eventfd(0, EFD_CLOEXEC);
  // The 3 asks for the lowest free descriptor from 3 up, so a saved copy never lands on a standard
  // stream.
  cap->saved_stdout_ = ::fcntl(1, F_DUPFD_CLOEXEC, 3);
  cap->saved_stderr_ = ::fcntl(2, F_DUPFD_CLOEXEC, 3);
  if (cap->wake_fd_ < 0 || cap->saved_stdout_ < 0 || cap->saved_stderr_ < 0) {
    // The message is built before the close, which may change errno.
    std::string err = std::string("pipe: ") + std::strerror(errno);
    ::close(write_fd);
    // The streams were not swapped yet, so the destructor must skip `finish` and only close what
    // was opened.
    cap->finished_ = true;
    return brimvale::Error{err};
  }
  flush_stdio();
  // dup2 clears close-on-exec, so child processes started by the script inherit the pipe.
  ::dup2(write_fd, 1);
  ::dup2(write_fd, 2);
  ::close(write_fd);
  // The thread holds a raw pointer; the object stays put when its unique_ptr moves, and the
  // destructor joins the thread.
  cap->reader_ = std::thread([raw = cap.get()] { raw->read_loop(); });
  return cap;
}

void OutputCapture::read_loop() {
  char buf[65536];
  bool restored = false;
  std::chrono::steady_clock::time_point deadline{};
  for (;;) {
    int timeout_ms = -1;
    if (restored) {
      // If 120 ms of the 300 ms grace period have passed, the next poll waits at most 180 ms.
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return;
      timeout_ms = static_cast<int>(left.count());
    }
    pollfd fds[2] = {{read_fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
    // The eventfd is never read, so it stays readable; leaving it out after the wake-up keeps poll
    // from returning at once in a busy loop.
    int n = ::poll(fds, restored ? 1 : 2, timeout_ms);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (!restored && (fds[1].revents & POLLIN)) {
      restored = true;
      deadline = std::chrono::steady_clock::now() + kGracePeriod;
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      ssize_t got = ::read(read_fd_, buf, sizeof buf);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return;  // every writer is gone
      captured_.append(buf, static_cast<std::size_t>(got));
    }
  }
}

std::string OutputCapture::finish() {
  if (finished_) return {};
  finished_ = true;
  flush_stdio();
  ::dup2(saved_stdout_, 1);
  ::dup2(saved_stderr_, 2);
  // An eventfd write takes exactly eight bytes. It comes after the streams are restored, because
  // it starts the grace period.
  std::uint64_t one = 1;
  (void)!::write(wake_fd_, &one, sizeof one);
  if (reader_.joinable()) reader_.join();
  return std::move(captured_);
}

OutputCapture::~OutputCapture() {
  if (!finished_) finish();
  if (reader_.joinable()) reader_.join();
  close_fd(read_fd_);
  close_fd(saved_stdout_);
  close_fd(saved_stderr_);
  close_fd(wake_fd_);
}

}  // namespace brimvale::runner
