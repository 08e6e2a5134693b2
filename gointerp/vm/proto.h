// Compiled functions: registers, instructions, and the per-function tables the VM reads.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "govalue/memory.h"
#include "govalue/type.h"
#include "gointerp/vm/opcodes.h"

namespace gointerp::vm {

using govalue::Type;
using govalue::Word;

// One register: two words, so that an interface or a complex128 fits.
struct Reg {
  Word w0;
  Word w1;
};
static_assert(sizeof(Reg) == 16);

struct Instr {
  const void* handler = nullptr;  // set when the function is linked
  Op op = Op::Nop;
  uint16_t a = 0, b = 0, c = 0;

  int32_t sbx() const { return int32_t(uint32_t(b) | (uint32_t(c) << 16)); }
  uint32_t bx() const { return uint32_t(b) | (uint32_t(c) << 16); }
  int16_t sc() const { return int16_t(c); }
};
static_assert(sizeof(Instr) == 16);

class Goroutine;
struct Proto;

// A native function on the fast path: arguments are the registers of the
// window in the static types of its signature; it writes its results to
// window[0...]. It takes over the arguments (and must release references it
// does not keep) and may throw GoPanic.
using NativeFn = void (*)(Goroutine& g, Reg* window, const void* data);

struct Native {
  NativeFn fn = nullptr;
  const void* data = nullptr;
  std::string name;
  std::shared_ptr<const void> owner;  // keeps data alive
};

// A call site of an interface method, with a small cache keyed by the dynamic type.
struct MethodSite {
  std::string name;
  std::string pkgPath;  // for unexported method names
  struct Entry {
    const Type* type;
    const govalue::Method* method;
    // What a call needs, worked out when the entry was made; valid while method->impl is still impl.
    const govalue::FuncObj* impl = nullptr;
    const Proto* proto = nullptr;  // the compiled body, when impl is one
    bool movesPayload = false;     // the receiver is the interface's payload word as it is
    const Proto* leafBody = nullptr;  // proto, when it is a leaf that takes the payload as it is
  };
  static constexpr int kWays = 4;
  mutable std::atomic<const Entry*> cache{nullptr};  // the most recent hit
  mutable std::atomic<const Entry*> ways[kWays] = {};
  mutable std::atomic<unsigned> nextWay{0};
  mutable std::mutex entriesMu;
  mutable std::deque<Entry> entries;  // one per dynamic type seen; owns what the cache points at

  MethodSite() = default;
  MethodSite(std::string n, std::string p) : name(std::move(n)), pkgPath(std::move(p)) {}
  MethodSite(MethodSite&& o) noexcept : name(std::move(o.name)), pkgPath(std::move(o.pkgPath)) {}
};

// One case of a select statement.
struct SelectCase {
  enum class Dir : uint8_t { Send, Recv };
  Dir dir = Dir::Recv;
  uint16_t chan = 0;   // register holding the channel
  uint16_t value = 0xFFFF;  // send: the value; receive: destination (0xFFFF: discard)
  uint16_t ok = 0xFFFF;  // receive: where to put the ok flag (0xFFFF: none)
  const Type* elem = nullptr;  // element type of the channel
};

struct SelectTable {
  std::vector<SelectCase> cases;
  bool hasDefault = false;
};

// Registers of a frame that hold counted references, released when the frame ends.
struct CleanupList {
  std::vector<uint16_t> refs;    // one-word references (or null)
  std::vector<uint16_t> ifaces;  // interfaces
};

struct Proto;

// A package-level function: calls go through the slot so that a later
// declaration of the same name (in a notebook) replaces the body for every caller.
struct FuncSlot {
  std::string name;
  std::atomic<const Proto*> proto{nullptr};
  std::vector<std::shared_ptr<const Proto>> versions;  // every body the slot held; running frames may use old ones
  // A body replaced an earlier one: code that inlined the first body calls through the slot instead.
  std::atomic<bool> redeclared{false};
  void set(std::shared_ptr<const Proto> p) {
    if (!versions.empty()) redeclared.store(true, std::memory_order_release);
    proto.store(p.get(), std::memory_order_release);
    versions.push_back(std::move(p));
    std::lock_guard<std::mutex> lock(valueMu);
    value = nullptr;
  }
  std::shared_ptr<const Proto> current() const { return versions.empty() ? nullptr : versions.back(); }
  govalue::Ref<govalue::FuncObj> value;  // the function as a value, made on first use
  std::mutex valueMu;
};

struct Proto {
  std::string name;             // "main.fib", "main.main.func1"
  const Type* signature = nullptr;  // func type, receiver first for methods
  uint16_t numParams = 0;       // registers 0..numParams-1 hold the arguments
  uint16_t numResults = 0;
  uint16_t numRegs = 0;         // frame size in registers
  std::vector<Instr> code;
  std::vector<uint32_t> lines;  // source line per instruction (may be empty)
  std::string file;             // the source file's name (empty when not known)
  std::vector<Reg> consts;      // raw constant words; references are held by constRefs
  std::vector<govalue::Ref<govalue::Object>> constRefs;
  std::vector<const Type*> types;
  std::vector<FuncSlot*> funcs;              // Call / FuncRef targets
  std::vector<std::shared_ptr<Proto>> protos;  // Closure prototypes
  struct Capture {
    uint16_t reg;  // register of the enclosing frame
    bool ref;      // holds a reference (a variable cell, a string, a function...)
  };
  std::vector<Capture> captures;  // for a closure body: what it captures, in upvalue order
  // Whether its closures must be listed for teardown (-1: not known yet; see ClosureRegistry).
  mutable std::atomic<int8_t> capturesMayHoldFunctions{-1};
  std::vector<Native> natives;
  std::vector<std::unique_ptr<MethodSite>> methodSites;  // one allocation each: sites do not move
  std::vector<SelectTable> selects;
  CleanupList cleanup;
  bool hasCleanup = true;  // cleanup lists are not empty (set when linked)
  // A method whose record receiver is never changed: callers may share the receiver's box.
  bool readOnlyReceiver = false;
  // Its record receiver (register 0) is borrowed: the frame does not release it. A caller
  // that lends it (CallB) keeps it; any other entry hands its reference to Frame::owned.
  bool borrowsReceiver = false;
  // A small body that calls nothing, holds no references (but a borrowed receiver) and
  // defers nothing: the dispatch loop runs it without a frame of its own (set when linked).
  bool leaf = false;
  // A leaf that may read a register before writing it: its registers start out zero.
  bool leafClears = true;
  // Where a frame resumes after one of its deferred calls recovered a panic:
  // code there runs the remaining deferred calls and returns the result variables.
  int32_t recoverPC = -1;

  // Its number among the functions runtime.Callers has reported (0: none yet).
  mutable std::atomic<uint32_t> pcTableId{0};

  // Fills in handler addresses and derived flags; done once, before the first run.
  void link() const;

 private:
  mutable std::once_flag linked_;
};

}  // namespace gointerp::vm
