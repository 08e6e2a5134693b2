// This file implements packages math/cmplx (over Go-exact natives), runtime and runtime/debug.
#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <tuple>

#include "gointerp/bind/values.h"
#include "gointerp/stdlib/gocmplx_functions.h"
#include "gointerp/stdlib/packages_list.h"
#include "govalue/cycle_collector.h"
#include "gointerp/vm/callers.h"
#include "gointerp/vm/errors.h"
#include "gointerp/vm/runtime.h"
#include "gointerp/vm/slowpath.h"

namespace gointerp::stdlib {

namespace {

// Supplies the natives of math/cmplx, runtime and runtime/debug. The complex functions mostly go
// straight to gocmplx, while the runtime ones act on goroutines, process memory and program
// counters. The GC native updates two process-wide atomics, which memCounters reports along with
// the allocator's and the collector's figures. Natives that look up the current goroutine have a
// fallback for when there is none.
void cmplxNatives(bind::Registry& r) {
  namespace gc = gocmplx;
  r.fn("Abs", gc::abs);
  r.fn("Phase", gc::phase);
  r.fn("Polar", [](gc::Complex x) {
    auto [m, p] = gc::polar(x);
    return std::tuple<double, double>{m, p};
  });
  r.fn("Rect", gc::rect);
  r.fn("Conj", gc::conj);
  r.fn("Sqrt", gc::sqrt);
  r.fn("Exp", gc::exp);
  r.fn("Log", gc::log);
  r.fn("Log10", gc::log10);
  r.fn("Pow", [](gc::Complex x, gc::Complex y) {
    // Asked before the power is computed, so such arguments raise a panic and yield no result.
    if (gc::powReachesPanic(x, y)) bind::panicText("not reached");
    return gc::pow(x, y);
  });
  r.fn("Sin", gc::sin);
  r.fn("Cos", gc::cos);
  r.fn("Tan", gc::tan);
  r.fn("Cot", gc::cot);
  r.fn("Sinh", gc::sinh);
  r.fn("Cosh", gc::cosh);
  r.fn("Tanh", gc::tanh);
  r.fn("Asin", gc::asin);
  r.fn("Acos", gc::acos);
  r.fn("Atan", gc::atan);
  r.fn("Asinh", gc::asinh);
  r.fn("Acosh", gc::acosh);
  r.fn("Atanh", gc::atanh);
  r.fn("Inf", gc::inf);
  r.fn("NaN", gc::nan);
  r.fn("IsInf", gc::isInf);
  r.fn("IsNaN", gc::isNaN);
}

// Collections runtime.GC asked for, and when the last one ran (Unix nanoseconds).
std::atomic<uint32_t> gForcedCollections{0};
// Stays 0 until the GC native has run once.
std::atomic<uint64_t> gLastCollection{0};

// A Go program can't recover from a fatal error, so this throws Stopped and does not raise a panic
// through bind::panicText.
[[noreturn]] void fatal(std::string text) {
  throw vm::Stopped(vm::Stopped::Reason::Fatal, "fatal error: " + text, 2);
}

void setFinalizer(const govalue::Value& obj, const govalue::Value& finalizer) {
  // This test comes first because the later messages call obj.type()->string().
  if (!obj.type()) fatal("runtime.SetFinalizer: first argument is nil");
  if (obj.kind() != govalue::Kind::Pointer) {
    fatal("runtime.SetFinalizer: first argument is " + obj.type()->string() + ", not pointer");
  }
  if (!finalizer.type()) return;  // clears a finalizer
  const govalue::Type* f = finalizer.type();
  if (f->kind() != govalue::Kind::Func) {
    fatal("runtime.SetFinalizer: second argument is " + f->string() + ", not a function");
  }
  if (f->params().size() != 1 || f->isVariadic()) {
    fatal("runtime.SetFinalizer: cannot pass " + obj.type()->string() + " to finalizer " + f->string());
  }
}

void runtimeNatives(bind::Registry& r) {
  r.fn("Gosched", [] { std::this_thread::yield(); });
  r.fn("Goexit", [] { vm::goexit(); });
  // hardware_concurrency may return 0 when the count is unknown, so the result is held to at least
  // 1.
  r.fn("NumCPU", [] { return int64_t(std::max(1u, std::thread::hardware_concurrency())); });
  r.fn("NumGoroutine", [] {
    vm::Goroutine* g = vm::Goroutine::current();
    return int64_t(g ? g->runtime().aliveCount() : 1);
  });
  r.fn("goroot", [] {
    const char* root = std::getenv("GOROOT");
    // getenv returns null for an unset variable, and a std::string can't be built from null.
    return std::string(root ? root : "");
  });
  r.fn("Breakpoint", [] {
    throw vm::Stopped(vm::Stopped::Reason::Fatal, "SIGTRAP: trace trap", 2);
  });
  r.fn("setFinalizer", setFinalizer);
  r.fn("setAssertionErrorMaker", [](const govalue::Value& maker) {
    if (vm::Goroutine* g = vm::Goroutine::current()) {
      g->runtime().setAssertionErrorMaker(govalue::Ref<govalue::FuncObj>(static_cast<govalue::FuncObj*>(maker.object())));
    }
  });
  r.fn("GC", [] {
    // The count and the time are updated after the collection, so they describe finished runs
    // only.
    vm::collectCyclesNow();
    gForcedCollections.fetch_add(1, std::memory_order_relaxed);
    auto now = std::chrono::system_clock::now().time_since_epoch();
    gLastCollection.store(uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
  });
  r.fn("memCounters", [] {
    struct mallinfo2 m = mallinfo2();
    govalue::gc::Stats gc = govalue::gc::stats();
    // glibc counts blocks it maps directly in hblkhd, apart from arena and uordblks, so hblkhd is
    // added both here and to the bytes in use.
    uint64_t sys = uint64_t(m.arena + m.hblkhd);
    // The order is what the caller relies on: bytes in use, bytes free, bytes from the system, the
    // three collector figures, then the forced collections and the time of the last one.
    return std::tuple<uint64_t, uint64_t, uint64_t, uint64_t, uint64_t, uint64_t, uint64_t, uint64_t>{
        uint64_t(m.uordblks + m.hblkhd), uint64_t(m.fordblks), sys, uint64_t(gc.tracked), uint64_t(gc.freed),
        uint64_t(gc.collections), gForcedCollections.load(), gLastCollection.load()};
  });
  r.fn("callers", [](int64_t skip, const govalue::Value& pcs) {
    vm::Goroutine* g = vm::Goroutine::current();
    // A negative skip would turn into a huge size_t below, so it returns 0 like an empty pcs.
    if (!g || skip < 0 || pcs.len() == 0) return int64_t(0);
    std::vector<uint64_t> found = vm::callerPCs(*g, size_t(skip), size_t(pcs.len()));
    // Fills the caller's slice in place; the returned count tells how many entries were written.
    for (size_t i = 0; i < found.size(); ++i) bind::setElement(pcs, int64_t(i), govalue::Value::Uintptr(found[i]));
    return int64_t(found.size());
  });
  r.fn("funcInfo", [](uint64_t pc) {
    std::optional<vm::PCInfo> info = vm::lookupPC(pc);
    // The last field tells an unknown pc from a found one, so the caller need not judge by empty
    // names.
    if (!info) return std::tuple<std::string, std::string, int64_t, uint64_t, bool>{"", "", 0, 0, false};
    return std::tuple<std::string, std::string, int64_t, uint64_t, bool>{info->function, info->file, info->line,
                                                                         info->entry, true};
  });
  r.fn("traceback", [](int64_t skip) {
    vm::Goroutine* g = vm::Goroutine::current();
    // A negative skip counts as 0, since the cast to size_t would make it huge.
    return g ? vm::traceback(*g, size_t(std::max<int64_t>(skip, 0))) : std::string();
  });
}

}  // namespace

PackageSource cmplxPackage() { return embeddedPackage("math/cmplx", cmplxNatives); }
PackageSource runtimePackage() { return embeddedPackage("runtime", runtimeNatives); }
PackageSource runtimeDebugPackage() {
  return embeddedPackage("runtime/debug", [](bind::Registry& r) {
    // The argument 0 asks glibc to keep no spare room at the top of the heap.
    r.fn("returnFreeMemory", [] { malloc_trim(0); });
    r.fn("writeFD", [](uint64_t fd, std::string_view b) {
      while (!b.empty()) {
        // write may take only part of the data: if 4 of 10 bytes go out, the loop tries again with
        // the other 6. An interrupted call is repeated with nothing removed; any other failure
        // ends the loop, and the caller is not told.
        ssize_t n = ::write(int(fd), b.data(), b.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        b.remove_prefix(size_t(n));
      }
    });
  });
}

}  // namespace gointerp::stdlib
