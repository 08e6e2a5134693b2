// Benchmarks of the VM's dispatch, calls and loops on assembled functions (fib, counted loop).
#include <benchmark/benchmark.h>

#include "gointerp/vm/builder.h"
#include "gointerp/vm/closure.h"
#include "gointerp/vm/entry.h"

namespace {

using namespace gointerp::vm;
using govalue::Value;
using RK = FunctionBuilder::RegKind;

// Measures the VM on two functions assembled by hand, without parsing or compiling any script.
// Each builder returns a finished Proto, which run wraps in a closure and calls repeatedly on one
// runtime. Both functions take one int, held in register 0, and return one int.
const govalue::Type* intFunc() {
  return govalue::funcOf({govalue::types::Int()}, {govalue::types::Int()}, false);
}

// func fib(n int) int { if n < 2 { return n }; return fib(n-1) + fib(n-2) }
std::shared_ptr<const Proto> fib(FuncSlot& slot) {
  FunctionBuilder b("main.fib", intFunc());
  RK ps[] = {RK::Plain};
  b.setParams(ps);
  uint16_t two = b.newReg(), w1 = b.newWindow(1), w2 = b.newWindow(1);
  // Refers to the slot rather than to a Proto, since this function's own Proto does not exist yet;
  // the caller fills the slot afterwards.
  uint32_t self = b.func(&slot);
  auto base = b.newLabel();
  b.emitBx(Op::LoadInt, two, 2);
  b.jumpShort(Op::JLtI, 0, two, base);
  // Subtraction is adding a negative constant, cast to fit the unsigned operand. Register 0 must
  // keep n until the second argument is computed too.
  b.emit(Op::AddIK, w1, 0, uint16_t(int16_t(-1)));
  b.emitBx(Op::Call, w1, self);
  b.emit(Op::AddIK, w2, 0, uint16_t(int16_t(-2)));
  b.emitBx(Op::Call, w2, self);
  b.emit(Op::AddI, 0, w1, w2);
  b.bind(base);
  // Both paths end here: register 0 still holds n when n < 2, and otherwise the sum, so fib(3)
  // returns 1 + 1 = 2.
  b.emit(Op::Ret, 0, 1);
  return b.finish(1);
}

// func loop(n int) int { s := 0; for i := 0; i < n; i++ { s += i ^ (s >> 3) }; return s }
std::shared_ptr<const Proto> loop() {
  FunctionBuilder b("main.loop", intFunc());
  RK ps[] = {RK::Plain};
  b.setParams(ps);
  uint16_t s = b.newReg(), i = b.newReg(), t = b.newReg(), three = b.newReg();
  auto body = b.newLabel(), done = b.newLabel();
  b.emitBx(Op::LoadInt, s, 0);
  b.emitBx(Op::LoadInt, i, 0);
  b.emitBx(Op::LoadInt, three, 3);
  // ForLoopI tests at the bottom, so this guard skips the body when n <= 0. For n = 6, s goes 0,
  // 1, 3, 6, 10, 14.
  b.jumpShort(Op::JLeI, 0, i, done);
  b.bind(body);
  b.emit(Op::ShrI, t, s, three);
  b.emit(Op::Xor, t, i, t);
  b.emit(Op::AddI, s, s, t);
  b.jumpShort(Op::ForLoopI, i, 0, body);
  b.bind(done);
  b.emit(Op::Ret, s, 1);
  return b.finish(1);
}

void run(benchmark::State& state, std::shared_ptr<const Proto> p, int64_t n) {
  auto rt = std::make_shared<Runtime>();
  govalue::Ref<Closure> c(new Closure(rt, std::move(p)));
  Value args[] = {Value::Int(n)};
  for (auto _ : state) {
    RunOutcome r = runMain(*rt, nullptr, *c, args);
    benchmark::DoNotOptimize(r.results[0].toInt());
  }
}

void BM_Fib30(benchmark::State& state) {
  FuncSlot slot;
  // The slot must outlive the run, because the recursive calls go through it. One fib(30) makes
  // 2,692,537 calls.
  slot.set(fib(slot));
  run(state, slot.current(), 30);
}
BENCHMARK(BM_Fib30)->Unit(benchmark::kMillisecond);

void BM_Loop10M(benchmark::State& state) { run(state, loop(), 10'000'000); }
BENCHMARK(BM_Loop10M)->Unit(benchmark::kMillisecond);

}  // namespace
