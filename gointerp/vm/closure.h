// Script function values (closures) and the entry points that run compiled code.
#pragma once

#include <atomic>
#include <memory>
#include <typeinfo>
#include <span>
#include <vector>

#include "govalue/func.h"
#include "govalue/value.h"
#include "gointerp/vm/proto.h"
#include "gointerp/vm/runtime.h"

namespace gointerp::vm {

// A compiled function with its captured variables. It may be called from any
// thread (as a temporary goroutine). It refers to its runtime weakly: closures
// kept by interned types (methods) or caught in reference cycles must not keep
// a whole interpreter alive; a call after the interpreter is gone panics.
class Closure final : public govalue::FuncObj {
 public:
  Closure(std::shared_ptr<Runtime> rt, std::shared_ptr<const Proto> proto);
  ~Closure() override;

  const Proto* proto() const { return proto_.get(); }
  const std::shared_ptr<const Proto>& sharedProto() const { return proto_; }

  // Captured words: references (cells, strings, functions...) are retained.
  struct Upvalue {
    Word word;
    bool ref;
  };
  std::vector<Upvalue> upvals;

  std::vector<govalue::Value> call(std::span<const govalue::Value> args) const override;
  void callInto(std::span<const govalue::Value> args, std::span<govalue::Value> results) const override;

  uint32_t* gcIndexSlot() override { return &gcIndex_; }
  void gcVisitChildren(const govalue::GcVisitor& v) const override;
  void gcClearChildren() override;

  // Every call asks this, so it compares the object's vtable pointer (the same
  // for all objects of this final class) instead of walking type information.
  // Whether the closure was made by rt (and rt still lives): its body may run on rt's goroutines.
  bool belongsTo(const Runtime& rt) const { return rtAddress_ == &rt && !rt_.expired(); }
  // belongsTo for a live rt (the caller runs on one of its goroutines), in one compare:
  // runtimes are made by make_shared, so the closure's weak reference keeps the storage
  // of its own and no other runtime can have its address.
  bool madeBy(const Runtime& rt) const { return rtAddress_ == &rt; }

  // Lists c with its runtime when its captures may close a reference cycle.
  static void trackIfNeeded(Runtime& rt, Closure* c);

  static bool is(const govalue::FuncObj* f) {
    return vtableOf(f) == ownVtable_.load(std::memory_order_relaxed);
  }

 private:
  static const void* vtableOf(const govalue::FuncObj* f) { return *reinterpret_cast<const void* const*>(f); }
  // Set by the first constructor; until then no object can be a Closure.
  static inline std::atomic<const void*> ownVtable_{nullptr};

  friend class ClosureRegistry;
  Closure* prev_ = nullptr;  // the runtime's ClosureRegistry list, when tracked_
  Closure* next_ = nullptr;
  bool tracked_ = false;
  uint32_t gcIndex_ = 0;

  std::weak_ptr<Runtime> rt_;
  const Runtime* rtAddress_;  // for telling whether the calling goroutine is ours
  std::shared_ptr<const Proto> proto_;
};

// The panic value of a call from outside that comes after the interpreter was closed.
govalue::Value closedInterpreterError();

// Runs proto (with closure c, may be null) on g with its frame at window,
// where the arguments already are; results are left in window[0...].
void execute(Goroutine& g, const Proto* proto, Closure* c, Reg* window, uint8_t frameFlags = 0);
// As execute, for a call that repeats one execute made from the same native code with the
// same proto and window (a sort's comparisons): proto is linked and the stacks were checked.
// A leaf body runs without a frame.
void executeAgain(Goroutine& g, const Proto* proto, Closure* c, Reg* window);

// Calls any function value on g with argument values; returns the results.
std::vector<govalue::Value> callFunc(Goroutine& g, const govalue::FuncObj& fn, std::span<const govalue::Value> args,
                                     uint8_t frameFlags = 0);
// callFunc writing the first results.size() results into `results`.
void callFuncInto(Goroutine& g, const govalue::FuncObj& fn, std::span<const govalue::Value> args,
                  std::span<govalue::Value> results, uint8_t frameFlags = 0);

// The first free register above the running frame (where nested calls put their frames).
Reg* stackTop(Goroutine& g);

// Frame clean-up: releases the references a frame's registers hold.
void releaseFrameRegisters(const Proto* p, Reg* base);

}  // namespace gointerp::vm
