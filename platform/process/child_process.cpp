// Runs one child program with posix_spawn: input fed and output drained through one poll loop,
// the process group killed when the deadline passes or the caller cancels.
#include "platform/process/child_process.h"
#include "platform/process/errno_text.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

extern char** environ;

namespace platform::process {
namespace {

constexpr auto kPollSlice = std::chrono::milliseconds(20);
// How long output is still read after the child ended, for a descendant that holds the pipe.
constexpr auto kDrainGrace = std::chrono::milliseconds(200);

class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& o) noexcept : fd_(o.release()) {}
  Fd& operator=(Fd&& o) noexcept {
    reset(o.release());
    return *this;
  }
  ~Fd() { reset(); }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

struct Pipe {
  Fd read, write;
};

bool makePipe(Pipe& p) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  p.read.reset(fds[0]);
  p.write.reset(fds[1]);
  return true;
}

void setNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Keeps SIGPIPE from this thread while it feeds the child's input: a child that stops reading
// gives EPIPE instead of ending the process. Any SIGPIPE raised here is taken before leaving.
class SigpipeBlock {
 public:
  SigpipeBlock() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
  }
  ~SigpipeBlock() {
    if (raised_) {
      timespec zero{};
      sigtimedwait(&pipe_, nullptr, &zero);
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }
  void raised() { raised_ = true; }
  const sigset_t& oldMask() const { return old_; }

 private:
  sigset_t pipe_, old_;
  bool raised_ = false;
};

// Reads what the pipe holds now; false at end of file or on an error.
bool drain(int fd, std::string& out) {
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      out.append(buf, size_t(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
}

class Child {
 public:
  Child(pid_t pid, Fd output, Fd input, std::string_view data, SigpipeBlock& sigpipe)
      : pid_(pid), out_(std::move(output)), in_(std::move(input)), data_(data), sigpipe_(sigpipe) {
    setNonBlocking(out_.get());
    if (in_.get() >= 0) setNonBlocking(in_.get());
  }

  // Runs the loop to the child's end; the outcome's ending, codes and output are filled.
  void wait(const Command& command, Outcome& outcome) {
    while (!reaped_) {
      if (command.deadline && Clock::now() >= *command.deadline) return kill(Ending::DeadlineExceeded, outcome);
      if (command.cancelled && command.cancelled()) return kill(Ending::Cancelled, outcome);
      pollOnce(sliceUntil(command.deadline), outcome.output);
      reap(WNOHANG, outcome);
    }
    auto graceEnd = Clock::now() + kDrainGrace;
    while (out_.get() >= 0 && Clock::now() < graceEnd) pollOnce(sliceUntil(graceEnd), outcome.output);
  }

 private:
  static int sliceUntil(std::optional<Clock::time_point> end) {
    auto slice = std::chrono::duration_cast<std::chrono::milliseconds>(kPollSlice);
    if (end) slice = std::min(slice, std::chrono::ceil<std::chrono::milliseconds>(*end - Clock::now()));
    return int(std::max<int64_t>(slice.count(), 0));
  }

  void pollOnce(int timeoutMs, std::string& output) {
    pollfd fds[2];
    int n = 0;
    if (out_.get() >= 0) fds[n++] = {out_.get(), POLLIN, 0};
    if (in_.get() >= 0) fds[n++] = {in_.get(), POLLOUT, 0};
    if (n == 0) {
      // Both pipes are done: the child is only waited for now.
      reapSleep(timeoutMs);
      return;
    }
    int r = ::poll(fds, nfds_t(n), timeoutMs);
    if (r <= 0) return;
    for (int i = 0; i < n; ++i) {
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == out_.get() && !drain(out_.get(), output)) out_.reset();
      if (fds[i].fd == in_.get()) feed();
    }
  }

  void feed() {
    while (written_ < data_.size()) {
      ssize_t n = ::write(in_.get(), data_.data() + written_, data_.size() - written_);
      if (n > 0) {
        written_ += size_t(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
      if (n < 0 && errno == EPIPE) sigpipe_.raised();
      break;  // the child stopped reading: the rest of the input is dropped
    }
    in_.reset();
  }

  void reapSleep(int timeoutMs) {
    if (timeoutMs > 0) ::poll(nullptr, 0, std::min(timeoutMs, 5));
  }

  void reap(int flags, Outcome& outcome) {
    int status = 0;
    pid_t r;
    do r = ::waitpid(pid_, &status, flags);
    while (r < 0 && errno == EINTR);
    if (r != pid_) return;
    reaped_ = true;
    in_.reset();
    if (WIFEXITED(status)) {
      outcome.ending = Ending::Exited;
      outcome.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
      outcome.ending = Ending::Signalled;
      outcome.signal = WTERMSIG(status);
    }
  }

  void kill(Ending why, Outcome& outcome) {
    // The child is not reaped yet, so its group id cannot have been reused.
    ::kill(-pid_, SIGKILL);
    reap(0, outcome);
    if (out_.get() >= 0) drain(out_.get(), outcome.output);
    outcome.ending = why;
  }

  pid_t pid_;
  Fd out_, in_;
  std::string_view data_;
  size_t written_ = 0;
  bool reaped_ = false;
  SigpipeBlock& sigpipe_;
};

}  // namespace

std::string Outcome::errorText() const {
  switch (ending) {
    case Ending::Exited:
      return exitCode == 0 ? "" : "exit status " + std::to_string(exitCode);
    case Ending::NotStarted:
      return startError;
    case Ending::Signalled:
      return "signal: " + lowerFirst(strsignal(signal));
    case Ending::DeadlineExceeded:
    case Ending::Cancelled:
      return "signal: killed";
  }
  return "";
}

Outcome run(const Command& command) {
  Outcome outcome;
  auto started = Clock::now();
  auto finish = [&] {
    outcome.seconds = std::chrono::duration<double>(Clock::now() - started).count();
    return outcome;
  };
  LookPathResult found = lookPath(command.program);
  if (!found.error.empty()) {
    outcome.startError = found.error;
    return finish();
  }

  Pipe out, in;
  if ((!command.inheritOutput && !makePipe(out)) || (command.input && !makePipe(in))) {
    outcome.startError = "pipe: " + errnoText(errno);
    return finish();
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (command.input)
    posix_spawn_file_actions_adddup2(&actions, in.read.get(), 0);
  else
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (!command.inheritOutput) {
    posix_spawn_file_actions_adddup2(&actions, out.write.get(), 1);
    if (!command.inheritErrors) posix_spawn_file_actions_adddup2(&actions, out.write.get(), 2);
  }
  if (command.workingDirectory) posix_spawn_file_actions_addchdir_np(&actions, command.workingDirectory->c_str());

  // The child gets the signal mask this thread had before SIGPIPE was blocked, and SIGPIPE
  // back at its default action.
  SigpipeBlock sigpipe;
  pid_t pid = 0;
  {
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setsigmask(&attr, &sigpipe.oldMask());
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attr, &defaults);

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(command.program.c_str()));
    for (const auto& a : command.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    int err = posix_spawn(&pid, found.path.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (err != 0) {
      outcome.startError = "fork/exec " + found.path + ": " + errnoText(err);
      return finish();
    }
  }
  out.write.reset();
  in.read.reset();
  Child child(pid, std::move(out.read), std::move(in.write), command.input ? std::string_view(*command.input) : std::string_view(), sigpipe);
  child.wait(command, outcome);
  return finish();
}

}  // namespace platform::process
