// Per-object serialisation of list and table operations (AtomicDo).
//
// Each object has a reentrant lock held by the calling thread (= goroutine)
// while its job runs, and each thread keeps a stack of the kinds of jobs it is
// running. A job of kind K started while the thread's innermost job is of kind
// K runs directly (on any object of that kind), a job of the other kind takes
// the target's lock; closed objects and thread safety off run jobs directly.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <utility>

#include "moxela/config.h"

namespace moxela {

enum class JobKind : uint8_t { List, Table };

namespace internal {

// Whether the calling thread's innermost running job is of kind k.
bool inJobOfKind(JobKind k);
// The identity of the calling thread: no other live thread shares it.
uint64_t getGID();

// Marks the calling thread as running a job of one kind for its lifetime.
class JobScope {
 public:
  explicit JobScope(JobKind k);
  ~JobScope();
  JobScope(const JobScope&) = delete;
  JobScope& operator=(const JobScope&) = delete;
};

}  // namespace internal

// The serialising part of a list or table.
class ObjectSerializer {
 public:
  explicit ObjectSerializer(JobKind kind) : kind_(kind) {}

  // Runs job() once, serialised against other jobs on this object. Exceptions
  // from the job (a Go panic in a callback) reach the caller after the lock
  // is released.
  template <class F>
  void run(F&& job) {
    // Direct runs leave the thread's job stack as it is: only a job that holds
    // an object's lock makes nested same-kind calls run directly.
    if (!Config().threadSafe() || closed_.load(std::memory_order_acquire) || internal::inJobOfKind(kind_)) {
      job();
      return;
    }
    std::lock_guard<std::recursive_mutex> lock(mu_);
    internal::JobScope scope(kind_);
    job();
  }

  // Marks the object closed; later jobs run on the caller's thread. Idempotent.
  void close() { closed_.store(true, std::memory_order_release); }
  bool closed() const { return closed_.load(std::memory_order_acquire); }
  JobKind kind() const { return kind_; }

 private:
  JobKind kind_;
  std::atomic<bool> closed_{false};
  std::recursive_mutex mu_;
};

}  // namespace moxela
