// This file implements closures and calls that cross between compiled code, native code and C++.
#include "gointerp/vm/closure.h"

#include <typeinfo>

#include "govalue/cycle_collector.h"
#include "govalue/errors.h"
#include "govalue/methods.h"
#include "gointerp/vm/slowpath.h"

namespace gointerp::vm {

using govalue::Value;

Closure::Closure(std::shared_ptr<Runtime> rt, std::shared_ptr<const Proto> proto)
    : FuncObj(proto->signature), rt_(rt), rtAddress_(rt.get()), proto_(std::move(proto)) {
  if (!ownVtable_.load(std::memory_order_relaxed)) ownVtable_.store(vtableOf(this), std::memory_order_relaxed);
}

Closure::~Closure() {
  if (tracked_) {
    // Leave the list first: teardown may be walking it. A runtime already gone
    // no longer walks its list.
    if (std::shared_ptr<Runtime> rt = rt_.lock()) rt->closures().remove(this);
  }
  for (Upvalue& u : upvals) {
    if (u.ref) govalue::releaseObj(u.word.obj);
  }
}

void Closure::gcVisitChildren(const govalue::GcVisitor& v) const {
  for (const Upvalue& u : upvals) {
    if (u.ref) v(u.word.obj);
  }
}

void Closure::gcClearChildren() {
  for (Upvalue& u : upvals) {
    if (!u.ref) continue;
    govalue::releaseObj(std::exchange(u.word.obj, nullptr));
  }
}

Value closedInterpreterError() {
  static const Value err = govalue::errors::New("call of a script function after its interpreter was closed");
  return err;
}

std::vector<Value> Closure::call(std::span<const Value> args) const {
  std::vector<Value> results(proto_->signature->results().size());
  callInto(args, results);
  return results;
}

void Closure::callInto(std::span<const Value> args, std::span<Value> results) const {
  Goroutine* g = Goroutine::current();
  if (g && &g->runtime() == rtAddress_ && !rt_.expired()) {
    try {
      callFuncInto(*g, *this, args, results);
      return;
    } catch (GoPanic& e) {
      // The panic leaves this goroutine's bookkeeping and travels through C++ as
      // the library's panic exception; the calling frame turns it back into a panic.
      Value v = e.value();
      if (e.recorded && !g->panics.empty()) {
        v = g->panics.back().value;
        g->panics.pop_back();
      }
      throw govalue::GoPanic(std::move(v));
    }
  }
  // A foreign thread: run as a temporary goroutine, unless the interpreter is gone
  // (its functions, variables and cells may no longer be there).
  std::shared_ptr<Runtime> rt = rt_.lock();
  if (!rt) throw govalue::GoPanic(closedInterpreterError());
  govalue::ScriptThread counted;  // slots are shared while this call runs beside the program
  auto tg = std::make_shared<Goroutine>(*rt, rt->nextGoroutineId(), std::make_shared<StopToken>());
  if (!rt->attachIfOpen(tg)) throw govalue::GoPanic(closedInterpreterError());
  Goroutine* saved = Goroutine::current();
  Goroutine::setCurrent(tg.get());
  struct Restore {
    Runtime& rt;
    Goroutine& g;
    Goroutine* saved;
    ~Restore() {
      g.panics.clear();
      g.defers.clear();
      Goroutine::setCurrent(saved);
      rt.detach(g);
    }
  } restore{*rt, *tg, saved};
  try {
    callFuncInto(*tg, *this, args, results);
  } catch (GoPanic& e) {
    Value v = e.recorded && !tg->panics.empty() ? tg->panics.back().value : e.value();
    throw govalue::GoPanic(std::move(v));
  }
}

namespace {

// Native functions, and closures of another interpreter (which run on their own
// runtime, or refuse to once it is gone), go through FuncObj::call.
bool runsOnOwnStack(Goroutine& g, const govalue::FuncObj& fn) {
  return Closure::is(&fn) && static_cast<const Closure&>(fn).madeBy(g.runtime());
}

std::vector<Value> callElsewhere(const govalue::FuncObj& fn, std::span<const Value> args) {
  try {
    return fn.call(args);
  } catch (const govalue::GoPanic& p) {
    throw GoPanic(p.value());
  }
}

}  // namespace

std::vector<Value> callFunc(Goroutine& g, const govalue::FuncObj& fn, std::span<const Value> args,
                            uint8_t frameFlags) {
  if (!runsOnOwnStack(g, fn)) return callElsewhere(fn, args);
  std::vector<Value> results(fn.signature()->results().size());
  callFuncInto(g, fn, args, results, frameFlags);
  return results;
}

void callFuncInto(Goroutine& g, const govalue::FuncObj& fn, std::span<const Value> args, std::span<Value> results,
                  uint8_t frameFlags) {
  if (!runsOnOwnStack(g, fn)) {
    std::vector<Value> all = callElsewhere(fn, args);
    for (size_t i = 0; i < results.size() && i < all.size(); ++i) results[i] = std::move(all[i]);
    return;
  }
  const auto& c = static_cast<const Closure&>(fn);
  const Proto* p = c.proto();
  const Type* sig = p->signature;
  Reg* w = stackTop(g);
  if (w + p->numRegs + 1 > g.stackLimit()) stackOverflow();
  auto params = sig->params();
  for (size_t i = 0; i < params.size(); ++i) {
    w[i] = Reg{};
    if (i < args.size()) {
      args[i].toWords(params[i], &w[i].w0);
    } else {
      govalue::zeroWords(params[i], &w[i].w0);
    }
  }
  execute(g, p, const_cast<Closure*>(&c), w, frameFlags);
  auto rts = sig->results();
  for (size_t i = 0; i < rts.size(); ++i) {
    if (i < results.size()) results[i] = Value::fromWords(rts[i], &w[i].w0);
    govalue::destroyWords(rts[i], &w[i].w0);
  }
}

Value takeRegister(const Type* t, Reg& r) {
  Value v;
  if (t->kind() == govalue::Kind::Interface) {
    // The dynamic type and payload move as they are.
    if (r.w0.type) v = Value::adopt(r.w0.type, r.w1);
  } else if (t->valueWords() == 1 && !t->isBoxedValue()) {
    v = Value::adopt(t, r.w0);
  } else {
    // Two-word values and records are kept in a box of their own.
    v = Value::fromWords(t, &r.w0);
    govalue::destroyWords(t, &r.w0);
  }
  r = Reg{};
  return v;
}

std::vector<Value> takeArguments(const Type* sig, Reg* window, bool) {
  std::vector<Value> args;
  auto params = sig->params();
  args.reserve(params.size());
  for (size_t i = 0; i < params.size(); ++i) args.push_back(takeRegister(params[i], window[i]));
  return args;
}

void callFuncObjOnWindow(Goroutine&, govalue::FuncObj* fn, Reg* window) {
  govalue::Ref<govalue::FuncObj> keep(fn);
  std::vector<Value> args = takeArguments(fn->signature(), window, false);
  std::vector<Value> results;
  try {
    results = fn->call(args);
  } catch (const govalue::GoPanic& p) {
    throw GoPanic(p.value());
  }
  auto rts = fn->signature()->results();
  for (size_t i = 0; i < rts.size() && i < results.size(); ++i) {
    window[i] = Reg{};
    results[i].toWords(rts[i], &window[i].w0);
  }
}

Closure* makeClosure(Goroutine& g, const Proto& parent, uint32_t protoIndex, Closure*, Reg* base) {
  const std::shared_ptr<Proto>& p = parent.protos[protoIndex];
  auto* c = new Closure(g.runtime().shared_from_this(), p);
  c->upvals.reserve(p->captures.size());
  for (const Proto::Capture& cap : p->captures) {
    Word w = base[cap.reg].w0;
    if (cap.ref) govalue::retainObj(w.obj);
    c->upvals.push_back(Closure::Upvalue{w, cap.ref});
  }
  Closure::trackIfNeeded(g.runtime(), c);
  govalue::Ref<Closure> made(c);
  // A closure can close a cycle only through a capture that can.
  for (const Closure::Upvalue& u : c->upvals) {
    if (u.ref && u.word.obj && u.word.obj->gcTracked()) {
      govalue::gc::track(c);
      break;
    }
  }
  return made.leak();
}

void Closure::trackIfNeeded(Runtime& rt, Closure* c) {
  const Proto& p = *c->proto_;
  int8_t known = p.capturesMayHoldFunctions.load(std::memory_order_relaxed);
  if (known < 0) {
    // Worked out from the first closure's captures: variable cells and slices have their
    // static types; anything else captured (or nil) is taken as able to hold a function.
    known = 0;
    for (const Upvalue& u : c->upvals) {
      if (!u.ref) continue;
      const govalue::Object* o = u.word.obj;
      bool plain = o && (o->objKind() == govalue::ObjKind::String ||
                         (o->objKind() == govalue::ObjKind::Box &&
                          !mayHoldFunctions(static_cast<const govalue::Box*>(o)->type())) ||
                         (o->objKind() == govalue::ObjKind::Slice && static_cast<const govalue::SliceObj*>(o)->backing() &&
                          !mayHoldFunctions(static_cast<const govalue::SliceObj*>(o)->elem())));
      if (!plain) known = 1;
    }
    p.capturesMayHoldFunctions.store(known, std::memory_order_relaxed);
  }
  if (known) {
    c->tracked_ = true;
    rt.closures().add(c);
  }
}

govalue::FuncObj* functionValue(Goroutine& g, FuncSlot& slot) {
  if (!slot.current()) panicPlain("function " + slot.name + " has no body");
  std::lock_guard<std::mutex> lock(slot.valueMu);
  if (!slot.value) slot.value = govalue::Ref<govalue::FuncObj>(new Closure(g.runtime().shared_from_this(), slot.current()));
  return slot.value.get();
}

namespace {

// A method value: the method with its receiver evaluated when the value was made.
class BoundMethod final : public govalue::FuncObj {
 public:
  BoundMethod(const Type* sig, govalue::Ref<govalue::FuncObj> fn, Value recv)
      : FuncObj(sig), fn_(std::move(fn)), recv_(std::move(recv)) {}
  std::vector<Value> call(std::span<const Value> args) const override {
    std::vector<Value> all;
    all.reserve(args.size() + 1);
    all.push_back(recv_);
    all.insert(all.end(), args.begin(), args.end());
    if (Goroutine* g = Goroutine::current(); g && Closure::is(fn_.get())) return callFunc(*g, *fn_, all);
    return fn_->call(all);
  }

 private:
  govalue::Ref<govalue::FuncObj> fn_;
  Value recv_;
};

// A value method bound through a pointer: the pointee is read when the method is called.
class BoundThroughPointer final : public govalue::FuncObj {
 public:
  BoundThroughPointer(const Type* sig, govalue::Ref<govalue::FuncObj> fn, Value ptr)
      : FuncObj(sig), fn_(std::move(fn)), ptr_(std::move(ptr)) {}
  std::vector<Value> call(std::span<const Value> args) const override {
    if (ptr_.isNilLike()) panicNilDeref();
    std::vector<Value> all;
    all.reserve(args.size() + 1);
    all.push_back(ptr_.deref());
    all.insert(all.end(), args.begin(), args.end());
    if (Goroutine* g = Goroutine::current(); g && Closure::is(fn_.get())) return callFunc(*g, *fn_, all);
    return fn_->call(all);
  }

 private:
  govalue::Ref<govalue::FuncObj> fn_;
  Value ptr_;
};

}  // namespace

govalue::FuncObj* bindThroughPointer(govalue::FuncObj* fn, const Type* ptrType, const Reg& r) {
  const Type* full = fn->signature();
  auto ps = full->params();
  std::vector<const Type*> rest(ps.begin() + (ps.empty() ? 0 : 1), ps.end());
  std::vector<const Type*> results(full->results().begin(), full->results().end());
  const Type* sig = govalue::funcOf(std::move(rest), std::move(results), full->isVariadic());
  return new BoundThroughPointer(sig, govalue::Ref<govalue::FuncObj>(fn), Value::fromWords(ptrType, &r.w0));
}

govalue::FuncObj* bindReceiver(govalue::FuncObj* fn, const Type* recvType, const Reg& r) {
  if (!fn) panicNilDeref();
  const Type* full = fn->signature();
  auto ps = full->params();
  std::vector<const Type*> rest(ps.begin() + (ps.empty() ? 0 : 1), ps.end());
  std::vector<const Type*> results(full->results().begin(), full->results().end());
  const Type* sig = govalue::funcOf(std::move(rest), std::move(results), full->isVariadic());
  auto* b = new BoundMethod(sig, govalue::Ref<govalue::FuncObj>(fn), Value::fromWords(recvType, &r.w0));
  return b;
}

Stopped stackOverflowError() {
  return Stopped(Stopped::Reason::Fatal,
                 "runtime: goroutine stack exceeds 1000000000-byte limit\nfatal error: stack overflow", 2);
}

Stopped outOfMemoryError() { return Stopped(Stopped::Reason::Fatal, "fatal error: runtime: out of memory", 2); }

void stackOverflow() { throw stackOverflowError(); }

void outOfMemory() { throw outOfMemoryError(); }

}  // namespace gointerp::vm
