// This file implements the choice of superinstructions (fusion.h).
#include "gointerp/vm/fusion.h"

namespace gointerp::vm {

namespace {

// A jump on whether register r equals a constant.
bool byteJumpOn(const Instr& in, uint16_t r) {
  // Both senses of the test are accepted here, and onJump tells them apart afterwards.
  return (in.op == Op::JEqIK || in.op == Op::JNeIK) && in.a == r;
}

// The form of a byte jump superinstruction for the jump that ends it.
Fused onJump(Fused eq, const Instr& jump) {
  // Callers have passed the jump through byteJumpOn, so whatever is not JEqIK is JNeIK. The
  // default case therefore stands for ByteKJump alone.
  if (jump.op == Op::JEqIK) return eq;
  switch (eq) {
    case Fused::ElemByteJump: return Fused::ElemByteJumpNe;
    case Fused::ByteJump: return Fused::ByteJumpNe;
    default: return Fused::ByteKJumpNe;
  }
}

// At the ForLoopLen code[i]: whether it closes a loop whose head is an ElemByteJump(Ne) on
// the element its counter indexes, one of whose outcomes leads straight back to it.
bool loopsOverElemByteJump(std::span<const Instr> code, size_t i) {
  const Instr& loop = code[i];
  // Offsets count from the instruction after the jump: a ForLoopLen at 10 with offset -6 has its
  // head at 10 + 1 - 6 = 5. The sum is signed 64-bit so that a target before the start shows up as
  // negative instead of wrapping.
  const int64_t h = int64_t(i) + 1 + loop.sc();
  // The three head instructions must lie wholly before the ForLoopLen. This keeps head[1] and
  // head[2] in bounds, and since h is below i, the recursion through fusionAt always moves
  // backwards and ends.
  if (h < 0 || h + 3 > int64_t(i)) return false;
  const Instr* head = &code[size_t(h)];
  const Fused f = fusionAt(code, size_t(h));
  if ((f != Fused::ElemByteJump && f != Fused::ElemByteJumpNe) || head->b != loop.b || head->c != loop.a) return false;
  // The element and its byte go to registers of their own, written back as control leaves.
  for (uint16_t r : {head[0].a, head[1].a}) {
    // An element or byte register shared with the counter or the slice would change what the next
    // iteration indexes or tests, which a delayed write-back would miss.
    if (r == loop.a || r == loop.b) return false;
  }
  const int64_t taken = h + 3 + head[2].sc();
  // With the head at 5 and the ForLoopLen at 10, a jump at 7 with offset 2 lands on 7 + 1 + 2 = 10
  // and qualifies. Otherwise the fall-through, 8, would have to be the ForLoopLen itself.
  return taken == int64_t(i) || h + 3 == int64_t(i);
}

// A one-word field read of the record the element read `in` leaves.
bool elemFieldAfter(const Instr& in, const Instr& next) { return next.op == Op::GetFW && next.b == in.a; }

}  // namespace

// The index i must be below code.size(), since code[i] is read before any check. Matching goes by
// opcodes and linked registers only; jumps into the run are not examined.
Fused fusionAt(std::span<const Instr> code, size_t i) {
  const size_t n = code.size();
  const Instr& in = code[i];
  const Instr* next = i + 1 < n ? &code[i + 1] : nullptr;
  const Instr* third = i + 2 < n ? &code[i + 2] : nullptr;
  if (!next) return Fused::None;
  switch (in.op) {
    case Op::SlGetRB:
      if (next->op != Op::IndexSK || next->b != in.a) return Fused::None;
      // The longer run wins, and without a matching jump the first two still fuse. For SlGetRB,
      // IndexSK, JEqIK at 4, 5, 6, index 4 gives ElemByteJump while index 5, asked on its own,
      // gives ByteKJump.
      return third && byteJumpOn(*third, next->a) ? onJump(Fused::ElemByteJump, *third) : Fused::ElemByte;
    case Op::IndexS:
      return byteJumpOn(*next, in.a) ? onJump(Fused::ByteJump, *next) : Fused::None;
    case Op::IndexSK:
      return byteJumpOn(*next, in.a) ? onJump(Fused::ByteKJump, *next) : Fused::None;
    case Op::SlGetI:
      return next->op == Op::CallI && next->a == in.a ? Fused::ElemCallI : Fused::None;
    case Op::SlGetW:
      return elemFieldAfter(in, *next) ? Fused::ElemField : Fused::None;
    case Op::ForLoopLen:
      return loopsOverElemByteJump(code, i) ? Fused::LoopElemByteJump : Fused::None;
    case Op::LoadB:
      // All three must link up: the loaded register is the slice read, and the element read is the
      // record of the field read.
      return next->op == Op::SlGetW && next->b == in.a && third && elemFieldAfter(*next, *third) ? Fused::LentElemField
                                                                                               : Fused::None;
    default:
      return Fused::None;
  }
}

size_t fusedLength(Fused f) {
  switch (f) {
    // LoopElemByteJump starts at the ForLoopLen and counts just that one; its head is a run of its
    // own. A new form of three instructions has to be listed below, or the default reports 2.
    case Fused::None: case Fused::LoopElemByteJump: return 1;
    case Fused::ElemByteJump: case Fused::ElemByteJumpNe: case Fused::LentElemField: return 3;
    default: return 2;
  }
}

bool chainsResult(Op op) {
  switch (op) {
    // The integer jumps can take a chained word but are absent here, so a jump ends a chain.
    case Op::AddI: case Op::SubI: case Op::MulI: case Op::AddIK: case Op::MulIK: case Op::AndIK:
    case Op::ShlIK: case Op::ShrIK: case Op::ShrUK: case Op::And: case Op::Or: case Op::Xor:
    case Op::AndNot: case Op::Sext8: case Op::Sext16: case Op::Sext32: case Op::Zext8: case Op::Zext16:
    case Op::Zext32:
      return true;
    default: return false;
  }
}

// Whether control can reach `in` from elsewhere is not checked here; the caller has to rule that
// out, for which entryPoints gives the flags.
Chained chainedForm(const Instr& prev, const Instr& in) {
  if (!chainsResult(prev.op)) return Chained::None;
  const uint16_t r = prev.a;
  // Binary forms: B when it reads the chained word, else C.
  auto binary = [&](Chained b, Chained c) {
    // B is tried first, so an instruction reading the word twice gets the B form. The sides stay
    // distinct because order matters: after a write to r5, SubI with b = 5 gives SubIB, and with c
    // = 5 gives SubIC.
    if (in.b == r) return b;
    return in.c == r ? c : Chained::None;
  };
  auto onB = [&](Chained b) { return in.b == r ? b : Chained::None; };
  auto onA = [&](Chained a) { return in.a == r ? a : Chained::None; };
  auto jump = [&](Chained a, Chained b) {
    if (in.a == r) return a;
    return in.b == r ? b : Chained::None;
  };
  switch (in.op) {
    case Op::AddI: return binary(Chained::AddIB, Chained::AddIC);
    case Op::SubI: return binary(Chained::SubIB, Chained::SubIC);
    case Op::MulI: return binary(Chained::MulIB, Chained::MulIC);
    case Op::And: return binary(Chained::AndB, Chained::AndC);
    case Op::Or: return binary(Chained::OrB, Chained::OrC);
    case Op::Xor: return binary(Chained::XorB, Chained::XorC);
    case Op::AndNot: return binary(Chained::AndNotB, Chained::AndNotC);
    case Op::AddIK: return onB(Chained::AddIKB);
    case Op::MulIK: return onB(Chained::MulIKB);
    case Op::AndIK: return onB(Chained::AndIKB);
    case Op::ShlIK: return onB(Chained::ShlIKB);
    case Op::ShrIK: return onB(Chained::ShrIKB);
    case Op::ShrUK: return onB(Chained::ShrUKB);
    case Op::Sext8: return onB(Chained::Sext8B);
    case Op::Sext16: return onB(Chained::Sext16B);
    case Op::Sext32: return onB(Chained::Sext32B);
    case Op::Zext8: return onB(Chained::Zext8B);
    case Op::Zext16: return onB(Chained::Zext16B);
    case Op::Zext32: return onB(Chained::Zext32B);
    case Op::JLtI: return jump(Chained::JLtIA, Chained::JLtIB);
    case Op::JLeI: return jump(Chained::JLeIA, Chained::JLeIB);
    case Op::JEqI: return jump(Chained::JEqIA, Chained::JEqIB);
    case Op::JNeI: return jump(Chained::JNeIA, Chained::JNeIB);
    case Op::JLtIK: return onA(Chained::JLtIKA);
    case Op::JLeIK: return onA(Chained::JLeIKA);
    case Op::JGtIK: return onA(Chained::JGtIKA);
    case Op::JGeIK: return onA(Chained::JGeIKA);
    case Op::JEqIK: return onA(Chained::JEqIKA);
    case Op::JNeIK: return onA(Chained::JNeIKA);
    default: return Chained::None;
  }
}

std::vector<bool> entryPoints(std::span<const Instr> code, int32_t recoverPC) {
  const size_t n = code.size();
  std::vector<bool> entered(n, false);
  auto mark = [&](int64_t i) {
    // Out-of-range indexes are dropped, so a negative recoverPC marks nothing and empty code gives
    // an empty result.
    if (i >= 0 && size_t(i) < n) entered[size_t(i)] = true;
  };
  mark(0);
  mark(recoverPC);
  for (size_t i = 0; i < n; ++i) {
    const Instr& in = code[i];
    const OpInfo& info = opInfo(in.op);
    if (info.flow == opcols::Jump || info.flow == opcols::Branch) {
      // The offset sits in a different field depending on the form, but both count from the next
      // instruction: a jump at 4 with offset -3 marks 2.
      mark(int64_t(i) + 1 + (info.form == opcols::AsBx ? in.sbx() : int32_t(in.sc())));
    } else if (info.flow == opcols::Skip) {
      // A skip at 7 marks 9. Instruction 8 is reached from the one before it, so it needs no mark
      // on this account.
      mark(int64_t(i) + 2);
    }
  }
  return entered;
}

}  // namespace gointerp::vm
