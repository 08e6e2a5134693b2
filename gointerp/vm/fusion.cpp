// This file implements the choice of superinstructions (fusion.h).
#include "gointerp/vm/fusion.h"

namespace gointerp::vm {

namespace {

// A jump on whether register r equals a constant.
bool byteJumpOn(const Instr& in, uint16_t r) {
  return (in.op == Op::JEqIK || in.op == Op::JNeIK) && in.a == r;
}

}  // namespace

Fused fusionAt(std::span<const Instr> code, size_t i) {
  const size_t n = code.size();
  const Instr& in = code[i];
  const Instr* next = i + 1 < n ? &code[i + 1] : nullptr;
  const Instr* third = i + 2 < n ? &code[i + 2] : nullptr;
  if (!next) return Fused::None;
  switch (in.op) {
    case Op::SlGetRB:
      if (next->op != Op::IndexSK || next->b != in.a) return Fused::None;
      return third && byteJumpOn(*third, next->a) ? Fused::ElemByteJump : Fused::ElemByte;
    case Op::IndexS:
      return byteJumpOn(*next, in.a) ? Fused::ByteJump : Fused::None;
    case Op::IndexSK:
      return byteJumpOn(*next, in.a) ? Fused::ByteKJump : Fused::None;
    case Op::SlGetI:
      return next->op == Op::CallI && next->a == in.a ? Fused::ElemCallI : Fused::None;
    default:
      return Fused::None;
  }
}

}  // namespace gointerp::vm
