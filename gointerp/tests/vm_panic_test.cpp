// Tests of run-time errors, defer, panic and recover in the VM.
#include <gtest/gtest.h>

#include "gointerp/tests/vm_harness.h"
#include "govalue/methods.h"
#include "gointerp/vm/channel.h"

namespace gointerp::vm::testing {
namespace {

// Hand-assembles small bytecode functions with FunctionBuilder, runs them on a Vm and checks how
// run-time errors, panics, defers and recover come out. Each function takes registers from the
// builder, emits instructions and becomes runnable through finish; vm.run then hands back an
// outcome with the panic text or the results. The first test goes through a table of single
// failing instructions. The later ones join a deferred closure to its parent through child and let
// the two share cells by capture. A function that is to survive a panic marks a recover point,
// runs its defers there and only then loads its results from the cells.
const Type* sliceOfInt() { return govalue::sliceOf(Int()); }

// body emits only the instructions under test, since the test creates main.main and appends the
// Ret. want is the message alone; the goroutine trace after it is checked separately.
struct ErrorCase {
  const char* name;
  std::function<void(FunctionBuilder&)> body;
  const char* want;
};

TEST(VmPanic, RunTimeErrorsUseGoTexts) {
  const ErrorCase cases[] = {
      {"slice index",
       [](FunctionBuilder& b) {
         uint16_t s = b.newReg(RK::Ref), n = b.newReg(), v = b.newReg();
         b.emitBx(Op::LoadInt, n, 3);
         // MakeSlice reads the length from n and the capacity from the register after it. That
         // register is v, which is free for this use until SlGetW writes its result there.
         b.emitBx(Op::LoadInt, n + 1, 3);
         b.emit(Op::MakeSlice, s, n, b.type(sliceOfInt()));
         // Reuses n for the index, so this has to follow MakeSlice, which needed n to be 3.
         b.emitBx(Op::LoadInt, n, 5);
         b.emit(Op::SlGetW, v, s, n);
       },
       "panic: runtime error: index out of range [5] with length 3"},
      {"negative index into nil slice",
       [](FunctionBuilder& b) {
         // s is never written and so stands for a nil slice of length 0. The nil map and nil
         // pointer cases below rely on unwritten registers in the same way.
         uint16_t s = b.newReg(RK::Ref), i = b.newReg(), v = b.newReg();
         b.emitBx(Op::LoadInt, i, -1);
         b.emit(Op::SlSetW, s, i, v);
       },
       "panic: runtime error: index out of range [-1] with length 0"},
      {"string index",
       [](FunctionBuilder& b) {
         uint16_t s = b.newReg(RK::Ref), i = b.newReg(), v = b.newReg();
         b.emitBx(Op::LoadKRef, s, b.constString("abc"));
         // The valid indices of "abc" are 0 to 2, so 3 is the first one that fails.
         b.emitBx(Op::LoadInt, i, 3);
         b.emit(Op::IndexS, v, s, i);
       },
       "panic: runtime error: index out of range [3] with length 3"},
      {"reslice beyond capacity",
       [](FunctionBuilder& b) {
         uint16_t s = b.newReg(RK::Ref), n = b.newReg(), n2 = b.newReg(), d = b.newReg(RK::Ref);
         b.emitBx(Op::LoadInt, n, 2);
         b.emitBx(Op::LoadInt, n2, 4);
         b.emit(Op::MakeSlice, s, n, b.type(sliceOfInt()));  // len 2, cap 4
         // n2 was the capacity for MakeSlice and now becomes the upper bound. Go limits a reslice
         // by capacity and not by length: s[:4] would pass although the length is 2, while 5 is
         // one too many.
         b.emitBx(Op::LoadInt, n2, 5);
         b.emitX(Op::Reslice, d, s, n, b.type(sliceOfInt()), 0, 2);  // s[:n2]
         (void)n2;
       },
       "panic: runtime error: slice bounds out of range [:5] with capacity 4"},
      {"string slice inverted",
       [](FunctionBuilder& b) {
         uint16_t s = b.newReg(RK::Ref), lo = b.newReg(), hi = b.newReg(), d = b.newReg(RK::Ref);
         b.emitBx(Op::LoadKRef, s, b.constString("hello"));
         b.emitBx(Op::LoadInt, lo, 3);
         b.emitBx(Op::LoadInt, hi, 2);
         // SliceS is given lo and finds hi in the next register, so the two must be allocated side
         // by side. Both bounds fit the five bytes of "hello"; only their order, 3 before 2, is at
         // fault.
         b.emit(Op::SliceS, d, s, lo);
       },
       "panic: runtime error: slice bounds out of range [3:2]"},
      {"nil map write",
       [](FunctionBuilder& b) {
         uint16_t m = b.newReg(RK::Ref), k = b.newReg(RK::Ref), v = b.newReg();
         b.emit(Op::MapSet, m, k, v);
       },
       "panic: assignment to entry in nil map"},
      {"nil pointer load",
       [](FunctionBuilder& b) {
         uint16_t p = b.newReg(RK::Ref), v = b.newReg();
         b.emit(Op::LoadW, v, p);
       },
       "panic: runtime error: invalid memory address or nil pointer dereference"},
      {"failed type assertion",
       [](FunctionBuilder& b) {
         uint16_t s = b.newReg(RK::Ref), i = b.newReg(RK::Iface), v = b.newReg();
         b.emitBx(Op::LoadKRef, s, b.constString("x"));
         // Gives the interface the dynamic type string, which the failed assertion has to name
         // beside the wanted int.
         b.emit(Op::ToIface, i, s, b.type(Str()));
         b.emit(Op::Assert, v, i, b.type(Int()));
       },
       "panic: interface conversion: interface {} is string, not int"},
      {"negative shift",
       [](FunctionBuilder& b) {
         uint16_t n = b.newReg();
         b.emitBx(Op::LoadInt, n, -1);
         b.emit(Op::CheckShift, n);
       },
       "panic: runtime error: negative shift amount"},
      {"makeslice len",
       [](FunctionBuilder& b) {
         uint16_t s = b.newReg(RK::Ref), n = b.newReg();
         // Reserves the register after n, which MakeSlice reads as the capacity.
         b.newReg();
         b.emitBx(Op::LoadInt, n, -1);
         b.emit(Op::MakeSlice, s, n, b.type(sliceOfInt()));
       },
       "panic: runtime error: makeslice: len out of range"},
      {"close of nil channel",
       [](FunctionBuilder& b) { b.emit(Op::Close, b.newReg(RK::Ref)); },
       "panic: close of nil channel"},
      {"send on closed channel",
       [](FunctionBuilder& b) {
         uint16_t c = b.newReg(RK::Ref), v = b.newReg();
         b.emit(Op::MakeChan, c, b.type(govalue::chanOf(govalue::ChanDir::Both, Int())), 0xFFFF);
         b.emit(Op::Close, c);
         b.emit(Op::Send, c, v);
       },
       "panic: send on closed channel"},
      {"panic with a string",
       [](FunctionBuilder& b) {
         uint16_t s = b.newReg(RK::Ref), i = b.newReg(RK::Iface);
         b.emitBx(Op::LoadKRef, s, b.constString("boom"));
         b.emit(Op::ToIface, i, s, b.type(Str()));
         b.emit(Op::Panic, i);
       },
       "panic: boom"},
      {"panic with nil",
       [](FunctionBuilder& b) { b.emit(Op::Panic, b.newReg(RK::Iface)); },
       "panic: panic called with nil argument"},
  };
  // One Vm runs all the cases, so they also show that it can run again after a panic.
  Vm vm;
  for (const ErrorCase& c : cases) {
    FunctionBuilder b("main.main", sig({}, {}));
    c.body(b);
    // Reached only if the body does not panic; the run then ends normally and the comparison with
    // want fails.
    b.emit(Op::Ret, 0, 0);
    RunOutcome r = vm.run(b.finish(0));
    EXPECT_EQ(panicOf(r), c.want) << c.name;
    EXPECT_NE(r.panicText.find("\n\ngoroutine "), std::string::npos) << c.name;
  }
}

// A native function value that appends its int argument to a log.
govalue::Ref<govalue::FuncObj> recorder(std::vector<int64_t>& log) {
  // The function holds log by reference, so the vector must outlive its last call.
  return govalue::Ref<govalue::FuncObj>(new govalue::NativeFunc(sig({Int()}, {}), [&log](std::span<const Value> a) {
    log.push_back(a[0].toInt());
    return std::vector<Value>{};
  }));
}

TEST(VmPanic, DeferredCallsRunLastInFirstOutWithArgumentsFixedAtDefer) {
  std::vector<int64_t> log;
  auto rec = recorder(log);
  FunctionBuilder b("main.main", sig({}, {}));
  uint16_t fn = b.newReg(RK::Ref), w = b.newWindow(1);
  Reg k{};
  k.w0.obj = rec.get();
  // The recorder is held by the test; load it as a raw reference constant.
  b.emitBx(Op::LoadKRef, fn, b.constWords(k));
  for (int i = 1; i <= 3; ++i) {
    b.emitBx(Op::LoadInt, w, i);
    // Defer has to take the argument out of w now, because the next round and the 9 below
    // overwrite that register. Were it read only when the defers run, the log would hold four
    // nines.
    b.emit(Op::Defer, w, fn);
  }
  b.emitBx(Op::LoadInt, w, 9);
  b.emit(Op::CallV, w, fn);
  // The direct call has logged 9 by now; the deferred ones follow newest first, adding 3, 2 and 1.
  b.emit(Op::RunDefers);
  b.emit(Op::Ret, 0, 0);
  Vm vm;
  RunOutcome r = vm.run(b.finish(0));
  ASSERT_FALSE(r.panicked) << r.panicText;
  EXPECT_EQ(log, (std::vector<int64_t>{9, 3, 2, 1}));
}

// func f() (r int) { defer func() { v := recover(); if v != nil { r = 7 } }(); panic("boom") }
// With the recovered value published through a second cell.
TEST(VmPanic, RecoverInDeferredClosureStopsPanicAndSetsNamedResult) {
  FunctionBuilder d("main.f.func1", sig({}, {}));
  uint16_t rc = d.newReg(RK::Ref), seen = d.newReg(RK::Ref), v = d.newReg(RK::Iface), seven = d.newReg();
  auto skip = d.newLabel();
  d.emit(Op::Upval, rc, 0);
  d.emit(Op::Upval, seen, 1);
  d.emit(Op::Recover, v);
  d.emit(Op::StoreI, seen, v);
  // seven first serves as the test v != nil: a nil interface has no type, so the jump then skips
  // the store. Otherwise the register is reused for the number 7.
  d.emit(Op::TypeOf, seven, v);
  d.jump(Op::JmpIfNot, seven, skip);
  d.emitBx(Op::LoadInt, seven, 7);
  d.emit(Op::StoreW, rc, seven);
  d.bind(skip);
  d.emit(Op::Ret, 0, 0);
  // Captures name registers of the parent: 0 and 1 are r and seen2, the first two that main.f
  // allocates. Allocating another register before them would make the closure write to the wrong
  // place.
  d.setCaptures({Proto::Capture{0, true}, Proto::Capture{1, true}});
  auto deferred = d.finish(0);

  FunctionBuilder b("main.f", sig({}, {Int(), Any()}));
  uint16_t r = b.newReg(RK::Ref), seen2 = b.newReg(RK::Ref), fn = b.newReg(RK::Ref), s = b.newReg(RK::Ref);
  uint16_t i = b.newReg(RK::Iface), out = b.newWindow(2);
  b.emit(Op::NewCell, r, b.type(Int()));
  b.emit(Op::NewCell, seen2, b.type(Any()));
  b.emitBx(Op::Closure, fn, b.child(deferred));
  b.emit(Op::Defer, out, fn);
  b.emitBx(Op::LoadKRef, s, b.constString("boom"));
  b.emit(Op::ToIface, i, s, b.type(Str()));
  b.emit(Op::Panic, i);
  // Execution of main.f goes on here once the deferred closure has recovered. That closure must
  // not run again at RunDefers: its Recover would give nil and overwrite the "boom" kept in seen2.
  b.markRecoverPoint();
  b.emit(Op::RunDefers);
  // The result lives in a cell that the deferred closure changes, so it is loaded only after the
  // defers have run.
  b.emit(Op::LoadW, out, r);
  b.emit(Op::Clear, out + 1);
  b.emit(Op::LoadI, out + 1, seen2);
  b.emit(Op::Ret, out, 2);
  Vm vm;
  RunOutcome res = vm.run(b.finish(2));
  ASSERT_FALSE(res.panicked) << res.panicText;
  EXPECT_EQ(res.results[0].toInt(), 7);
  EXPECT_EQ(res.results[1].str(), "boom");
}

TEST(VmPanic, RecoverOutsideDeferredCallReturnsNilAndPanicsChainWhenReplaced) {
  Vm vm;
  {
    FunctionBuilder b("main.main", sig({}, {Any()}));
    uint16_t v = b.newReg(RK::Iface);
    // Nothing is panicking and main.main is no deferred call, so Recover must leave nil in v.
    b.emit(Op::Recover, v);
    b.emit(Op::Ret, v, 1);
    RunOutcome r = vm.run(b.finish(1));
    EXPECT_TRUE(r.results[0].isNil());
  }
  // defer func() { panic("second") }(); panic("first")
  FunctionBuilder d("main.main.func1", sig({}, {}));
  uint16_t s = d.newReg(RK::Ref), i = d.newReg(RK::Iface);
  d.emitBx(Op::LoadKRef, s, d.constString("second"));
  d.emit(Op::ToIface, i, s, d.type(Str()));
  d.emit(Op::Panic, i);
  auto deferred = d.finish(0);
  FunctionBuilder b("main.main", sig({}, {}));
  uint16_t fn = b.newReg(RK::Ref), s2 = b.newReg(RK::Ref), i2 = b.newReg(RK::Iface), w = b.newWindow(1);
  b.emitBx(Op::Closure, fn, b.child(deferred));
  b.emit(Op::Defer, w, fn);
  b.emitBx(Op::LoadKRef, s2, b.constString("first"));
  b.emit(Op::ToIface, i2, s2, b.type(Str()));
  b.emit(Op::Panic, i2);
  RunOutcome r = vm.run(b.finish(0));
  ASSERT_TRUE(r.panicked);
  // The first panic stays in the text and its replacement follows on an indented line. Cutting at
  // the blank line drops the goroutine trace.
  EXPECT_EQ(r.panicText.substr(0, r.panicText.find("\n\n")), "panic: first\n\tpanic: second");
}

// func f(call func()) (r any) { defer func() { r = recover() }(); call(); return nil }
// where call is native code: it either panics itself or calls a script closure that panics.
TEST(VmPanic, PanicsCrossNativeCodeBothWays) {
  FunctionBuilder d("main.f.func1", sig({}, {}));
  uint16_t cell = d.newReg(RK::Ref), v = d.newReg(RK::Iface);
  d.emit(Op::Upval, cell, 0);
  d.emit(Op::Recover, v);
  d.emit(Op::StoreI, cell, v);
  d.emit(Op::Ret, 0, 0);
  // Register 0 of main.f is its parameter, so the result cell r is register 1 here.
  d.setCaptures({Proto::Capture{1, true}});
  auto deferred = d.finish(0);

  const Type* thunkSig = sig({}, {});
  FunctionBuilder b("main.f", sig({thunkSig}, {Any()}));
  RK ps[] = {RK::Ref};
  // Must come before the first newReg, so that the parameter gets register 0, which CallV names
  // below.
  b.setParams(ps);
  uint16_t r = b.newReg(RK::Ref), fn = b.newReg(RK::Ref), w = b.newWindow(1);
  b.emit(Op::NewCell, r, b.type(Any()));
  b.emitBx(Op::Closure, fn, b.child(deferred));
  b.emit(Op::Defer, w, fn);
  b.emit(Op::CallV, w, 0);
  b.markRecoverPoint();
  b.emit(Op::RunDefers);
  b.emit(Op::Clear, w);
  b.emit(Op::LoadI, w, r);
  b.emit(Op::Ret, w, 1);
  auto f = b.finish(1);

  // A script closure that panics with "inner".
  FunctionBuilder pb("main.boom", thunkSig);
  uint16_t s = pb.newReg(RK::Ref), i = pb.newReg(RK::Iface);
  pb.emitBx(Op::LoadKRef, s, pb.constString("inner"));
  pb.emit(Op::ToIface, i, s, pb.type(Str()));
  pb.emit(Op::Panic, i);
  Vm vm;
  govalue::Ref<Closure> boom = vm.closure(pb.finish(0));

  auto native = [](std::function<void()> body) {
    return Value::ofObject(sig({}, {}), new govalue::NativeFunc(sig({}, {}), [body](std::span<const Value>) {
      body();
      return std::vector<Value>{};
    }));
  };
  Value direct = native([] { throw govalue::GoPanic(Value::String("from C++")); });
  // The panic starts in script code, passes through this C++ function and must still reach the
  // deferred closure of main.f.
  Value through = native([&] { boom->call({}); });
  RunOutcome r1 = vm.run(f, {direct});
  ASSERT_FALSE(r1.panicked) << r1.panicText;
  EXPECT_EQ(r1.results[0].str(), "from C++");
  RunOutcome r2 = vm.run(f, {through});
  ASSERT_FALSE(r2.panicked) << r2.panicText;
  EXPECT_EQ(r2.results[0].str(), "inner");
}

}  // namespace
}  // namespace gointerp::vm::testing
