// This file implements the natives of package os/signal: the process's handlers for the
// signals scripts may ask for, and their delivery to each interpreter that asked.
#include "gointerp/stdlib/os_signal.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <bitset>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "gointerp/bind/values.h"
#include "gointerp/stdlib/packages_list.h"
#include "gointerp/vm/runtime.h"

namespace gointerp::stdlib {

namespace {

using govalue::Value;

// The signals delivered to scripts. The others can be asked for, as in Go, but the host's
// handling of them stays (a kernel must still see its children end and its pipes close).
constexpr std::array<int, 5> kDelivered = {SIGHUP, SIGINT, SIGTERM, SIGUSR1, SIGUSR2};
constexpr int kNumSig = 65;

bool delivered(int sig) {
  for (int s : kDelivered) {
    if (s == sig) return true;
  }
  return false;
}

// What one interpreter asked for.
struct Program {
  vm::Runtime* runtime = nullptr;
  govalue::Ref<govalue::FuncObj> process;  // the package's func(int) that relays a signal
  std::bitset<kNumSig> enabled;
  std::bitset<kNumSig> ignored;
};

// Signals arrive on a pipe that one thread reads, calling each interested program's relay.
class Signals {
 public:
  static Signals& get() {
    static Signals* s = new Signals();  // used by handlers until the process ends
    return *s;
  }

  void watch(vm::Runtime* rt, govalue::Ref<govalue::FuncObj> process) {
    std::lock_guard<std::mutex> lock(mu_);
    Program& p = program(rt);
    if (p.process) return;
    p.process = std::move(process);
    // As in Go, a program that once relays signals is never found deadlocked: one may come.
    rt->externalWaker(1);
    startThread();
  }

  void enable(vm::Runtime* rt, int sig) {
    std::lock_guard<std::mutex> lock(mu_);
    Program& p = program(rt);
    p.enabled.set(size_t(sig));
    p.ignored.reset(size_t(sig));
    applyDisposition(sig);
  }

  void disable(vm::Runtime* rt, int sig) {
    std::lock_guard<std::mutex> lock(mu_);
    Program& p = program(rt);
    p.enabled.reset(size_t(sig));
    applyDisposition(sig);
  }

  void ignore(vm::Runtime* rt, int sig) {
    std::lock_guard<std::mutex> lock(mu_);
    Program& p = program(rt);
    p.enabled.reset(size_t(sig));
    p.ignored.set(size_t(sig));
    applyDisposition(sig);
  }

  // What the program asked for: a signal the host ignores is the host's (tests and kernels
  // started in the background inherit an ignored SIGINT).
  bool ignored(vm::Runtime* rt, int sig) {
    std::lock_guard<std::mutex> lock(mu_);
    return program(rt).ignored.test(size_t(sig));
  }

  // Waits until the signals that arrived so far have been relayed.
  void waitUntilIdle() {
    const uint64_t target = received_.load();
    std::unique_lock<std::mutex> lock(relayMu_);
    relayCv_.wait_for(lock, std::chrono::seconds(10), [&] { return relayed_ >= target; });
  }

  void release(const void* rt) {
    std::lock_guard<std::mutex> lock(mu_);
    for (size_t i = 0; i < programs_.size(); ++i) {
      if (programs_[i].runtime != rt) continue;
      Program gone = std::move(programs_[i]);
      programs_.erase(programs_.begin() + long(i));
      if (gone.process) gone.runtime->externalWaker(-1);
      for (int sig = 1; sig < kNumSig; ++sig) {
        if (gone.enabled.test(size_t(sig)) || gone.ignored.test(size_t(sig))) applyDisposition(sig);
      }
      return;
    }
  }

 private:
  Signals() = default;

  Program& program(vm::Runtime* rt) {
    for (Program& p : programs_) {
      if (p.runtime == rt) return p;
    }
    programs_.push_back(Program{rt, {}, {}, {}});
    return programs_.back();
  }

  static void onSignal(int sig) {
    const int saved = errno;
    Signals& s = get();
    unsigned char b = static_cast<unsigned char>(sig);
    if (::write(s.pipe_[1], &b, 1) == 1) s.received_.fetch_add(1);
    errno = saved;
  }

  // The process's handling of sig from what every program asks: relayed when one wants it,
  // else ignored when one ignores it, else as the host had it.
  void applyDisposition(int sig) {
    if (!delivered(sig)) return;
    bool wanted = false, ignoredByOne = false;
    for (const Program& p : programs_) {
      wanted = wanted || p.enabled.test(size_t(sig));
      ignoredByOne = ignoredByOne || p.ignored.test(size_t(sig));
    }
    const size_t i = size_t(sig);
    if (!wanted && !ignoredByOne) {
      if (saved_.test(i)) {
        ::sigaction(sig, &original_[i], nullptr);
        saved_.reset(i);
      }
      return;
    }
    struct sigaction action {};
    if (!saved_.test(i)) {
      if (::sigaction(sig, nullptr, &original_[i]) != 0) return;
      saved_.set(i);
    }
    if (wanted) {
      if (!startThread()) return;
      action.sa_handler = onSignal;
      action.sa_flags = SA_RESTART;
    } else {
      action.sa_handler = SIG_IGN;
    }
    sigemptyset(&action.sa_mask);
    ::sigaction(sig, &action, nullptr);
  }

  bool startThread() {
    if (started_) return true;
    if (::pipe2(pipe_, O_CLOEXEC) != 0) return false;
    ::fcntl(pipe_[1], F_SETFL, O_NONBLOCK);
    started_ = true;
    std::thread([this] { relayLoop(); }).detach();
    return true;
  }

  void relayLoop() {
    for (;;) {
      unsigned char b = 0;
      ssize_t n = ::read(pipe_[0], &b, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      relay(int(b));
      {
        std::lock_guard<std::mutex> lock(relayMu_);
        ++relayed_;
      }
      relayCv_.notify_all();
    }
  }

  void relay(int sig) {
    std::vector<govalue::Ref<govalue::FuncObj>> targets;
    {
      std::lock_guard<std::mutex> lock(mu_);
      for (const Program& p : programs_) {
        if (p.process && p.enabled.test(size_t(sig))) targets.push_back(p.process);
      }
    }
    Value args[1] = {Value::Int(sig)};
    for (const auto& fn : targets) {
      try {
        fn->call(args);
      } catch (...) {
        // The interpreter closed meanwhile, or its relay panicked: the others still get it.
      }
    }
  }

  std::mutex mu_;
  std::vector<Program> programs_;
  std::bitset<kNumSig> saved_;
  std::array<struct sigaction, kNumSig> original_{};
  bool started_ = false;
  int pipe_[2] = {-1, -1};
  std::atomic<uint64_t> received_{0};
  std::mutex relayMu_;
  std::condition_variable relayCv_;
  uint64_t relayed_ = 0;
};

vm::Runtime* currentRuntime() {
  vm::Goroutine* g = vm::Goroutine::current();
  return g ? &g->runtime() : nullptr;
}

bool valid(int64_t sig) { return sig > 0 && sig < kNumSig; }

void natives(bind::Registry& r) {
  // The number of an os.Signal of this system (os.Interrupt...), -1 for other values.
  r.fn("signum", [](const Value& s) -> int64_t {
    const govalue::Type* t = s.type();
    if (!t || t->name() != "signalNumber" || t->pkgPath() != "os") return -1;
    return valid(s.toInt()) ? s.toInt() : -1;
  });
  // The os.Signal numbered sig, of the same type as like.
  r.fn("numbered", [](const Value& like, int64_t sig) { return Value::ofInt(like.type(), sig); });
  r.fn("watch", [](const Value& process) {
    if (vm::Runtime* rt = currentRuntime()) {
      Signals::get().watch(rt, govalue::Ref<govalue::FuncObj>(static_cast<govalue::FuncObj*>(process.object())));
    }
  });
  r.fn("enableSignal", [](int64_t sig) {
    if (vm::Runtime* rt = currentRuntime(); rt && valid(sig)) Signals::get().enable(rt, int(sig));
  });
  r.fn("disableSignal", [](int64_t sig) {
    if (vm::Runtime* rt = currentRuntime(); rt && valid(sig)) Signals::get().disable(rt, int(sig));
  });
  r.fn("ignoreSignal", [](int64_t sig) {
    if (vm::Runtime* rt = currentRuntime(); rt && valid(sig)) Signals::get().ignore(rt, int(sig));
  });
  r.fn("signalIgnored", [](int64_t sig) {
    vm::Runtime* rt = currentRuntime();
    return rt && valid(sig) && Signals::get().ignored(rt, int(sig));
  });
  r.fn("signalWaitUntilIdle", [] { Signals::get().waitUntilIdle(); });
}

}  // namespace

void releaseProgramSignals(const void* program) { Signals::get().release(program); }

PackageSource signalPackage() { return embeddedPackage("os/signal", natives); }

}  // namespace gointerp::stdlib
