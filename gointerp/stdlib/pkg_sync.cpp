// This file implements packages sync and sync/atomic: parking semaphores and atomic words as natives.
#include <atomic>

#include "govalue/memory.h"
#include "govalue/methods.h"
#include "gointerp/stdlib/packages_list.h"
#include "gointerp/stdlib/sema.h"

namespace gointerp::stdlib {

namespace {

using govalue::Value;

// The word a pointer to an integer designates.
std::atomic_ref<int64_t> wordAt(const Value& p) {
  // A nil Go pointer carries no object, so it panics here before pointerTarget is reached; the
  // atomic natives all find their word through this check.
  if (!p.object()) govalue::panicRuntime("invalid memory address or nil pointer dereference");
  return std::atomic_ref<int64_t>(govalue::pointerTarget(p.object())->i);
}

// Integers narrower than a word are kept sign- or zero-extended: wrap after arithmetic.
template <class T>
int64_t wrap(int64_t v) {
  // For int32_t, 2147483648 becomes -2147483648; for uint32_t, -1 becomes 4294967295. The 64-bit
  // types keep their bits unchanged.
  return int64_t(T(v));
}

// Registers the five operations for one width. Stored values pass through wrap<T>, so a word keeps
// one representation per value and can be compared as a plain int64_t.
template <class T>
void bindWidth(bind::Registry& r, const char* suffix) {
  std::string s(suffix);
  r.fn("Add" + s, [](const Value& p, int64_t d) {
    auto w = wordAt(p);
    int64_t old = w.load();
    // A failed exchange reloads old, so the sum is recomputed from the current value. After
    // success old still holds the value before the add, which lets the return line rebuild the
    // stored sum. Adding as uint64_t avoids signed overflow.
    while (!w.compare_exchange_weak(old, wrap<T>(int64_t(uint64_t(old) + uint64_t(d))))) {
    }
    return wrap<T>(int64_t(uint64_t(old) + uint64_t(d)));
  });
  r.fn("Load" + s, [](const Value& p) { return wordAt(p).load(); });
  r.fn("Store" + s, [](const Value& p, int64_t v) { wordAt(p).store(wrap<T>(v)); });
  r.fn("Swap" + s, [](const Value& p, int64_t v) { return wordAt(p).exchange(wrap<T>(v)); });
  r.fn("CompareAndSwap" + s, [](const Value& p, int64_t oldV, int64_t newV) {
    // The expected value is wrapped like the stored ones; otherwise -1 passed for a uint32 word
    // would never match the 4294967295 it holds.
    int64_t expected = wrap<T>(oldV);
    return wordAt(p).compare_exchange_strong(expected, wrap<T>(newV));
  });
}

void atomicNatives(bind::Registry& r) {
  bindWidth<int32_t>(r, "Int32");
  bindWidth<int64_t>(r, "Int64");
  bindWidth<uint32_t>(r, "Uint32");
  bindWidth<uint64_t>(r, "Uint64");
  bindWidth<uint64_t>(r, "Uintptr");
  r.fn("lockWord", [](const Value& p) {
    auto w = wordAt(p);
    // A failed exchange overwrites expected with the value seen. Without the reset to 0 the next
    // try would match a held lock's 1 and appear to take it.
    int64_t expected = 0;
    while (!w.compare_exchange_weak(expected, 1)) expected = 0;
  });
  r.fn("unlockWord", [](const Value& p) { wordAt(p).store(0); });
}

void syncNatives(bind::Registry& r) {
  using bind::Target;
  r.fn("semAcquire", [](Target p, int64_t initial) { sema::acquire(p.word, initial); });
  r.fn("semRelease", [](Target p, int64_t initial) { sema::release(p.word, initial); });
  r.fn("semTryAcquire", [](Target p, int64_t initial) { return sema::tryAcquire(p.word, initial); });
  r.fn("groupAdd", [](Target p, int64_t delta) { sema::groupAdd(p.word, delta); });
  r.fn("groupWait", [](Target p) { sema::groupWait(p.word); });
  // A Mutex is its semaphore: the word a *Mutex points at is the semaphore's.
  r.fn("mutexLock", [](Target m) { sema::acquire(m.word, 1); });
  r.fn("mutexUnlock", [](Target m) { sema::release(m.word, 1); });
}

const NativeType kSyncTypes[] = {{"semaphore", sema::semaphoreType}};

}  // namespace

PackageSource syncPackage() { return embeddedPackage("sync", syncNatives, kSyncTypes); }
PackageSource atomicPackage() { return embeddedPackage("sync/atomic", atomicNatives); }

}  // namespace gointerp::stdlib
