// This file implements running a function on a thread with a large stack.
#include "gointerp/interp/large_stack.h"

#include <pthread.h>

#include <exception>

#include "govalue/biased_counts.h"

namespace gointerp::interp {

namespace {

// Reserved address space; the kernel commits only the pages the recursion touches.
constexpr size_t kFrontEndStack = size_t(512) << 20;

struct Job {
  const std::function<void()>* fn;
  uint8_t countOwner;  // the caller's: what the job makes is counted as the caller's own
  std::exception_ptr error;
};

void* runJob(void* arg) {
  auto* job = static_cast<Job*>(arg);
  govalue::StandInCountOwner counts(job->countOwner);
  try {
    (*job->fn)();
  } catch (...) {
    job->error = std::current_exception();
  }
  return nullptr;
}

}  // namespace

void runOnLargeStack(const std::function<void()>& fn) {
  Job job{&fn, govalue::StandInCountOwner::current(), nullptr};
  pthread_attr_t attr;
  pthread_t thread;
  bool started = pthread_attr_init(&attr) == 0 && pthread_attr_setstacksize(&attr, kFrontEndStack) == 0 &&
                 pthread_create(&thread, &attr, runJob, &job) == 0;
  pthread_attr_destroy(&attr);
  if (!started) {
    // No room for a large stack: the stack guards still end deep recursion cleanly.
    fn();
    return;
  }
  pthread_join(thread, nullptr);
  if (job.error) std::rethrow_exception(job.error);
}

}  // namespace gointerp::interp
