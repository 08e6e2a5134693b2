// Tests of chained integer instructions: an operand taken from the instruction just before.
#include <gtest/gtest.h>

#include <climits>

#include "gointerp/tests/vm_harness.h"

namespace gointerp::vm::testing {
namespace {

// func(a, b int) int: t := a + 0, then the reader op on t and b (t as operand `slot`), with a
// Nop between the two when `apart` (the reader then takes t from its register).
std::shared_ptr<Proto> readerOf(Op op, char slot, bool apart) {
  FunctionBuilder b("chain", sig({Int(), Int()}, {Int()}));
  RK ps[] = {RK::Plain, RK::Plain};
  b.setParams(ps);
  const uint16_t t = b.newReg(), r = b.newReg();
  b.emit(Op::AddIK, t, 0, 0);
  if (apart) b.emit(Op::Nop);
  const OpInfo& info = opInfo(op);
  if (info.flow == opcols::Branch) {
    // Returns 1 when the branch is taken, else 0.
    FunctionBuilder::Label taken = b.newLabel();
    if ((info.reads & opcols::rB) == 0) {
      // Compared with the constant 3.
      Reg k{};
      k.w0.i = 3;
      b.jumpShort(op, t, b.constWords(k), taken);
    } else {
      b.jumpShort(op, slot == 'A' ? t : 1, slot == 'A' ? 1 : t, taken);
    }
    b.emit(Op::LoadInt, r, 0);
    b.emit(Op::Ret, r, 1);
    b.bind(taken);
    b.emit(Op::LoadInt, r, 1);
    b.emit(Op::Ret, r, 1);
  } else if ((info.reads & opcols::rC) == 0) {
    // One register operand and a small immediate.
    b.emit(op, r, t, 5);
    b.emit(Op::Ret, r, 1);
  } else {
    b.emit(op, r, slot == 'B' ? t : 1, slot == 'B' ? 1 : t);
    b.emit(Op::Ret, r, 1);
  }
  return b.finish(1);
}

TEST(VmChained, ChainedFormsComputeWhatTheirPlainFormsDo) {
  struct Reader {
    Op op;
    const char* slots;
  };
  const Reader readers[] = {
      {Op::AddI, "BC"},   {Op::SubI, "BC"},   {Op::MulI, "BC"},   {Op::And, "BC"},    {Op::Or, "BC"},
      {Op::Xor, "BC"},    {Op::AndNot, "BC"}, {Op::AddIK, "B"},   {Op::MulIK, "B"},   {Op::AndIK, "B"},
      {Op::ShlIK, "B"},   {Op::ShrIK, "B"},   {Op::ShrUK, "B"},   {Op::Sext8, "B"},   {Op::Sext16, "B"},
      {Op::Sext32, "B"},  {Op::Zext8, "B"},   {Op::Zext16, "B"},  {Op::Zext32, "B"},  {Op::JLtI, "AB"},
      {Op::JLeI, "AB"},   {Op::JEqI, "AB"},   {Op::JNeI, "AB"},   {Op::JLtIK, "A"},   {Op::JLeIK, "A"},
      {Op::JGtIK, "A"},   {Op::JGeIK, "A"},   {Op::JEqIK, "A"},   {Op::JNeIK, "A"},
  };
  const int64_t values[] = {0, 3, -3, 200, -129, INT64_MIN, INT64_MAX, 0x1234567890abcdefLL};
  Vm vm;
  for (const Reader& rd : readers) {
    for (const char* s = rd.slots; *s; ++s) {
      std::shared_ptr<Proto> chained = readerOf(rd.op, *s, false), plain = readerOf(rd.op, *s, true);
      // The reader after the writer got another handler than the one after the Nop.
      EXPECT_NE(chained->code[1].handler, plain->code[2].handler) << opName(rd.op) << " " << *s;
      for (int64_t a : values) {
        for (int64_t b : {int64_t(3), int64_t(-1), a}) {
          RunOutcome rc = vm.run(chained, {Value::Int(a), Value::Int(b)});
          RunOutcome rp = vm.run(plain, {Value::Int(a), Value::Int(b)});
          ASSERT_FALSE(rc.panicked || rp.panicked);
          EXPECT_EQ(rc.results[0].toInt(), rp.results[0].toInt())
              << opName(rd.op) << " " << *s << " (" << a << ", " << b << ")";
        }
      }
    }
  }
}

TEST(VmChained, AnInstructionReachedByAJumpReadsItsRegister) {
  // t := 100; if a != 0 goto L; t = a + 5; L: return t + 1
  FunctionBuilder b("target", sig({Int()}, {Int()}));
  RK ps[] = {RK::Plain};
  b.setParams(ps);
  const uint16_t t = b.newReg(), r = b.newReg();
  FunctionBuilder::Label l = b.newLabel();
  b.emit(Op::LoadInt, t, 100);
  b.jump(Op::JmpIf, 0, l);
  b.emit(Op::AddIK, t, 0, 5);
  b.bind(l);
  b.emit(Op::AddIK, r, t, 1);
  b.emit(Op::Ret, r, 1);
  std::shared_ptr<Proto> p = b.finish(1);
  Vm vm;
  EXPECT_EQ(vm.run(p, {Value::Int(7)}).results[0].toInt(), 101);
  EXPECT_EQ(vm.run(p, {Value::Int(0)}).results[0].toInt(), 6);
  EXPECT_EQ(p->code[3].handler, p->code[2].handler);  // the plain AddIK handler
}

TEST(VmChained, ChainsOfSeveralStepsAndLoops) {
  // s := 0; for i := 0; i < n; i++ { s += i ^ (s >> 3) }; return s, as the benchmark loop compiles.
  FunctionBuilder b("loop", sig({Int()}, {Int()}));
  RK ps[] = {RK::Plain};
  b.setParams(ps);
  const uint16_t s = b.newReg(), i = b.newReg(), u = b.newReg(), t = b.newReg();
  FunctionBuilder::Label head = b.newLabel(), done = b.newLabel();
  b.emit(Op::LoadInt, s, 0);
  b.emit(Op::LoadInt, i, 0);
  b.jumpShort(Op::JLeI, 0, i, done);
  b.bind(head);
  b.emit(Op::ShrIK, t, s, 3);
  b.emit(Op::Xor, u, i, t);
  b.emit(Op::AddI, s, s, u);
  b.jumpShort(Op::ForLoopI, i, 0, head);
  b.bind(done);
  b.emit(Op::Ret, s, 1);
  std::shared_ptr<Proto> p = b.finish(1);
  int64_t want = 0;
  for (int64_t k = 0; k < 1000; ++k) want += k ^ (want >> 3);
  Vm vm;
  EXPECT_EQ(vm.run(p, {Value::Int(1000)}).results[0].toInt(), want);
  EXPECT_EQ(vm.run(p, {Value::Int(0)}).results[0].toInt(), 0);
}

}  // namespace
}  // namespace gointerp::vm::testing
