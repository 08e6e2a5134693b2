// This file implements finding the lowest stack address a thread's recursion may reach.
#include "govalue/stack_guard.h"

#include <pthread.h>
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <exception>

#include "govalue/biased_counts.h"

namespace govalue::detail {

thread_local uintptr_t tStackFloor = 0;

#if defined(__SANITIZE_THREAD__)
// ThreadSanitizer keeps every call stack it records whole and aborts on one of 65536 frames or
// more: there, recursion stays within this much of the stack (a frame takes far more than the
// 8 bytes it would need to get past that), and the deep stack is not used.
constexpr size_t kSanitizerStackBudget = 512 * 1024;
constexpr bool kDeepStackAllowed = false;
#else
constexpr bool kDeepStackAllowed = true;
#endif

uintptr_t computeStackFloor() {
  // The part of the stack kept free: room for the code that reports the error and
  // for one non-recursive native call (a quarter of a small stack).
  constexpr size_t kReserve = 256 * 1024;
  pthread_attr_t attr;
  void* low = nullptr;
  size_t size = 0;
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    pthread_attr_getstack(&attr, &low, &size);
    pthread_attr_destroy(&attr);
  }
  if (!low || size == 0) {
    // Unknown: assume the smallest common stack below the current frame.
    auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    tStackFloor = here - 1024 * 1024 + kReserve;
    return tStackFloor;
  }
  tStackFloor = reinterpret_cast<uintptr_t>(low) + std::min(kReserve, size / 4);
#if defined(__SANITIZE_THREAD__)
  auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  tStackFloor = std::max(tStackFloor, here - std::min<uintptr_t>(here, kSanitizerStackBudget));
#endif
  return tStackFloor;
}

namespace {

// Go's stack limit. Reserved address space: the kernel commits only the pages touched.
constexpr size_t kDeepStack = size_t(1) << 30;

thread_local bool tOnDeepStack = false;
std::atomic<void* (*)()> gCapture{nullptr};
std::atomic<void (*)(void*)> gEnter{nullptr};

struct DeepJob {
  void (*fn)(void*);
  void* ctx;
  void* threadContext;
  uint8_t countOwner;
  std::exception_ptr error;
};

void* runDeepJob(void* arg) {
  auto* job = static_cast<DeepJob*>(arg);
  tOnDeepStack = true;
  StandInCountOwner counts(job->countOwner);
  if (auto enter = gEnter.load(std::memory_order_acquire)) enter(job->threadContext);
  try {
    job->fn(job->ctx);
  } catch (...) {
    job->error = std::current_exception();
  }
  return nullptr;
}

}  // namespace

void runOnDeepStack(void (*fn)(void*), void* ctx) {
  if (tOnDeepStack || !kDeepStackAllowed) throw StackExhausted();
  auto capture = gCapture.load(std::memory_order_acquire);
  DeepJob job{fn, ctx, capture ? capture() : nullptr, StandInCountOwner::current(), nullptr};
  void* stack = mmap(nullptr, kDeepStack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK,
                     -1, 0);
  if (stack == MAP_FAILED) throw StackExhausted();
  pthread_attr_t attr;
  pthread_t thread;
  bool started = pthread_attr_init(&attr) == 0 && pthread_attr_setstack(&attr, stack, kDeepStack) == 0 &&
                 pthread_create(&thread, &attr, runDeepJob, &job) == 0;
  pthread_attr_destroy(&attr);
  if (started) pthread_join(thread, nullptr);
  munmap(stack, kDeepStack);
  if (!started) throw StackExhausted();
  if (job.error) std::rethrow_exception(job.error);
}

}  // namespace govalue::detail

namespace govalue {

void setThreadContextHooks(ThreadContextHooks hooks) {
  detail::gCapture.store(hooks.capture, std::memory_order_release);
  detail::gEnter.store(hooks.enter, std::memory_order_release);
}

}  // namespace govalue
