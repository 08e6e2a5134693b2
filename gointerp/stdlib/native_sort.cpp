// This file implements the unstable sorts of packages sort and slices on one native algorithm,
// calling compiled script functions with their arguments placed straight into registers.
#include "gointerp/stdlib/native_sort.h"

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "govalue/memory.h"
#include "gointerp/bind/values.h"
#include "gointerp/stdlib/pdqsort.h"
#include "gointerp/vm/closure.h"
#include "gointerp/vm/slowpath.h"

namespace gointerp::stdlib {

using govalue::Value;
using govalue::Word;
using vm::Reg;

namespace {

// A script function called many times from native code. Compiled closures of the
// calling goroutine's interpreter run on its register stack without allocating;
// anything else goes through FuncObj::call.
class Callee {
 public:
  explicit Callee(const govalue::FuncObj* fn) : fn_(fn) {
    if (!fn_) vm::panicNilDeref();
    g_ = vm::Goroutine::current();
    if (g_ && vm::Closure::is(fn_)) {
      const auto* c = static_cast<const vm::Closure*>(fn_);
      if (c->belongsTo(g_->runtime())) closure_ = const_cast<vm::Closure*>(c);
    }
  }
  bool direct() const { return closure_ != nullptr; }
  const vm::Proto* proto() const { return closure_->proto(); }

  // The argument registers for a direct call. The frames above the native caller come and
  // go with each call, so the window is the same for every call of the sort.
  Reg* window() {
    if (!window_) {
      Reg* w = vm::stackTop(*g_);
      // At least three argument registers: a method's receiver and two indexes.
      if (w + std::max<int>(closure_->proto()->numRegs, 3) + 1 > g_->stackLimit()) vm::stackOverflow();
      window_ = w;
    }
    return window_;
  }
  // Runs a direct call whose arguments are in window(); results are left there.
  void run(Reg* w) {
    if (checked_) return vm::executeAgain(*g_, closure_->proto(), closure_, w);
    vm::execute(*g_, closure_->proto(), closure_, w);
    checked_ = true;
  }

  std::vector<Value> call(std::span<const Value> args) const { return fn_->call(args); }

 private:
  const govalue::FuncObj* fn_;
  vm::Goroutine* g_ = nullptr;
  vm::Closure* closure_ = nullptr;
  Reg* window_ = nullptr;
  bool checked_ = false;  // a call ran: the body is linked and the window's room checked
};

// A copy of a slice element passed as a call argument. A record or array goes in a box
// that is used again while the callee keeps no reference to it: the element's contents
// are assigned to it instead of a new box being made for each call.
class ArgCopy {
 public:
  ArgCopy() = default;
  ArgCopy(const ArgCopy&) = delete;
  ArgCopy& operator=(const ArgCopy&) = delete;
  ~ArgCopy() { govalue::releaseObj(box_); }

  // Writes the argument words for a copy of src (a value of t) to dst.
  void into(const govalue::Type* t, Word* dst, const Word* src) {
    if (!t->isBoxedValue()) return govalue::copyWords(t, dst, src);
    const auto& from = *static_cast<const govalue::Box*>(src->obj);
    if (box_ && box_->unique()) {
      box_->assignFrom(from);
    } else {
      govalue::releaseObj(box_);
      box_ = govalue::Box::clone(from);
      box_->retain();
    }
    box_->retain();  // the callee's reference, released when its frame ends
    dst->obj = box_;
  }

 private:
  govalue::Box* box_ = nullptr;
};

void requireSlice(const Value& x) {
  if (x.kind() != govalue::Kind::Slice) {
    bind::panicText("reflect: call of Swapper on " + std::string(govalue::kindName(x.kind())) + " Value");
  }
}

// less(i, j) of sort.Slice and sort.SliceStable.
bool callLess(Callee& fn, int64_t i, int64_t j) {
  if (fn.direct()) {
    Reg* w = fn.window();
    w[0] = Reg{};
    w[1] = Reg{};
    w[0].w0.i = i;
    w[1].w0.i = j;
    fn.run(w);
    return w[0].w0.u != 0;
  }
  Value args[2] = {Value::Int(i), Value::Int(j)};
  return fn.call(args)[0].toBool();
}

}  // namespace

void permute(govalue::SliceObj* s, const std::vector<int64_t>& perm) {
  const govalue::Type* elem = s->elem();
  if (govalue::slotsShared()) [[unlikely]] {
    // Goroutines may write the items meanwhile: counted copies, stored back one by one.
    std::vector<Value> old;
    old.reserve(perm.size());
    for (size_t k = 0; k < perm.size(); ++k) old.push_back(Value::fromWords(elem, s->at(int64_t(k))));
    for (size_t k = 0; k < perm.size(); ++k) {
      Word tmp[2];
      old[size_t(perm[k])].toWords(elem, tmp);
      govalue::assignWords(elem, s->at(int64_t(k)), tmp);
      govalue::destroyWords(elem, tmp);
    }
    return;
  }
  if (elem->isBoxedValue()) {
    // Records and arrays keep their boxes (the slots' storage): follow each cycle of the
    // permutation, swapping contents along it.
    std::vector<bool> placed(perm.size());
    for (size_t k = 0; k < perm.size(); ++k) {
      for (size_t j = k; !placed[j];) {
        placed[j] = true;
        size_t next = size_t(perm[j]);
        if (next == k) break;
        govalue::swapValues(elem, s->at(int64_t(j)), s->at(int64_t(next)));
        j = next;
      }
    }
    return;
  }
  size_t w = s->itemWords();
  std::vector<Word> old(s->ptr(), s->ptr() + perm.size() * w);
  for (size_t k = 0; k < perm.size(); ++k) {
    std::copy_n(old.data() + size_t(perm[k]) * w, w, s->at(int64_t(k)));
  }
}

void sortSliceLess(const Value& x, const Value& less) {
  requireSlice(x);
  if (!x.object()) return;
  struct Data {
    govalue::SliceObj* s;
    const govalue::Type* elem;
    Callee fn;
    bool less(int64_t i, int64_t j) { return callLess(fn, i, j); }
    void swap(int64_t i, int64_t j) { govalue::swapValues(elem, s->at(i), s->at(j)); }
  } data{x.sliceObj(), x.sliceObj()->elem(), Callee(static_cast<govalue::FuncObj*>(less.object()))};
  pdq::sort(data, x.sliceObj()->len());
}

void sortSliceStable(const Value& x, const Value& less) {
  requireSlice(x);
  if (!x.object()) return;
  govalue::SliceObj* s = x.sliceObj();
  Callee fn(static_cast<govalue::FuncObj*>(less.object()));
  std::vector<int64_t> perm(size_t(s->len()));
  std::iota(perm.begin(), perm.end(), 0);
  // A stable order is unique, so any stable algorithm gives Go's result. Elements stay in
  // place while less runs, so less(i, j) compares the originals.
  std::stable_sort(perm.begin(), perm.end(), [&](int64_t i, int64_t j) { return callLess(fn, i, j); });
  permute(s, perm);
}

void sortSliceCmp(const Value& x, const Value& cmp) {
  if (!x.object()) return;
  struct Data {
    govalue::SliceObj* s;
    const govalue::Type* elem;
    Callee fn;
    ArgCopy first, second;
    bool less(int64_t i, int64_t j) {
      if (fn.direct()) {
        Reg* w = fn.window();
        w[0] = Reg{};
        w[1] = Reg{};
        // Arguments are copies, as a call passes them (records included).
        first.into(elem, &w[0].w0, s->at(i));
        second.into(elem, &w[1].w0, s->at(j));
        fn.run(w);
        return w[0].w0.i < 0;
      }
      Value args[2] = {Value::fromWords(elem, s->at(i)), Value::fromWords(elem, s->at(j))};
      return fn.call(args)[0].toInt() < 0;
    }
    void swap(int64_t i, int64_t j) { govalue::swapValues(elem, s->at(i), s->at(j)); }
  } data{x.sliceObj(), x.type()->underlying()->elem(), Callee(static_cast<govalue::FuncObj*>(cmp.object())), {}, {}};
  pdq::sort(data, x.sliceObj()->len());
}

namespace {

// One method of data's dynamic type, called with its receiver and integer arguments.
class MethodCall {
 public:
  MethodCall(const Value& data, const char* name) : data_(data), callee_(method(data, name)->impl.get()) {
    const govalue::Method* m = method(data, name);
    // A value method of a pointer's element gets a copy of the pointee, read at each call.
    viaPointer_ = data.type()->kind() == govalue::Kind::Pointer && !m->pointerReceiver;
    recvType_ = viaPointer_ ? data.type()->elem() : data.type();
    shareBox_ = callee_.direct() && recvType_->isBoxedValue() && callee_.proto()->readOnlyReceiver;
    name_ = name;
  }

  // Calls the method with (i, j); the result word (a bool for Less).
  uint64_t call(int64_t i, int64_t j) {
    if (callee_.direct()) {
      Reg* w = callee_.window();
      w[0] = Reg{};
      w[1] = Reg{};
      w[2] = Reg{};
      govalue::Object* p = data_.object();
      if (viaPointer_ && !p) nilReceiver();
      if (shareBox_) {
        // The method never changes its record receiver: it may share the box
        // (a pointer to a record is the record's box).
        govalue::retainObj(p);
        w[0].w0.obj = p;
      } else if (viaPointer_) {
        Word box{};
        box.obj = p;
        govalue::copyWords(recvType_, &w[0].w0, recvType_->isBoxedValue() ? &box : govalue::pointerTarget(p));
      } else {
        data_.toWords(recvType_, &w[0].w0);
      }
      w[1].w0.i = i;
      w[2].w0.i = j;
      callee_.run(w);
      return w[0].w0.u;
    }
    if (viaPointer_ && data_.isNilLike()) nilReceiver();
    Value args[3] = {viaPointer_ ? data_.deref() : data_, Value::Int(i), Value::Int(j)};
    std::vector<Value> r = callee_.call(args);
    return r.empty() ? 0 : r[0].word().u;
  }

 private:
  static const govalue::Method* method(const Value& data, const char* name) {
    const govalue::Method* m = data.type() ? data.type()->findMethod(name) : nullptr;
    if (!m || !m->impl) vm::panicNilDeref();
    return m;
  }

  [[noreturn]] void nilReceiver() const {
    vm::panicPlain("value method " + recvType_->string() + "." + name_ + " called using nil *" + recvType_->name() +
                   " pointer");
  }

  const Value& data_;
  const char* name_ = "";
  Callee callee_;
  bool viaPointer_ = false;
  bool shareBox_ = false;
  const govalue::Type* recvType_ = nullptr;
};

}  // namespace

void sortInterface(const Value& data) {
  if (data.isNil()) vm::panicNilDeref();
  MethodCall lenCall(data, "Len");
  MethodCall lessCall(data, "Less");
  MethodCall swapCall(data, "Swap");
  // Len takes no arguments: the extra registers are ignored by the callee.
  int64_t n = int64_t(lenCall.call(0, 0));
  if (n <= 1) return;
  struct Data {
    MethodCall& lessCall;
    MethodCall& swapCall;
    bool less(int64_t i, int64_t j) { return lessCall.call(i, j) != 0; }
    void swap(int64_t i, int64_t j) { swapCall.call(i, j); }
  } d{lessCall, swapCall};
  pdq::sort(d, n);
}

}  // namespace gointerp::stdlib
