// This file implements the table helper threads: a fixed set of threads that
// take the parts of one split operation at a time.
#include "moxela/datatable_workers.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace moxela::internal {

namespace {

// Set on a thread while it runs a part: a split inside a part runs serially.
thread_local bool inPart = false;

// One split operation. Helpers that wake late still hold it, so its counters
// outlive the call; they find no part left and never touch fn.
struct Batch {
  const std::function<void(size_t)>* fn = nullptr;
  size_t parts = 0;
  std::atomic<size_t> next{0};
  std::atomic<size_t> finished{0};
  std::mutex failureMu;
  std::exception_ptr failure;

  // Takes and runs parts until none is left; true when this ran the last one.
  bool work() {
    bool last = false;
    for (size_t p; (p = next.fetch_add(1, std::memory_order_relaxed)) < parts;) {
      inPart = true;
      try {
        (*fn)(p);
      } catch (...) {
        std::lock_guard lock(failureMu);
        if (!failure) failure = std::current_exception();
      }
      inPart = false;
      last = finished.fetch_add(1, std::memory_order_acq_rel) + 1 == parts;
    }
    return last;
  }
};

// Spins (instead of sleeping at once) for this long: after a split, helpers
// stay ready for the next one, and the caller sees the last part end without
// a sleep and a wake-up, both slow on a virtual machine.
constexpr auto kSpin = std::chrono::microseconds(200);

// Calls ready() until it holds or kSpin has passed; its last answer.
template <class F>
bool spinUntil(F&& ready) {
  auto until = std::chrono::steady_clock::now() + kSpin;
  for (unsigned i = 1;; ++i) {
    if (ready()) return true;
    if (i % 64 == 0 && std::chrono::steady_clock::now() > until) return false;
    std::this_thread::yield();
  }
}

class Helpers : public std::enable_shared_from_this<Helpers> {
 public:
  // Each thread holds the helpers, so they outlive any handle.
  void start(size_t count) {
    for (size_t i = 0; i < count; ++i) std::thread([self = shared_from_this()] { self->loop(); }).detach();
  }
  // Idle helpers end; one still in a part ends with the process.
  void stop() {
    {
      std::lock_guard lock(mu_);
      stopping_.store(true);
    }
    wake_.notify_all();
  }

  // False when another operation has the helpers.
  bool tryRun(size_t parts, const std::function<void(size_t)>& fn, const std::function<void()>* own = nullptr) {
    std::unique_lock<std::mutex> owner(busy_, std::try_to_lock);
    if (!owner.owns_lock()) return false;
    auto batch = std::make_shared<Batch>();
    batch->fn = &fn;
    batch->parts = parts;
    bool anyAsleep;
    {
      std::lock_guard lock(mu_);
      current_ = batch;
      generation_.fetch_add(1, std::memory_order_release);
      anyAsleep = asleep_ > 0;
    }
    if (anyAsleep) wake_.notify_all();
    std::exception_ptr ownFailure;
    if (own) {
      inPart = true;
      try {
        (*own)();
      } catch (...) {
        ownFailure = std::current_exception();
      }
      inPart = false;
    }
    batch->work();
    auto allDone = [&] { return batch->finished.load(std::memory_order_acquire) == parts; };
    if (!spinUntil(allDone)) {
      std::unique_lock lock(mu_);
      done_.wait(lock, allDone);
    }
    {
      std::lock_guard lock(mu_);
      current_.reset();
    }
    if (ownFailure) std::rethrow_exception(ownFailure);
    if (batch->failure) std::rethrow_exception(batch->failure);
    return true;
  }

 private:
  void loop() {
    uint64_t seen = 0;
    for (;;) {
      spinUntil([&] { return stopping_.load() || generation_.load(std::memory_order_acquire) != seen; });
      std::shared_ptr<Batch> batch;
      {
        std::unique_lock lock(mu_);
        auto ready = [&] { return stopping_.load() || (generation_.load() != seen && current_); };
        if (!ready()) {
          ++asleep_;
          wake_.wait(lock, ready);
          --asleep_;
        }
        if (stopping_.load()) return;
        seen = generation_.load();
        batch = current_;
      }
      if (batch->work()) {
        std::lock_guard lock(mu_);
        done_.notify_all();
      }
    }
  }

  std::mutex busy_;  // held by the operation using the helpers
  std::mutex mu_;
  std::condition_variable wake_, done_;
  std::shared_ptr<Batch> current_;
  std::atomic<uint64_t> generation_{0};
  size_t asleep_ = 0;  // helpers waiting on wake_
  std::atomic<bool> stopping_{false};
};

// Set when the helpers have been told to stop at exit: tables freed later
// (held by other statics) do their work on their own thread.
constinit std::atomic<bool> helpersClosed{false};

// The helpers of the process. At exit they are told to stop but not waited
// for: one may be waiting for progress of a part that exit interrupted.
struct HelpersHandle {
  std::shared_ptr<Helpers> helpers = std::make_shared<Helpers>();
  explicit HelpersHandle(size_t count) { helpers->start(count); }
  ~HelpersHandle() {
    helpersClosed.store(true);
    helpers->stop();
  }
};

Helpers& helpers() {
  static HelpersHandle h(helperParts() - 1);
  return *h.helpers;
}

}  // namespace

size_t helperParts() { return std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 16); }

namespace {

// Whether a split may go to the helpers now.
bool helpersUsable() { return !inPart && helperParts() > 1 && !helpersClosed.load(std::memory_order_relaxed); }

}  // namespace

namespace {

// Every part on the caller, one after another.
void runHere(size_t parts, const std::function<void(size_t)>& fn, std::exception_ptr failure = nullptr) {
  for (size_t p = 0; p < parts; ++p) {
    try {
      fn(p);
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  if (failure) std::rethrow_exception(failure);
}

}  // namespace

void runInParts(size_t parts, const std::function<void(size_t)>& fn) {
  if (parts <= 1 || !helpersUsable() || !helpers().tryRun(parts, fn)) runHere(parts, fn);
}

void runBeside(const std::function<void()>& own, size_t parts, const std::function<void(size_t)>& fn) {
  if (parts > 0 && helpersUsable() && helpers().tryRun(parts, fn, &own)) return;
  std::exception_ptr failure;
  try {
    own();
  } catch (...) {
    failure = std::current_exception();
  }
  runHere(parts, fn, failure);
}

}  // namespace moxela::internal
