// This file implements the natives of package os for processes: spawning, waiting, signals and pipes.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "gointerp/stdlib/os_natives.h"
#include "gointerp/stdlib/program_files.h"
#include "gointerp/vm/runtime.h"

namespace gointerp::stdlib {

namespace {

using govalue::Value;

// NUL-terminated copies of strings and the pointer array execve wants.
class CStrings {
 public:
  explicit CStrings(std::vector<std::string> s) : s_(std::move(s)) {
    for (std::string& x : s_) p_.push_back(x.data());
    p_.push_back(nullptr);
  }
  char* const* get() { return p_.data(); }

 private:
  std::vector<std::string> s_;
  std::vector<char*> p_;
};

class SpawnSetup {
 public:
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions_);
    posix_spawnattr_init(&attr_);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attr_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
  posix_spawn_file_actions_t* actions() { return &actions_; }
  posix_spawnattr_t* attr() { return &attr_; }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attr_;
};

// The child's descriptors 0..n-1 from the parent's fds (-1: closed). Sources that are
// themselves among the targets are first moved above them, so no dup2 overwrites a later source.
void mapDescriptors(posix_spawn_file_actions_t* a, const std::vector<int>& fds) {
  int n = int(fds.size());
  int high = n + 3;
  for (int fd : fds) high = std::max(high, fd + 1);
  std::vector<int> src(fds);
  for (int i = 0; i < n; ++i) {
    if (src[i] >= 0 && src[i] < n && src[i] != i) {
      posix_spawn_file_actions_adddup2(a, src[i], high);
      src[i] = high++;
    }
  }
  for (int i = 0; i < n; ++i) {
    if (src[i] < 0) {
      posix_spawn_file_actions_addclose(a, i);
    } else {
      // dup2 onto itself clears close-on-exec, as the child needs.
      posix_spawn_file_actions_adddup2(a, src[i], i);
    }
  }
}

// Waits for pid's exit while noticing a stop of the evaluation.
std::tuple<int64_t, int64_t, int64_t, int64_t> waitFor(pid_t pid) {
  vm::Goroutine* g = vm::Goroutine::current();
  int pidfd = int(::syscall(SYS_pidfd_open, pid, 0));
  for (int delayMs = 1;;) {
    int status = 0;
    rusage ru{};
    pid_t got = ::wait4(pid, &status, WNOHANG, &ru);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      int e = errno;
      if (pidfd >= 0) ::close(pidfd);
      return {0, 0, 0, e};
    }
    if (got == pid) {
      if (pidfd >= 0) ::close(pidfd);
      auto ns = [](const timeval& t) { return int64_t(t.tv_sec) * 1000000000 + int64_t(t.tv_usec) * 1000; };
      return {status, ns(ru.ru_utime), ns(ru.ru_stime), 0};
    }
    if (g && g->stopRequested()) {
      if (pidfd >= 0) ::close(pidfd);
      g->throwStopped();
    }
    if (pidfd >= 0) {
      pollfd p{pidfd, POLLIN, 0};
      ::poll(&p, 1, 20);
    } else {
      ::usleep(useconds_t(delayMs) * 1000);
      delayMs = std::min(delayMs * 2, 20);
    }
  }
}

}  // namespace

void osProcessNatives(bind::Registry& r) {
  r.fn("signalText", [](int64_t sig) {
    // Go's texts are the C library's with a lower-case first letter.
    const char* t = sig > 0 && sig < NSIG ? ::strsignal(int(sig)) : nullptr;
    if (!t || std::strncmp(t, "Unknown signal", 14) == 0 || std::strncmp(t, "Real-time signal", 16) == 0) {
      return "signal " + std::to_string(sig);
    }
    std::string s = t;
    if (!s.empty() && s[0] >= 'A' && s[0] <= 'Z') s[0] = char(s[0] - 'A' + 'a');
    return s;
  });
  r.fn("startProcess", [](std::string name, std::vector<std::string> argv, std::vector<std::string> env,
                          std::string dir, std::vector<Value> fdValues) {
    std::vector<int> fds;
    for (const Value& v : fdValues) fds.push_back(int(v.toInt()));
    SpawnSetup s;
    mapDescriptors(s.actions(), fds);
    if (!dir.empty()) posix_spawn_file_actions_addchdir_np(s.actions(), dir.c_str());
    // The child starts with no blocked signals and default dispositions, whatever the
    // interpreter's host process ignores (a kernel ignores SIGPIPE).
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(s.attr(), &none);
    posix_spawnattr_setsigdefault(s.attr(), &all);
    posix_spawnattr_setflags(s.attr(), POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    CStrings args(std::move(argv)), envp(std::move(env));
    pid_t pid = 0;
    int rc = ::posix_spawn(&pid, name.c_str(), s.actions(), s.attr(), args.get(), envp.get());
    if (rc != 0) return std::tuple<int64_t, int64_t>{0, rc};
    return std::tuple<int64_t, int64_t>{pid, 0};
  });
  r.fn("waitProcess", [](int64_t pid) { return waitFor(pid_t(pid)); });
  r.fn("signalProcess", [](int64_t pid, int64_t sig) {
    return ::kill(pid_t(pid), int(sig)) == 0 ? int64_t(0) : int64_t(errno);
  });
  // Pipe ends are recorded like opened files, so those a script forgets are closed with it.
  r.fn("pipe", [] {
    int p[2];
    if (::pipe2(p, O_CLOEXEC) != 0) return std::tuple<int64_t, int64_t, int64_t>{-1, -1, errno};
    trackProgramFd(currentProgram(), p[0]);
    trackProgramFd(currentProgram(), p[1]);
    return std::tuple<int64_t, int64_t, int64_t>{p[0], p[1], 0};
  });
}

}  // namespace gointerp::stdlib
