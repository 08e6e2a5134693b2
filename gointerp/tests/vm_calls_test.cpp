// Tests of the VM's arithmetic, branches, calls, closures and method calls, on assembled functions.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <thread>

#include "gointerp/tests/vm_harness.h"

namespace gointerp::vm::testing {
namespace {

// func(a, b int) int { return a <op> b }
std::shared_ptr<Proto> binary(Op op, const Type* t = Int()) {
  // The parameters arrive in registers 0 and 1. The result overwrites register 0, and Ret returns
  // one value starting there.
  FunctionBuilder b("bin", sig({t, t}, {t}));
  RK ps[] = {RK::Plain, RK::Plain};
  b.setParams(ps);
  b.emit(op, 0, 0, 1);
  b.emit(Op::Ret, 0, 1);
  return b.finish(1);
}

// Operands are 64-bit patterns that unsigned operations read as unsigned: -1 stands for
// 18446744073709551615, so DivU by 2 gives INT64_MAX. Comparisons leave 0 or 1.
struct IntCase {
  Op op;
  int64_t a, b, want;
};

TEST(VmArith, IntegerOperationsWrapAndShiftAsGo) {
  // Overflow wraps: 2^62 times 4 is 2^64, which leaves 0. Division truncates toward zero, so -7 /
  // 2 is -3 with remainder -1. Shift counts of 64 and more are valid in Go and give 0, or -1 for a
  // negative value under ShrI, whereas a plain C++ shift by that much is undefined.
  const IntCase cases[] = {
      {Op::AddI, INT64_MAX, 1, INT64_MIN},
      {Op::SubI, INT64_MIN, 1, INT64_MAX},
      {Op::MulI, 1LL << 62, 4, 0},
      {Op::DivI, -7, 2, -3},
      {Op::RemI, -7, 2, -1},
      {Op::DivI, INT64_MIN, -1, INT64_MIN},  // wraps, no trap
      {Op::RemI, INT64_MIN, -1, 0},
      {Op::DivU, -1, 2, INT64_MAX},
      {Op::RemU, -1, 10, 5},  // 18446744073709551615 % 10
      {Op::AndNot, 0b1111, 0b0101, 0b1010},
      {Op::Shl, 1, 63, INT64_MIN},
      {Op::Shl, 1, 64, 0},
      {Op::Shl, 1, 1000, 0},
      {Op::ShrI, -8, 1, -4},
      {Op::ShrI, -8, 64, -1},
      {Op::ShrI, 8, 99, 0},
      {Op::ShrU, -1, 63, 1},
      {Op::ShrU, -1, 64, 0},
      {Op::LtI, -1, 0, 1},
      {Op::LtU, -1, 0, 0},
      {Op::LeI, 3, 3, 1},
  };
  Vm vm;
  for (const IntCase& c : cases) {
    RunOutcome r = vm.run(binary(c.op), {Value::Int(c.a), Value::Int(c.b)});
    // Ends the test before the next line indexes the results.
    ASSERT_FALSE(r.panicked) << opName(c.op);
    EXPECT_EQ(r.results[0].toInt(), c.want) << opName(c.op) << "(" << c.a << ", " << c.b << ")";
  }
}

TEST(VmArith, IntegerDivisionByZeroPanicsWithGoText) {
  Vm vm;
  for (Op op : {Op::DivI, Op::RemI, Op::DivU, Op::RemU}) {
    RunOutcome r = vm.run(binary(op), {Value::Int(1), Value::Int(0)});
    EXPECT_EQ(panicOf(r), "panic: runtime error: integer divide by zero") << opName(op);
    // panicOf yields just the panic line; the full text must also carry a goroutine line, as a Go
    // traceback does.
    EXPECT_NE(r.panicText.find("goroutine "), std::string::npos);
  }
}

TEST(VmArith, NarrowingAndFloatConversions) {
  // Holds whole registers so that integer and float cases fit in one table.
  struct UnaryCase {
    Op op;
    Reg in;
    Reg want;
  };
  auto i = [](int64_t v) { Reg r{}; r.w0.i = v; return r; };
  auto f = [](double v) { Reg r{}; r.w0.f = v; return r; };
  // Narrowing keeps the low bits and then extends them: 200 as a signed byte is 200 - 256 = -56,
  // and 40000 in 16 bits is 40000 - 65536 = -25536. F2I drops the fraction, and 1e300, which no
  // int64 can hold, must give INT64_MIN. Not flips all bits of 0 to give -1, while LNot gives 1.
  const UnaryCase cases[] = {
      {Op::Sext8, i(200), i(-56)},       {Op::Zext8, i(-1), i(255)},
      {Op::Sext16, i(40000), i(-25536)}, {Op::Zext32, i(-1), i(4294967295LL)},
      {Op::Sext32, i(1LL << 31), i(INT32_MIN)},
      {Op::F2I, f(-2.9), i(-2)},         {Op::F2I, f(1e300), i(INT64_MIN)},
      {Op::I2F, i(-3), f(-3.0)},         {Op::Round32, f(0.1), f(double(0.1f))},
      {Op::NegI, i(INT64_MIN), i(INT64_MIN)}, {Op::Not, i(0), i(-1)}, {Op::LNot, i(0), i(1)},
  };
  Vm vm;
  for (const UnaryCase& c : cases) {
    FunctionBuilder b("un", sig({Int()}, {Int()}));
    RK ps[] = {RK::Plain};
    b.setParams(ps);
    b.emit(c.op, 0, 0);
    b.emit(Op::Ret, 0, 1);
    auto p = b.finish(1);
    // Run on raw words: the result register is read back as an int.
    RunOutcome r = vm.run(p, {Value::Int(c.in.w0.i)});
    // Comparing the raw words checks float results bit for bit, although the signature calls them
    // int.
    EXPECT_EQ(r.results[0].toUint(), c.want.w0.u) << opName(c.op);
  }
}

TEST(VmArith, FloatOperationsFollowIeee) {
  Vm vm;
  const Type* F = govalue::types::Float64();
  // Unlike integer division, dividing a float by zero gives infinity and no panic.
  RunOutcome r = vm.run(binary(Op::DivF, F), {Value::Float64(1), Value::Float64(0)});
  EXPECT_TRUE(std::isinf(r.results[0].toFloat()));
  r = vm.run(binary(Op::EqF, F), {Value::Float64(NAN), Value::Float64(NAN)});
  // The comparison leaves an integer 0 or 1 in the register although binary declares a Float64
  // result, hence toUint.
  EXPECT_EQ(r.results[0].toUint(), 0u);
  r = vm.run(binary(Op::NeF, F), {Value::Float64(NAN), Value::Float64(NAN)});
  EXPECT_EQ(r.results[0].toUint(), 1u);
}

// func fib(n int) int { if n < 2 { return n }; return fib(n-1) + fib(n-2) }
std::shared_ptr<Proto> fibProto(FuncSlot& slot) {
  FunctionBuilder b("main.fib", sig({Int()}, {Int()}));
  RK ps[] = {RK::Plain};
  b.setParams(ps);
  uint16_t two = b.newReg();
  // Each window register carries a call's argument in and its result out. Two windows are needed
  // because fib(n-1) must survive the second call until the addition.
  uint16_t w1 = b.newWindow(1);
  uint16_t w2 = b.newWindow(1);
  // The call goes through the slot because the function does not exist yet while its own body is
  // being built. The slot must be set before the code runs.
  uint32_t self = b.func(&slot);
  auto base = b.newLabel();
  b.emitBx(Op::LoadInt, two, 2);
  // For n < 2 the jump reaches Ret with n still in register 0, so both paths share one return.
  b.jumpShort(Op::JLtI, 0, two, base);
  // The operand field is unsigned 16 bits, so -1 is passed as 65535 and the instruction reads it
  // back as signed.
  b.emit(Op::AddIK, w1, 0, uint16_t(int16_t(-1)));
  b.emitBx(Op::Call, w1, self);
  b.emit(Op::AddIK, w2, 0, uint16_t(int16_t(-2)));
  b.emitBx(Op::Call, w2, self);
  b.emit(Op::AddI, 0, w1, w2);
  b.bind(base);
  b.emit(Op::Ret, 0, 1);
  return b.finish(1);
}

TEST(VmCalls, RecursiveStaticCalls) {
  FuncSlot slot;
  slot.set(fibProto(slot));
  Vm vm;
  RunOutcome r = vm.run(slot.current(), {Value::Int(20)});
  ASSERT_FALSE(r.panicked);
  EXPECT_EQ(r.results[0].toInt(), 6765);
}

TEST(VmCalls, CountedLoopSumsAndRecursionOverflowIsFatal) {
  // func(n int) int { s := 0; for i := 0; i < n; i++ { s += i }; return s }
  FunctionBuilder b("sum", sig({Int()}, {Int()}));
  RK ps[] = {RK::Plain};
  b.setParams(ps);
  uint16_t s = b.newReg(), i = b.newReg();
  auto body = b.newLabel(), done = b.newLabel();
  b.emitBx(Op::LoadInt, s, 0);
  b.emitBx(Op::LoadInt, i, 0);
  // Tests before the first round: with n = 0 the condition 0 <= 0 holds and the body is skipped.
  b.jumpShort(Op::JLeI, 0, i, done);
  b.bind(body);
  b.emit(Op::AddI, s, s, i);
  // Steps i and returns to the body while i is below n in register 0.
  b.jumpShort(Op::ForLoopI, i, 0, body);
  b.bind(done);
  b.emit(Op::Ret, s, 1);
  Vm vm;
  auto p = b.finish(1);
  // The sum of 0 to 99999 is 100000 * 99999 / 2 = 4999950000.
  EXPECT_EQ(vm.run(p, {Value::Int(100000)}).results[0].toInt(), 4999950000LL);
  EXPECT_EQ(vm.run(p, {Value::Int(0)}).results[0].toInt(), 0);

  // func f() { f() }
  FuncSlot slot;
  FunctionBuilder fb("main.f", sig({}, {}));
  uint16_t w = fb.newWindow(1);
  // Calls itself with no way out, so the stack limit has to end the run.
  fb.emitBx(Op::Call, w, fb.func(&slot));
  fb.emit(Op::Ret, 0, 0);
  slot.set(fb.finish(0));
  RunOutcome r = vm.run(slot.current());
  // The overflow arrives in stopped, as a fatal error and not as an ordinary Go panic.
  ASSERT_TRUE(r.stopped.has_value());
  EXPECT_NE(r.stopped->message().find("fatal error: stack overflow"), std::string::npos);
}

TEST(VmCalls, ClosuresShareCapturedCells) {
  // func() int { x := 0; inc := func() { x++ }; inc(); inc(); return x }
  FunctionBuilder inner("main.func1", sig({}, {}));
  uint16_t cell = inner.newReg(RK::Ref), v = inner.newReg();
  // Fetches the captured cell itself, not its value, so the store below changes the variable that
  // outer sees.
  inner.emit(Op::Upval, cell, 0);
  inner.emit(Op::LoadW, v, cell);
  inner.emit(Op::AddIK, v, v, 1);
  inner.emit(Op::StoreW, cell, v);
  inner.emit(Op::Ret, 0, 0);
  // Index 0 is the register of x in outer, which therefore has to allocate x first.
  inner.setCaptures({Proto::Capture{0, true}});
  auto innerProto = inner.finish(0);

  FunctionBuilder outer("main.outer", sig({}, {Int()}));
  uint16_t x = outer.newReg(RK::Ref), fn = outer.newReg(RK::Ref), res = outer.newReg();
  uint16_t w = outer.newWindow(1);
  // x lives in a cell and not in a plain register, so both calls add to the same variable and the
  // final load reads 2.
  outer.emit(Op::NewCell, x, outer.type(Int()));
  outer.emitBx(Op::Closure, fn, outer.child(innerProto));
  outer.emit(Op::CallV, w, fn);
  outer.emit(Op::CallV, w, fn);
  outer.emit(Op::LoadW, res, x);
  outer.emit(Op::Ret, res, 1);
  Vm vm;
  RunOutcome r = vm.run(outer.finish(1));
  ASSERT_FALSE(r.panicked) << r.panicText;
  EXPECT_EQ(r.results[0].toInt(), 2);
}

TEST(VmCalls, ClosureCalledFromCppOnAnotherThread) {
  // func(a, b string) string { return a + b }, called through FuncObj::call.
  FunctionBuilder b("main.cat", sig({Str(), Str()}, {Str()}));
  RK ps[] = {RK::Ref, RK::Ref};
  b.setParams(ps);
  b.emit(Op::Concat, 0, 0, 1);
  b.emit(Op::Ret, 0, 1);
  Vm vm;
  auto c = vm.closure(b.finish(1));
  std::vector<Value> got;
  std::thread t([&] {
    Value args[] = {Value::String("go"), Value::String("pher")};
    got = c->call(args);
  });
  // After the join, got can be read without a lock.
  t.join();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].str(), "gopher");
  EXPECT_EQ(vm.rt->aliveCount(), 0);
}

// A named type with a value method String() and a pointer method Inc().
struct Counter {
  // Not const, because methods are added after the type is made.
  govalue::Type* type;
  const Type* ptr;
};

// Both method bodies take the receiver as their first parameter, in register 0, while the
// signature stored in each Method leaves it out.
Counter counterType(const std::shared_ptr<Runtime>& rt) {
  const Type* st = govalue::structOf({govalue::Field{"n", Int(), "main", false, "", 0}});
  govalue::Type* t = govalue::newNamed("Counter", "main", "main", st);
  const Type* pt = govalue::pointerTo(t);
  // func (c Counter) Get() int { return c.n * 10 }
  FunctionBuilder g("main.Counter.Get", sig({t}, {Int()}));
  RK ps[] = {RK::Ref};
  g.setParams(ps);
  uint16_t n = g.newReg(), ten = g.newReg();
  g.emit(Op::GetFW, n, 0, 0);
  g.emitBx(Op::LoadInt, ten, 10);
  g.emit(Op::MulI, n, n, ten);
  g.emit(Op::Ret, n, 1);
  govalue::Method get;
  get.name = "Get";
  get.sig = sig({}, {Int()});
  get.impl = govalue::Ref<govalue::FuncObj>(new Closure(rt, g.finish(1)));
  t->addMethod(std::move(get));
  // func (c *Counter) Inc() { c.n++ }
  FunctionBuilder inc("main.(*Counter).Inc", sig({pt}, {}));
  // The register kinds of Get serve here too, since a struct value and a pointer are both held as
  // references.
  inc.setParams(ps);
  uint16_t v = inc.newReg();
  inc.emit(Op::GetFW, v, 0, 0);
  inc.emit(Op::AddIK, v, v, 1);
  inc.emit(Op::SetFW, 0, 0, v);
  inc.emit(Op::Ret, 0, 0);
  govalue::Method im;
  im.name = "Inc";
  im.sig = sig({}, {});
  // Puts Inc in the method set of *Counter only, as Go does for pointer receivers.
  im.pointerReceiver = true;
  im.impl = govalue::Ref<govalue::FuncObj>(new Closure(rt, inc.finish(0)));
  t->addMethod(std::move(im));
  return {t, pt};
}

TEST(VmCalls, InterfaceCallsDispatchOnDynamicTypeAndReceiverKind) {
  Vm vm;
  Counter ct = counterType(vm.rt);
  const Type* getter = govalue::interfaceOf({govalue::InterfaceMethod{"Get", "", sig({}, {Int()})}});
  const Type* incGetter = govalue::interfaceOf(
      {govalue::InterfaceMethod{"Get", "", sig({}, {Int()})}, govalue::InterfaceMethod{"Inc", "", sig({}, {})}});
  // p := &Counter{}; var i incGetter = p; i.Inc(); i.Inc(); var g getter = *p; p.Inc(); return g.Get() + i.Get()
  FunctionBuilder b("main.f", sig({}, {Int()}));
  uint16_t p = b.newReg(RK::Ref), i = b.newReg(RK::Iface), g = b.newReg(RK::Iface), tmp = b.newReg(RK::Ref);
  uint16_t r1 = b.newReg(), w = b.newWindow(1);
  b.emit(Op::NewBox, p, b.type(ct.type));
  b.emit(Op::ToIface, i, p, b.type(ct.ptr));
  // A site names a method, not a type. getSite is used with a Counter in g and a *Counter in i, so
  // each call has to go by the dynamic type.
  uint16_t incSite = b.methodSite("Inc"), getSite = b.methodSite("Get");
  for (int k = 0; k < 2; ++k) {
    b.emit(Op::Clear, w);  // window registers hold leftovers: clear before a counted move
    b.emit(Op::MoveIface, w, i);
    b.emit(Op::CallI, w, incSite);
  }
  // Copies the struct while n is 2, so the third Inc does not reach g. If g shared the box, the
  // sum would be 30 + 30 = 60 and not 20 + 30 = 50.
  b.emit(Op::CopyBox, tmp, p);
  b.emit(Op::ToIface, g, tmp, b.type(ct.type));
  b.emit(Op::Clear, w);
  b.emit(Op::MoveIface, w, i);
  b.emit(Op::CallI, w, incSite);
  b.emit(Op::Clear, w);
  b.emit(Op::MoveIface, w, g);
  b.emit(Op::CallI, w, getSite);  // 20: g holds a copy made before the third Inc
  // Saves the result before the window is cleared and reused for the next call.
  b.emit(Op::Move, r1, w);
  b.emit(Op::Clear, w);
  b.emit(Op::MoveIface, w, i);
  b.emit(Op::CallI, w, getSite);  // 30: through the pointer, a value method
  b.emit(Op::AddI, r1, r1, w);
  b.emit(Op::Ret, r1, 1);
  (void)getter;
  (void)incGetter;
  RunOutcome r = vm.run(b.finish(1));
  ASSERT_FALSE(r.panicked) << r.panicText;
  EXPECT_EQ(r.results[0].toInt(), 50);
}

TEST(VmCalls, PrintWritesGoRuntimeFormatsToStandardError) {
  FunctionBuilder b("main.main", sig({}, {}));
  // The native call finds its arguments in consecutive registers starting at w.
  uint16_t w = b.newWindow(4);
  b.emitBx(Op::LoadInt, w, -42);
  b.emitBx(Op::LoadK, w + 1, b.constFloat(1.5));
  b.emitBx(Op::LoadKRef, w + 2, b.constString("hi"));
  b.emitBx(Op::LoadInt, w + 3, 1);
  // Registers carry no type, so the listed types decide the format: the integer 1 in the last one
  // prints as true. The final flag adds the spaces and the newline, which the second call below
  // does without.
  b.emitBx(Op::CallN, w, b.native(makePrintNative({Int(), govalue::types::Float64(), Str(), govalue::types::Bool()}, true)));
  // Negative zero equals zero in a comparison, so this checks that the sign survives the constant
  // table and the printing.
  b.emitBx(Op::LoadK, w, b.constFloat(-0.0));
  b.emitBx(Op::CallN, w, b.native(makePrintNative({govalue::types::Float64()}, false)));
  b.emit(Op::Ret, 0, 0);
  Vm vm;
  RunOutcome r = vm.run(b.finish(0));
  ASSERT_FALSE(r.panicked);
  EXPECT_EQ(vm.stderrText(), "-42 +1.500000e+000 hi true\n-0.000000e+000");
}

}  // namespace
}  // namespace gointerp::vm::testing
