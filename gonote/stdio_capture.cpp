// This file implements the capture of descriptors 1 and 2 into a pipe drained by a reader thread.
#include "gonote/stdio_capture.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <thread>

namespace gonote {
namespace {

constexpr std::chrono::milliseconds kGracePeriod{300};

// Called on both sides of the capture: before it, so older buffered text still goes to the real
// streams, and at its end, so text buffered during the call reaches the pipe.
void flushStdio() {
  std::cout.flush();
  std::cerr.flush();
  std::fflush(stdout);
  std::fflush(stderr);
}

// Reads until every writer is gone, or until the grace period after `wake` fires has passed.
void drain(int readFd, int wakeFd, std::string& into) {
  char buf[65536];
  bool restored = false;
  auto deadline = std::chrono::steady_clock::time_point{};
  for (;;) {
    // Before the wake there is no time limit: poll sleeps until output arrives or the restore is
    // signalled.
    int timeoutMs = -1;
    if (restored) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return;
      timeoutMs = static_cast<int>(left.count());
    }
    pollfd fds[2] = {{readFd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    // The wake descriptor is left out once it has fired. Its counter is never read, so it would
    // stay readable and make every later poll return at once.
    int n = ::poll(fds, restored ? 1 : 2, timeoutMs);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (!restored && (fds[1].revents & POLLIN)) {
      restored = true;
      // Set once and not extended by later reads, so a child that writes without pause is still
      // cut off after 300 ms.
      deadline = std::chrono::steady_clock::now() + kGracePeriod;
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      ssize_t got = ::read(readFd, buf, sizeof buf);
      if (got < 0 && errno == EINTR) continue;
      // Zero bytes means that the last writer has closed its end: the normal way out.
      if (got <= 0) return;
      into.append(buf, static_cast<std::size_t>(got));
    }
  }
}

// Sole owner of a descriptor, with -1 for none. Copying is barred because two owners would close
// the same number twice.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

}  // namespace

CaptureResult captureStdIO(const std::function<void()>& fn) {
  CaptureResult out;
  int p[2];
  if (::pipe2(p, O_CLOEXEC) != 0) {
    out.error = std::string("pipe: ") + std::strerror(errno);
    return out;
  }
  Fd readEnd(p[0]);
  Fd writeEnd(p[1]);
  Fd wake(::eventfd(0, EFD_CLOEXEC));
  // The lower limit of 3 keeps the saved copies off the standard descriptor numbers.
  Fd savedOut(::fcntl(1, F_DUPFD_CLOEXEC, 3));
  Fd savedErr(::fcntl(2, F_DUPFD_CLOEXEC, 3));
  // Checked before descriptors 1 and 2 are touched, so a failure leaves the streams as they were.
  if (wake.get() < 0 || savedOut.get() < 0 || savedErr.get() < 0) {
    out.error = std::string("pipe: ") + std::strerror(errno);
    return out;
  }
  std::string captured;
  flushStdio();
  // dup2 clears close-on-exec: child processes started meanwhile write into the pipe too.
  ::dup2(writeEnd.get(), 1);
  ::dup2(writeEnd.get(), 2);
  // From here only descriptors 1 and 2 hold the write end in this process. If this copy stayed
  // open, the reader would see no end of file and each call would last the full grace period.
  writeEnd.reset();
  // Reads while `fn` runs, because a full pipe would otherwise block the writer.
  std::thread reader([&] { drain(readEnd.get(), wake.get(), captured); });
  struct Restore {
    int out, err, wake;
    std::thread& reader;
    // The order matters: flush into the pipe, put the streams back, wake the reader, then wait for
    // it. Being a destructor, it also runs when `fn` throws.
    ~Restore() {
      flushStdio();
      ::dup2(out, 1);
      ::dup2(err, 2);
      std::uint64_t one = 1;
      (void)!::write(wake, &one, sizeof one);
      reader.join();
    }
  };
  {
    // The inner block ends before `captured` is moved out, so the reader has been joined and no
    // longer appends to it.
    Restore restore{savedOut.get(), savedErr.get(), wake.get(), reader};
    fn();
  }
  out.text = std::move(captured);
  return out;
}

}  // namespace gonote
