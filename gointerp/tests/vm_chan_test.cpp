// Tests of goroutines, channels, select, deadlock detection and cancellation in the VM.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "gointerp/tests/vm_harness.h"
#include "gointerp/vm/channel.h"

namespace gointerp::vm::testing {
namespace {

const Type* chanInt() { return govalue::chanOf(govalue::ChanDir::Both, Int()); }

// func producer(ch chan int, n int) { for i := 1; i <= n; i++ { ch <- i }; close(ch) }
std::shared_ptr<Proto> producer() {
  FunctionBuilder b("main.producer", sig({chanInt(), Int()}, {}));
  RK ps[] = {RK::Ref, RK::Plain};
  b.setParams(ps);
  uint16_t i = b.newReg(), lim = b.newReg();
  auto body = b.newLabel(), done = b.newLabel();
  b.emitBx(Op::LoadInt, i, 1);
  b.emit(Op::AddIK, lim, 1, 1);
  b.jumpShort(Op::JLeI, lim, i, done);
  b.bind(body);
  b.emit(Op::Send, 0, i);
  b.jumpShort(Op::ForLoopI, i, lim, body);
  b.bind(done);
  b.emit(Op::Close, 0);
  b.emit(Op::Ret, 0, 0);
  return b.finish(0);
}

// func sum(capacity, n int) int { ch := make(chan int, capacity); go producer(ch, n); s := 0; for v := range ch { s += v }; return s }
std::shared_ptr<Proto> consumer(std::shared_ptr<Proto> prod) {
  FunctionBuilder b("main.sum", sig({Int(), Int()}, {Int()}));
  RK ps[] = {RK::Plain, RK::Plain};
  b.setParams(ps);
  uint16_t ch = b.newReg(RK::Ref), fn = b.newReg(RK::Ref), s = b.newReg(), v = b.newReg(), ok = b.newReg();
  uint16_t w = b.newWindow(2);
  auto loop = b.newLabel(), done = b.newLabel();
  b.emit(Op::MakeChan, ch, b.type(chanInt()), 0);
  b.emitBx(Op::Closure, fn, b.child(std::move(prod)));
  b.emit(Op::Clear, w);
  b.emit(Op::MoveRef, w, ch);
  b.emit(Op::Move, w + 1, 1);
  b.emit(Op::Go, w, fn);
  b.emitBx(Op::LoadInt, s, 0);
  b.bind(loop);
  b.emit(Op::RecvOk, v, ch);
  b.jump(Op::JmpIfNot, ok, done);
  b.emit(Op::AddI, s, s, v);
  b.jump(Op::Loop, 0, loop);
  b.bind(done);
  b.emit(Op::Ret, s, 1);
  return b.finish(1);
}

TEST(VmChan, ProducerAndConsumerAcrossCapacities) {
  Vm vm;
  auto p = consumer(producer());
  for (int64_t cap : {0, 1, 7, 1000}) {
    RunOutcome r = vm.run(p, {Value::Int(cap), Value::Int(2000)});
    ASSERT_FALSE(r.panicked) << r.panicText;
    ASSERT_FALSE(r.stopped.has_value()) << r.stopped->message();
    EXPECT_EQ(r.results[0].toInt(), 2001000) << "capacity " << cap;
  }
}

// select over a receive from a and a send to b (with or without default).
std::shared_ptr<Proto> selector(bool withDefault) {
  FunctionBuilder b("main.sel", sig({chanInt(), chanInt()}, {Int(), Int()}));
  RK ps[] = {RK::Ref, RK::Ref};
  b.setParams(ps);
  uint16_t got = b.newReg(), val = b.newReg(), which = b.newReg();
  b.emitBx(Op::LoadInt, val, 42);
  b.emitBx(Op::LoadInt, got, -1);
  SelectTable t;
  t.cases.push_back(SelectCase{SelectCase::Dir::Recv, 0, got, 0xFFFF, Int()});
  t.cases.push_back(SelectCase{SelectCase::Dir::Send, 1, val, 0xFFFF, Int()});
  t.hasDefault = withDefault;
  b.emit(Op::Select, which, b.select(std::move(t)));
  uint16_t w = b.newWindow(2);
  b.emit(Op::Move, w, which);
  b.emit(Op::Move, uint16_t(w + 1), got);
  b.emit(Op::Ret, w, 2);
  return b.finish(2);
}

TEST(VmChan, SelectPicksReadyCaseOrDefault) {
  Vm vm;
  auto ch = [](int64_t cap) {
    auto* c = ChanObj::make(chanInt(), cap);
    return Value::ofObject(chanInt(), c);
  };
  // Nothing ready: default.
  RunOutcome r = vm.run(selector(true), {ch(0), ch(0)});
  EXPECT_EQ(r.results[0].toInt(), -1);
  // Only the send has room.
  Value b = ch(1);
  r = vm.run(selector(true), {ch(0), b});
  EXPECT_EQ(r.results[0].toInt(), 1);
  EXPECT_EQ(static_cast<ChanObj*>(b.object())->length(), 1);
  // Only the receive is ready (the send's buffer is full now): no default needed.
  Value a = ch(1);
  {
    Word w;
    w.i = 5;
    auto g = std::make_shared<Goroutine>(*vm.rt, 99, std::make_shared<StopToken>());
    chanSend(*g, static_cast<ChanObj*>(a.object()), &w);
  }
  r = vm.run(selector(false), {a, b});
  EXPECT_EQ(r.results[0].toInt(), 0);
  EXPECT_EQ(r.results[1].toInt(), 5);
  // A nil channel is never ready; with both nil and no default the goroutine is asleep forever.
  r = vm.run(selector(false), {Value::nilOf(chanInt()), Value::nilOf(chanInt())});
  ASSERT_TRUE(r.stopped.has_value());
  EXPECT_EQ(r.stopped->message(), "fatal error: all goroutines are asleep - deadlock!");
}

// func() int { ch := make(chan int); return <-ch }, optionally with a spinning goroutine.
std::shared_ptr<Proto> blockedReceiver(bool withSpinner) {
  FunctionBuilder spin("main.spin", sig({}, {}));
  auto top = spin.newLabel();
  spin.bind(top);
  spin.jump(Op::Loop, 0, top);
  auto spinner = spin.finish(0);

  FunctionBuilder b("main.main", sig({}, {Int()}));
  uint16_t ch = b.newReg(RK::Ref), v = b.newReg(), fn = b.newReg(RK::Ref), w = b.newWindow(1);
  b.emit(Op::MakeChan, ch, b.type(chanInt()), 0xFFFF);
  if (withSpinner) {
    b.emitBx(Op::Closure, fn, b.child(spinner));
    b.emit(Op::Go, w, fn);
  }
  b.emit(Op::Recv, v, ch);
  b.emit(Op::Ret, v, 1);
  return b.finish(1);
}

TEST(VmChan, MainAloneOnChannelIsDeadlock) {
  Vm vm;
  RunOutcome r = vm.run(blockedReceiver(false));
  ASSERT_TRUE(r.stopped.has_value());
  EXPECT_EQ(r.stopped->reason(), Stopped::Reason::Fatal);
  EXPECT_EQ(r.stopped->message(), "fatal error: all goroutines are asleep - deadlock!");
  // The runtime stays usable.
  r = vm.run(consumer(producer()), {Value::Int(0), Value::Int(10)});
  EXPECT_EQ(r.results[0].toInt(), 55);
}

TEST(VmChan, CancelStopsBlockedAndBusyGoroutinesPromptly) {
  Vm vm;
  for (bool blocked : {true, false}) {
    std::shared_ptr<Proto> p;
    if (blocked) {
      p = blockedReceiver(true);
    } else {
      FunctionBuilder b("main.main", sig({}, {}));
      auto top = b.newLabel();
      b.bind(top);
      b.jump(Op::Loop, 0, top);
      p = b.finish(0);
    }
    auto token = std::make_shared<StopToken>();
    std::thread canceller([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      vm.rt->stop(*token, Stopped::Reason::Cancelled, "context canceled", 0);
    });
    auto start = std::chrono::steady_clock::now();
    RunOutcome r = vm.run(p, {}, token);
    auto took = std::chrono::steady_clock::now() - start;
    canceller.join();
    ASSERT_TRUE(r.stopped.has_value());
    EXPECT_EQ(r.stopped->reason(), Stopped::Reason::Cancelled);
    EXPECT_LT(took, std::chrono::seconds(60));  // it would never end; generous for a loaded machine
    EXPECT_TRUE(vm.rt->waitForGoroutines(token, 2000));
  }
  EXPECT_EQ(vm.rt->aliveCount(), 0);
}

TEST(VmChan, UnrecoveredPanicInAnotherGoroutineEndsTheRun) {
  FunctionBuilder pb("main.boom", sig({}, {}));
  uint16_t s = pb.newReg(RK::Ref), i = pb.newReg(RK::Iface);
  pb.emitBx(Op::LoadKRef, s, pb.constString("boom"));
  pb.emit(Op::ToIface, i, s, pb.type(Str()));
  pb.emit(Op::Panic, i);
  auto boom = pb.finish(0);
  // main: go boom(); then wait on a channel while a spinner keeps the program from deadlocking.
  FunctionBuilder b("main.main", sig({}, {}));
  uint16_t ch = b.newReg(RK::Ref), fn = b.newReg(RK::Ref), v = b.newReg(), w = b.newWindow(1);
  b.emit(Op::MakeChan, ch, b.type(chanInt()), 0xFFFF);
  b.emitBx(Op::Closure, fn, b.child(boom));
  b.emit(Op::Go, w, fn);
  b.emit(Op::Recv, v, ch);
  b.emit(Op::Ret, 0, 0);
  Vm vm;
  RunOutcome r = vm.run(b.finish(0));
  ASSERT_TRUE(r.stopped.has_value());
  EXPECT_EQ(r.stopped->reason(), Stopped::Reason::Fatal);
  EXPECT_EQ(r.stopped->message().substr(0, 12), "panic: boom\n");
  EXPECT_NE(r.stopped->message().find("goroutine "), std::string::npos);
}

}  // namespace
}  // namespace gointerp::vm::testing
