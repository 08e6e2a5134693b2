// This file implements goroutines (OS threads with register stacks), parking, stops and deadlock detection.
#include "gointerp/vm/runtime.h"

#include <linux/futex.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "govalue/biased_counts.h"
#include "govalue/slot_lock.h"
#include "govalue/stack_guard.h"
#include "gointerp/vm/closure.h"
#include "gointerp/vm/spin_mutex.h"
#include "gointerp/vm/spin_wait.h"

namespace gointerp::vm {

namespace {
// Register stack per goroutine: reserved, committed by the kernel as it is touched.
constexpr size_t kStackRegs = size_t(1) << 22;  // 64 MiB of address space
thread_local Goroutine* tCurrent = nullptr;

// Library code that moves onto a deep stack (printing deeply nested values) runs
// there as the goroutine that waits for it, so script methods it calls run as usual.
const bool kDeepStackRunsAsGoroutine = [] {
  govalue::setThreadContextHooks({[]() -> void* { return tCurrent; },
                                  [](void* g) { tCurrent = static_cast<Goroutine*>(g); }});
  return true;
}();
}  // namespace

Goroutine::Goroutine(Runtime& rt, int64_t id, std::shared_ptr<StopToken> stop)
    : rt_(rt), id_(id), stop_(std::move(stop)), stopFlag_(&stop_->flag) {
  stackBytes_ = kStackRegs * sizeof(Reg);
  void* mem = mmap(nullptr, stackBytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (mem == MAP_FAILED) throw std::bad_alloc();
  stack_ = static_cast<Reg*>(mem);
  stackEnd_ = stack_ + kStackRegs;
  frames.reserve(64);
}

Goroutine::~Goroutine() { munmap(stack_, stackBytes_); }

Goroutine* Goroutine::current() { return tCurrent; }
void Goroutine::setCurrent(Goroutine* g) { tCurrent = g; }

void Goroutine::throwStopped() const {
  std::lock_guard<std::mutex> lock(stop_->mu);
  int f = stop_->flag.load();
  auto reason = f == 0 ? Stopped::Reason::Cancelled : Stopped::Reason(f - 1);
  throw Stopped(reason, stop_->message, stop_->exitCode);
}

namespace {

void futexWait(std::atomic<uint32_t>& word, uint32_t asleep) {
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAIT_PRIVATE, asleep, nullptr, nullptr, 0);
}

// Only the goroutine itself sleeps on its word. The word may be gone by now (the
// woken goroutine ended): a wake of reused memory is a spurious wake-up there,
// which every futex sleeper allows for.
void futexWake(std::atomic<uint32_t>& word) {
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

}  // namespace

void Goroutine::prepareToPark() { parkWord_.store(kParkArmed, std::memory_order_relaxed); }

bool Goroutine::park(bool blockedForDeadlock) {
  const uint32_t asleep = blockedForDeadlock ? kParkAsleepCounted : kParkAsleep;
  SpinWait waiting;
  if (waiting.spin(parkWord_, kParkArmed, *stopFlag_) && signaled()) return true;
  for (;;) {
    // Counted before it shows as asleep, so that the last goroutine to fall
    // asleep finds everyone counted.
    if (blockedForDeadlock) rt_.blocked_.fetch_add(1);
    uint32_t word = kParkArmed;
    if (!parkWord_.compare_exchange_strong(word, asleep)) {
      if (blockedForDeadlock) rt_.blocked_.fetch_sub(1);
      return true;
    }
    // Read after the word shows asleep: a stop set later finds it so and nudges it.
    if (stopFlag_->load() != 0) return wakeSelf(asleep);
    if (blockedForDeadlock) rt_.checkDeadlockAsleep();
    while (parkWord_.load(std::memory_order_acquire) == asleep) {
      futexWait(parkWord_, asleep);
      if (stopFlag_->load() != 0) return wakeSelf(asleep);
    }
    if (parkWord_.load(std::memory_order_acquire) == kParkSignaled) {
      waiting.sleptAndWoke();
      // The kernel likes to run a woken thread on its waker's processor, ahead
      // of the waker, which then waits with the wake-up half done (and other
      // goroutines with it). Handing the processor back at once lets it finish.
      // With one processor every thread waits its turn anyway.
      if (multiprocessor()) std::this_thread::yield();
      return true;
    }
    // Nudged (and uncounted) for a stop.
    if (stopRequested()) return false;
  }
}

// A stopped sleeper leaves its sleep unless a signal came first; true for the signal.
bool Goroutine::wakeSelf(uint32_t asleep) {
  uint32_t word = asleep;
  if (parkWord_.compare_exchange_strong(word, kParkArmed)) {
    if (asleep == kParkAsleepCounted) rt_.blocked_.fetch_sub(1);
    return false;
  }
  if (word == kParkSignaled) return true;
  return false;  // a nudge woke and uncounted it
}

void Goroutine::unpark() {
  // The goroutine may go on and end as soon as the word says signalled.
  Runtime& rt = rt_;
  uint32_t was = parkWord_.exchange(kParkSignaled);
  if (was == kParkAsleepCounted) rt.blocked_.fetch_sub(1);
  if (was == kParkAsleepCounted || was == kParkAsleep) futexWake(parkWord_);
}

void Goroutine::nudge() {
  uint32_t word = parkWord_.load();
  while (word == kParkAsleepCounted || word == kParkAsleep) {
    if (parkWord_.compare_exchange_weak(word, kParkArmed)) {
      if (word == kParkAsleepCounted) rt_.blocked_.fetch_sub(1);
      futexWake(parkWord_);
      return;
    }
  }
}

// --- Runtime ---

Runtime::Runtime() {
  out_ = [](std::string_view s) { std::fwrite(s.data(), 1, s.size(), stdout); };
  err_ = [](std::string_view s) { std::fwrite(s.data(), 1, s.size(), stderr); };
}

Runtime::~Runtime() {
  // Without close() the threads end on their own; this may be one of them, dropping the last hold.
  for (std::thread& t : threads_)
    if (t.joinable()) t.detach();
}

void Runtime::writeOut(std::string_view s) const {
  std::lock_guard<std::mutex> lock(outMu_);
  out_(s);
}

void Runtime::writeErr(std::string_view s) const {
  std::lock_guard<std::mutex> lock(outMu_);
  err_(s);
}

void Runtime::attach(const std::shared_ptr<Goroutine>& g) {
  std::lock_guard<std::mutex> lock(schedMu_);
  goroutines_.push_back(g);
  ++alive_;
  deadlockDeclared_ = false;
}

bool Runtime::attachIfOpen(const std::shared_ptr<Goroutine>& g) {
  std::lock_guard<std::mutex> lock(schedMu_);
  if (closed_.load()) return false;
  goroutines_.push_back(g);
  ++alive_;
  deadlockDeclared_ = false;
  return true;
}

bool Runtime::close(int timeoutMs) {
  {
    std::lock_guard<std::mutex> lock(schedMu_);
    closed_.store(true, std::memory_order_release);
  }
  stopAll(Stopped::Reason::Exit, "", 0);
  bool gone;
  {
    // Goroutines started by a stopping one stop at their first instruction.
    std::unique_lock<std::mutex> lock(schedMu_);
    gone = goneCv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return alive_ == 0; });
  }
  std::vector<std::thread> threads;
  {
    // Idle pool threads hold the runtime: let them end now.
    std::lock_guard<std::mutex> lock(poolMu_);
    poolCv_.notify_all();
    if (gone) threads.swap(threads_);
  }
  // A thread still tearing down its ended goroutine releases values of the program, and its
  // thread-local state goes when it exits: the program is freed (and the process may exit) only
  // once every thread is gone.
  for (std::thread& t : threads) {
    if (t.get_id() == std::this_thread::get_id()) {
      t.detach();
    } else if (t.joinable()) {
      t.join();
    }
  }
  // A goroutine still running may use any closure.
  if (gone) closures_.dropCaptures();
  // The maker is a closure of the program, which holds this runtime.
  setAssertionErrorMaker(nullptr);
  return gone;
}

void Runtime::setAssertionErrorMaker(govalue::Ref<govalue::FuncObj> maker) {
  std::lock_guard<std::mutex> lock(makerMu_);
  assertionErrorMaker_ = std::move(maker);
}

govalue::Ref<govalue::FuncObj> Runtime::assertionErrorMaker() const {
  std::lock_guard<std::mutex> lock(makerMu_);
  return assertionErrorMaker_;
}

void Runtime::detach(Goroutine& g) {
  bool deadlock = false;
  std::shared_ptr<Goroutine> keep;
  {
    std::lock_guard<std::mutex> lock(schedMu_);
    auto it = std::find_if(goroutines_.begin(), goroutines_.end(), [&](auto& p) { return p.get() == &g; });
    if (it != goroutines_.end()) {
      keep = *it;
      goroutines_.erase(it);
      --alive_;
    }
    deadlock = deadlockNow();
  }
  goneCv_.notify_all();
  if (deadlock) declareDeadlock();
}

void Runtime::externalWaker(int delta) {
  bool deadlock = false;
  {
    std::lock_guard<std::mutex> lock(schedMu_);
    wakers_ += delta;
    deadlock = deadlockNow();
  }
  if (deadlock) declareDeadlock();
}

bool Runtime::deadlockNow() {
  if (alive_ == 0 || blocked_ < alive_ || wakers_ != 0 || deadlockDeclared_) return false;
  // The count may still hold a goroutine just woken: only the words say who sleeps.
  for (const auto& g : goroutines_) {
    if (g->parkWord_.load() != Goroutine::kParkAsleepCounted) return false;
  }
  deadlockDeclared_ = true;
  return true;
}

void Runtime::checkDeadlockAsleep() {
  if (blocked_.load() < alive_.load()) return;
  bool deadlock;
  {
    std::lock_guard<std::mutex> lock(schedMu_);
    deadlock = deadlockNow();
  }
  if (deadlock) declareDeadlock();
}

void Runtime::declareDeadlock() { stopAll(Stopped::Reason::Fatal, "fatal error: all goroutines are asleep - deadlock!", 2); }

int Runtime::aliveCount() const {
  std::lock_guard<std::mutex> lock(schedMu_);
  return alive_;
}

void Runtime::stop(StopToken& token, Stopped::Reason reason, std::string message, int exitCode) {
  {
    std::lock_guard<std::mutex> lock(token.mu);
    if (token.flag.load() == 0) {
      token.message = std::move(message);
      token.exitCode = exitCode;
      token.flag.store(int(reason) + 1);
    }
  }
  std::vector<std::shared_ptr<Goroutine>> all;
  {
    std::lock_guard<std::mutex> lock(schedMu_);
    for (auto& g : goroutines_) {
      if (g->stopToken().get() == &token) all.push_back(g);
    }
  }
  for (auto& g : all) g->nudge();
}

void Runtime::stopAll(Stopped::Reason reason, std::string message, int exitCode) {
  std::vector<std::shared_ptr<StopToken>> tokens;
  {
    std::lock_guard<std::mutex> lock(schedMu_);
    for (auto& g : goroutines_) {
      if (std::find(tokens.begin(), tokens.end(), g->stopToken()) == tokens.end()) tokens.push_back(g->stopToken());
    }
  }
  for (auto& t : tokens) stop(*t, reason, message, exitCode);
}

bool Runtime::waitForGoroutines(const std::shared_ptr<StopToken>& token, int timeoutMs) {
  std::unique_lock<std::mutex> lock(schedMu_);
  return goneCv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
    return std::none_of(goroutines_.begin(), goroutines_.end(),
                        [&](auto& g) { return g->stopToken() == token; });
  });
}

namespace {

// Runs one goroutine to its end on the calling thread.
void runGoroutine(Runtime& rt, GoJob& job) {
  // Counted by spawn() until the goroutine and everything it held are gone.
  govalue::ScriptThread counted(govalue::ScriptThread::kTakeOver);
  // What the goroutine makes, it counts without atomic operations (given back before the count drops).
  govalue::CountOwner countOwner;
  Goroutine& g = *job.g;
  Goroutine::setCurrent(&g);
  try {
    callFunc(g, *job.fn, job.args);
  } catch (GoPanic& e) {
    // runtime.Goexit ends this goroutine alone, its deferred calls run.
    if (!e.goexit) {
      std::string text = describeUnrecovered(g);
      rt.stopAll(Stopped::Reason::Fatal, text, 2);
    }
  } catch (Stopped& s) {
    // A fatal error of this goroutine alone (stack overflow) ends the program too.
    if (!g.stopRequested()) rt.stopAll(s.reason(), s.message(), s.exitCode());
  } catch (const govalue::StackExhausted&) {
    Stopped s = stackOverflowError();
    rt.stopAll(s.reason(), s.message(), s.exitCode());
  } catch (const std::bad_alloc&) {
    Stopped s = outOfMemoryError();
    rt.stopAll(s.reason(), s.message(), s.exitCode());
  } catch (std::exception& e) {
    rt.stopAll(Stopped::Reason::Fatal, std::string("fatal error: ") + e.what(), 2);
  }
  g.panics.clear();
  g.defers.clear();
  job.fn = nullptr;
  job.args.clear();
  Goroutine::setCurrent(nullptr);
  rt.detach(g);
  job.g.reset();
}

}  // namespace

void Runtime::spawn(Goroutine& parent, govalue::Ref<govalue::FuncObj> fn, std::vector<govalue::Value> args) {
  govalue::addScriptThread();  // before the new thread can run: slots are shared from now on
  // The new goroutine counts what it is given atomically (govalue/biased_counts.h).
  govalue::shareObj(fn.get());
  for (const govalue::Value& a : args)
    if (a.type() && govalue::payloadIsRef(a.type())) govalue::shareObj(a.word().obj);
  auto g = std::make_shared<Goroutine>(*this, nextGoroutineId(), parent.stopToken());
  attach(g);
  GoJob job{std::move(g), std::move(fn), std::move(args)};
  {
    // A thread whose goroutine ended takes the new one: one goroutine per thread at a time.
    std::lock_guard<std::mutex> lock(poolMu_);
    if (idleThreads_ > int(jobs_.size())) {
      jobs_.push_back(std::move(job));
      poolCv_.notify_one();
      return;
    }
  }
  std::shared_ptr<Runtime> self = shared_from_this();
  std::thread thread;
  try {
    thread = std::thread([self, job = std::move(job)]() mutable {
    for (;;) {
      runGoroutine(*self, job);
      std::unique_lock<std::mutex> lock(self->poolMu_);
      ++self->idleThreads_;
      bool got = self->poolCv_.wait_for(lock, std::chrono::seconds(2), [&] { return !self->jobs_.empty() || self->closed(); });
      --self->idleThreads_;
      if (!got || self->jobs_.empty()) {
        self->endedThreads_.push_back(std::this_thread::get_id());
        return;
      }
      job = std::move(self->jobs_.front());
      self->jobs_.pop_front();
    }
    });
  } catch (...) {
    govalue::dropScriptThread();
    throw;
  }
  std::vector<std::thread> ended;
  {
    std::lock_guard<std::mutex> lock(poolMu_);
    threads_.push_back(std::move(thread));
    // Threads that ended after idling are joined here, so their handles do not pile up.
    for (std::thread::id id : endedThreads_) {
      auto it = std::find_if(threads_.begin(), threads_.end(), [&](const std::thread& t) { return t.get_id() == id; });
      if (it == threads_.end()) continue;
      ended.push_back(std::move(*it));
      threads_.erase(it);
    }
    endedThreads_.clear();
  }
  for (std::thread& t : ended) t.join();
}

void exitEvaluation(int code) {
  std::string text = "exit status " + std::to_string(code);
  if (Goroutine* g = Goroutine::current()) g->runtime().stop(*g->stopToken(), Stopped::Reason::Exit, text, code);
  throw Stopped(Stopped::Reason::Exit, text, code);
}

std::string describeUnrecovered(Goroutine& g) {
  std::string out;
  if (!g.panics.empty()) {
    const PanicRecord& p = g.panics.back();
    for (const AbortedPanic& a : p.aborted) {
      out += "panic: " + panicValueText(a.value) + (a.recovered ? " [recovered]" : "") + "\n\t";
    }
    out += "panic: " + panicValueText(p.value);
    if (isRuntimeError(p.value) && panicValueText(p.value).find("nil pointer dereference") != std::string::npos) {
      out += "\n[signal SIGSEGV: segmentation violation code=0x1 addr=0x0 pc=0x0]";
    }
  }
  out += "\n\ngoroutine " + std::to_string(g.id()) + " [running]:";
  return out;
}

}  // namespace gointerp::vm
