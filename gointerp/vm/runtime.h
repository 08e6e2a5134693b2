// Goroutines as OS threads, their register stacks and frames, parking, stopping and deadlock detection.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "govalue/func.h"
#include "govalue/value.h"
#include "gointerp/vm/box_pool.h"
#include "gointerp/vm/closure_registry.h"
#include "gointerp/vm/errors.h"
#include "gointerp/vm/lent_keep.h"
#include "gointerp/vm/proto.h"
#include "gointerp/vm/zeroed_arrays.h"

namespace gointerp::vm {

class Closure;
class Runtime;
class Goroutine;

// A goroutine waiting for a thread: the function and its arguments.
struct GoJob {
  std::shared_ptr<Goroutine> g;
  govalue::Ref<govalue::FuncObj> fn;
  std::vector<govalue::Value> args;
};

// A call in progress. One cache line, so that a frame's place is a shift away.
struct alignas(64) Frame {
  const Proto* proto = nullptr;
  Reg* base = nullptr;
  const Instr* resume = nullptr;  // the caller's next instruction
  const Instr* pc = nullptr;      // where run() starts this frame (entry, or after a recovery)
  Closure* closure = nullptr;     // the running closure (borrowed: the caller holds it)
  uint8_t flags = 0;
  uint16_t resultTo = 0;  // 1 + the caller's register that also takes the one plain result (0: none)
  govalue::Object* owned = nullptr;  // released when the frame ends: a receiver its body only borrows
};
static_assert(sizeof(Frame) == 64);
inline constexpr uint8_t kFrameDeferredByPanic = 1;  // a deferred call run by a panicking goroutine

// Go's fatal errors for a stack past its limit and an allocation past the heap's bound.
Stopped stackOverflowError();
Stopped outOfMemoryError();
[[noreturn]] void stackOverflow();
[[noreturn]] void outOfMemory();

// The frames of a goroutine: a growable stack whose push is a compare and a store,
// kept as a pointer past the top frame so that the dispatch loop reaches it in one load.
// Go's 1 GB stack holds a few million small frames; deeper recursion is a stack overflow.
class FrameStack {
 public:
  static constexpr size_t kMaxFrames = 4'000'000;
  FrameStack() { grow(64); }
  void push_back(const Frame& f) { next() = f; }
  // The new top frame, for the caller to fill member by member: a whole-frame copy
  // goes through wide moves that the next narrow reads of it cannot forward from.
  Frame& next() {
    if (top_ == end_) [[unlikely]] grow(capacity() * 2);
    return *top_++;
  }
  void pop_back() { --top_; }
  Frame& back() { return top_[-1]; }
  const Frame& back() const { return top_[-1]; }
  size_t size() const { return size_t(top_ - data_.get()); }
  const Frame& operator[](size_t i) const { return data_[i]; }
  bool empty() const { return top_ == data_.get(); }
  void reserve(size_t n) {
    if (n > capacity()) grow(n);
  }

 private:
  size_t capacity() const { return size_t(end_ - data_.get()); }
  __attribute__((noinline)) void grow(size_t n) {
    const size_t used = size();
    if (n > kMaxFrames) {
      if (used >= kMaxFrames) stackOverflow();
      n = kMaxFrames;
    }
    auto bigger = std::make_unique<Frame[]>(n);
    for (size_t i = 0; i < used; ++i) bigger[i] = data_[i];
    data_ = std::move(bigger);
    top_ = data_.get() + used;
    end_ = data_.get() + n;
  }
  std::unique_ptr<Frame[]> data_;
  Frame* top_ = nullptr;
  Frame* end_ = nullptr;
};

// A deferred call: the function value and its evaluated arguments.
struct DeferRecord {
  size_t depth;                        // frames.size() of the deferring frame
  govalue::Ref<govalue::FuncObj> fn;
  std::vector<govalue::Value> args;    // kept as values: the call may go to native code
};

// A panic that a later one replaced while its deferred calls ran.
struct AbortedPanic {
  govalue::Value value;
  bool recovered = false;  // recover() had stopped it: Go prints it with " [recovered]"
};

struct PanicRecord {
  govalue::Value value;
  std::vector<AbortedPanic> aborted;  // earlier panics this one replaced, oldest first
  bool recovered = false;
  bool goexit = false;    // a runtime.Goexit, which recover does not stop
  size_t deferDepth = 0;  // depth of the deferred call's frame now running for this panic (0: none)
};

// Cancellation of one evaluation: the goroutines it started share it.
struct StopToken {
  std::atomic<int> flag{0};  // 0: run; otherwise a Stopped::Reason + 1
  std::mutex mu;
  std::string message;
  int exitCode = 0;
};

class Goroutine {
 public:
  Goroutine(Runtime& rt, int64_t id, std::shared_ptr<StopToken> stop);
  ~Goroutine();
  Goroutine(const Goroutine&) = delete;
  Goroutine& operator=(const Goroutine&) = delete;

  Runtime& runtime() const { return rt_; }
  int64_t id() const { return id_; }
  const std::shared_ptr<StopToken>& stopToken() const { return stop_; }
  bool stopRequested() const { return stopFlag_->load(std::memory_order_relaxed) != 0; }
  const std::atomic<int>* stopFlag() const { return stopFlag_; }
  // Throws Stopped when the goroutine's evaluation was stopped.
  void checkStop() const {
    if (stopRequested()) [[unlikely]] throwStopped();
  }
  [[noreturn]] void throwStopped() const;

  // The register stack.
  Reg* stackBase() const { return stack_; }
  Reg* stackLimit() const { return stackEnd_; }

  FrameStack frames;
  std::vector<DeferRecord> defers;
  std::vector<PanicRecord> panics;
  BoxPool boxes;  // record boxes this goroutine dropped, for its next ones
  ZeroedArrays zeroedArrays;  // cleared boxes of local arrays whose writes are tracked
  LentKeep lentKeep;  // borrowed reads made while other goroutines ran (LoadB)

  // --- Parking (blocking on channels, select, sync) ---
  // Arms the parker before the goroutine publishes itself as a waiter.
  void prepareToPark();
  // Waits until unpark() or a stop; true when unparked. blockedForDeadlock:
  // whether the wait counts as "asleep" for deadlock detection.
  bool park(bool blockedForDeadlock = true);
  // The waker's last touch of the goroutine: once signalled, it may go on and end.
  void unpark();
  // Whether unpark() came since prepareToPark() (for waiting by spinning).
  bool signaled() const { return parkWord_.load(std::memory_order_acquire) == kParkSignaled; }
  // Wakes a parked goroutine so that it notices a stop.
  void nudge();

  static Goroutine* current();
  static void setCurrent(Goroutine* g);

 private:
  Runtime& rt_;
  int64_t id_;
  std::shared_ptr<StopToken> stop_;
  const std::atomic<int>* stopFlag_;
  Reg* stack_ = nullptr;
  Reg* stackEnd_ = nullptr;
  size_t stackBytes_ = 0;

  // A futex word. Asleep and counted means counted as blocked for deadlock
  // detection; whoever moves the word out of that state uncounts it. On a line
  // of its own, as wakers write it while the goroutine spins on it.
  static constexpr uint32_t kParkArmed = 0, kParkSignaled = 1, kParkAsleepCounted = 2, kParkAsleep = 3;
  alignas(64) std::atomic<uint32_t> parkWord_{kParkSignaled};
  bool wakeSelf(uint32_t asleep);
  friend class Runtime;  // deadlock detection reads who is asleep
};

// The state shared by all goroutines of one program (one interpreter).
class Runtime : public std::enable_shared_from_this<Runtime> {
 public:
  using Writer = std::function<void(std::string_view)>;
  Runtime();
  ~Runtime();

  void setStdout(Writer w) { out_ = std::move(w); }
  void setStderr(Writer w) { err_ = std::move(w); }
  void writeOut(std::string_view s) const;
  void writeErr(std::string_view s) const;

  // Registers g as alive (a new goroutine) and removes it again.
  void attach(const std::shared_ptr<Goroutine>& g);
  // attach, unless the runtime was closed (a late call from outside); false then.
  bool attachIfOpen(const std::shared_ptr<Goroutine>& g);
  void detach(Goroutine& g);
  int64_t nextGoroutineId() { return nextId_.fetch_add(1); }

  // Starts fn(args) on a new goroutine (an OS thread) sharing the parent's stop token.
  void spawn(Goroutine& parent, govalue::Ref<govalue::FuncObj> fn, std::vector<govalue::Value> args);

  // Stops every goroutine of a token (cancel, os.Exit) or of the whole program (fatal errors).
  void stop(StopToken& token, Stopped::Reason reason, std::string message, int exitCode);
  void stopAll(Stopped::Reason reason, std::string message, int exitCode);
  // Something outside the goroutines that will wake one of them (a timer):
  // while any is pending, everyone asleep is not a deadlock.
  void externalWaker(int delta);
  // Goroutines still alive (for tests and for waiting after a stop).
  int aliveCount() const;
  // The interpreter is going away: later calls from outside are refused, every
  // goroutine is stopped and waited for, and closure cycles through captures are
  // broken. False when some goroutine did not end within the time (one blocked in
  // a native call that does not notice stops): the program must then stay in memory.
  bool close(int timeoutMs);
  bool closed() const { return closed_.load(std::memory_order_acquire); }
  // Closures whose captures may hold functions (see ClosureRegistry).
  ClosureRegistry& closures() { return closures_; }
  // What makes the value a failed type assertion panics with, once the program's runtime
  // package has given it (a *runtime.TypeAssertionError); null before, and after close.
  void setAssertionErrorMaker(govalue::Ref<govalue::FuncObj> maker);
  govalue::Ref<govalue::FuncObj> assertionErrorMaker() const;
  // Waits until no goroutine of the token is alive, up to the timeout; true when none is.
  bool waitForGoroutines(const std::shared_ptr<StopToken>& token, int timeoutMs);

 private:
  friend class Goroutine;
  bool deadlockNow();  // with schedMu_ held; true once per deadlock
  void declareDeadlock();
  // A goroutine fell asleep counted as blocked: looks for a deadlock when the
  // counts say everyone may be asleep, so that parking takes no lock.
  void checkDeadlockAsleep();

  Writer out_, err_;
  mutable std::mutex outMu_;
  std::atomic<int64_t> nextId_{2};  // 1 is every evaluation's main goroutine
  mutable std::mutex schedMu_;
  std::condition_variable goneCv_;
  std::vector<std::shared_ptr<Goroutine>> goroutines_;
  std::atomic<int> alive_{0};  // changed under schedMu_, read without it by parkers
  std::atomic<int> blocked_{0};  // may count a goroutine just woken: a hint until checked
  int wakers_ = 0;
  bool deadlockDeclared_ = false;
  std::atomic<bool> closed_{false};
  ClosureRegistry closures_;
  mutable std::mutex makerMu_;
  govalue::Ref<govalue::FuncObj> assertionErrorMaker_;  // a closure of the program: cleared by close
  // Threads whose goroutine ended wait a little for the next one.
  std::mutex poolMu_;
  std::condition_variable poolCv_;
  std::deque<GoJob> jobs_;
  int idleThreads_ = 0;
  // Every goroutine thread, joined by close() (and once ended, by a later spawn).
  std::vector<std::thread> threads_;
  std::vector<std::thread::id> endedThreads_;  // ended after idling, not yet joined
};

// os.Exit and log.Fatal: ends the running evaluation (never the process) with
// code; its other goroutines stop and deferred calls do not run.
[[noreturn]] void exitEvaluation(int code);

// What Go prints for an unrecovered panic of g: "panic: ..." lines and the goroutine header.
std::string describeUnrecovered(Goroutine& g);

}  // namespace gointerp::vm
