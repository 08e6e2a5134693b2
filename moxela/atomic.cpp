// This file implements the per-thread job stack and thread identities of AtomicDo.
#include "moxela/atomic.h"

#include <vector>

namespace moxela::internal {

namespace {

thread_local std::vector<JobKind> tJobStack;

std::atomic<uint64_t> nextGID{1};
thread_local uint64_t tGID = 0;

}  // namespace

bool inJobOfKind(JobKind k) { return !tJobStack.empty() && tJobStack.back() == k; }

uint64_t getGID() {
  if (tGID == 0) tGID = nextGID.fetch_add(1, std::memory_order_relaxed);
  return tGID;
}

JobScope::JobScope(JobKind k) { tJobStack.push_back(k); }
JobScope::~JobScope() { tJobStack.pop_back(); }

}  // namespace moxela::internal
